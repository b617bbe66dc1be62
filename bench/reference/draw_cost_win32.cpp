// Micro-benchmark of this stack's price for one draw and one buffer map: the program's own window
// and device, and a tiny shader of its own (position only, a constant colour), so it measures
// the platform and not the program. Each variant draws the same N small quads per frame, differing
// only in how their bytes reach the GPU and how many draws carry them:
//
//   clear           clear and Present only (the floor)
//   draws           N draws from data written once at start-up (no map in the frame)
//   map-vertices    before each of the N draws, a write-discard map of a small vertex buffer
//   map-indices     the same with a small index buffer
//   map-constants   the same with a small constant buffer
//   maps-3          before each draw, write-discard maps of three small buffers (vertex, index,
//                   constant): the shape of the frame before it was gathered
//   one-map         one write-discard map of a buffer holding all N quads, then N draws from
//                   offsets
//   one-draw        one map and one draw for all N quads
//
// and three ways of writing a whole frame's vertices, indices and constants once per frame, then
// drawing all N quads with one draw (the shape of the gathered frame):
//
//   frame-discard   write-discard maps of a vertex, an index and a constant buffer
//   frame-ring      vertex and index buffers four frames long, each frame written with a
//                   no-overwrite map after the previous frame's part (discard when it wraps);
//                   the constant buffer with UpdateSubresource
//   frame-update    all three are default-usage buffers written with UpdateSubresource
//
// The variants run in turn, twice, in alternating order; each prints its frames per second and
// microseconds per frame. Arguments: --draws N (200), --seconds S per run (3), --warmup W (1),
// --out PATH. Windows-only.
#include "app/load_settings_win32.h"
#include "app/main_window_win32.h"
#include "base/error_report.h"
#include "base/settings.h"
#include "bench/reference/frame_rate_run_win32.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/graphics_shutdown_win32.h"
#include "gfx/hardware_enumeration_win32.h"

#include <windows.h>

#include <d3dcompiler.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

constexpr float ClearColor[4] = {0.0f, 0.2f, 0.4f, 0.0f};
constexpr UINT QuadVertices = 4;
constexpr UINT QuadIndices = 6;
constexpr UINT MaxDraws = 2000;

// Screen-space quads in clip coordinates; the constant is a colour the pixel shader returns.
constexpr char ShaderSource[] = R"(
cbuffer Constants : register(b0) { float4 Colour; float4 Unused[12]; };
float4 VShader(float2 position : POSITION) : SV_POSITION { return float4(position, 0.5f, 1.0f); }
float4 PShader(float4 position : SV_POSITION) : SV_TARGET { return Colour; }
)";

struct QuadVertex {
    float x, y;
};

struct Objects {
    ComPtr<ID3D11VertexShader> vertexShader;
    ComPtr<ID3D11PixelShader> pixelShader;
    ComPtr<ID3D11InputLayout> inputLayout;
    // All N quads, written once.
    ComPtr<ID3D11Buffer> staticVertices, staticIndices, staticConstants;
    // One quad's worth, written before every draw.
    ComPtr<ID3D11Buffer> smallVertices, smallIndices, smallConstants;
    // All N quads, written once per frame.
    ComPtr<ID3D11Buffer> frameVertices, frameIndices;
    // Four frames long, written without overwriting what earlier frames may still read.
    ComPtr<ID3D11Buffer> ringVertices, ringIndices;
    // Default usage: written with UpdateSubresource.
    ComPtr<ID3D11Buffer> defaultVertices, defaultIndices, defaultConstants;
    UINT ringFrame = 0;
};

Objects Gpu;
UINT DrawCount = 200;
std::vector<QuadVertex> AllVertices;
std::vector<uint32_t> AllIndices;

enum class Variant {
    Clear,
    Draws,
    MapVertices,
    MapIndices,
    MapConstants,
    ThreeMapsPerDraw,
    OneMap,
    OneDraw,
    FrameDiscard,
    FrameRing,
    FrameUpdate
};
Variant Current = Variant::Clear;

struct VariantName {
    Variant variant;
    const char* name;
};
constexpr VariantName Variants[] = {
    {Variant::Clear, "clear"},
    {Variant::Draws, "draws"},
    {Variant::MapVertices, "map-vertices"},
    {Variant::MapIndices, "map-indices"},
    {Variant::MapConstants, "map-constants"},
    {Variant::ThreeMapsPerDraw, "maps-3"},
    {Variant::OneMap, "one-map"},
    {Variant::OneDraw, "one-draw"},
    {Variant::FrameDiscard, "frame-discard"},
    {Variant::FrameRing, "frame-ring"},
    {Variant::FrameUpdate, "frame-update"},
};
constexpr UINT RingFrames = 4;

HRESULT CreateBuffer(UINT bytes, UINT bind, bool dynamic, const void* data, ComPtr<ID3D11Buffer>& out)
{
    D3D11_BUFFER_DESC description{};
    description.ByteWidth = bytes;
    description.Usage = dynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT;
    description.BindFlags = bind;
    description.CPUAccessFlags = dynamic ? D3D11_CPU_ACCESS_WRITE : 0;
    D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
    return GraphicsDevice.device->CreateBuffer(&description, data ? &initial : nullptr, &out);
}

HRESULT CreateObjects()
{
    // A grid of small quads over the window, each a few pixels wide.
    for (UINT i = 0; i < MaxDraws; ++i) {
        const float x = -0.95f + 0.04f * static_cast<float>(i % 48);
        const float y = 0.95f - 0.04f * static_cast<float>(i / 48);
        const uint32_t base = i * QuadVertices;
        AllVertices.insert(AllVertices.end(), {{x, y}, {x + 0.02f, y}, {x + 0.02f, y - 0.02f}, {x, y - 0.02f}});
        AllIndices.insert(AllIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    ComPtr<ID3DBlob> vertexCode, pixelCode;
    HRESULT hr = D3DCompile(ShaderSource, sizeof ShaderSource - 1, "draw_cost", nullptr, nullptr,
                            "VShader", "vs_4_0", 0, 0, &vertexCode, nullptr);
    if (SUCCEEDED(hr))
        hr = D3DCompile(ShaderSource, sizeof ShaderSource - 1, "draw_cost", nullptr, nullptr,
                        "PShader", "ps_4_0", 0, 0, &pixelCode, nullptr);
    ID3D11Device* device = GraphicsDevice.device.Get();
    if (SUCCEEDED(hr))
        hr = device->CreateVertexShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(),
                                        nullptr, &Gpu.vertexShader);
    if (SUCCEEDED(hr))
        hr = device->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(),
                                       nullptr, &Gpu.pixelShader);
    const D3D11_INPUT_ELEMENT_DESC layout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    if (SUCCEEDED(hr))
        hr = device->CreateInputLayout(layout, 1, vertexCode->GetBufferPointer(),
                                       vertexCode->GetBufferSize(), &Gpu.inputLayout);
    const float constants[52] = {1.0f, 0.5f, 0.2f, 1.0f};
    const UINT vertexBytes = MaxDraws * QuadVertices * sizeof(QuadVertex);
    const UINT indexBytes = MaxDraws * QuadIndices * sizeof(uint32_t);
    if (SUCCEEDED(hr)) hr = CreateBuffer(vertexBytes, D3D11_BIND_VERTEX_BUFFER, false, AllVertices.data(), Gpu.staticVertices);
    if (SUCCEEDED(hr)) hr = CreateBuffer(indexBytes, D3D11_BIND_INDEX_BUFFER, false, AllIndices.data(), Gpu.staticIndices);
    if (SUCCEEDED(hr)) hr = CreateBuffer(sizeof constants, D3D11_BIND_CONSTANT_BUFFER, false, constants, Gpu.staticConstants);
    // The small buffers have the program's old sizes: 512 vertices of 28 bytes, 512 indices, 208 bytes.
    if (SUCCEEDED(hr)) hr = CreateBuffer(14336, D3D11_BIND_VERTEX_BUFFER, true, nullptr, Gpu.smallVertices);
    if (SUCCEEDED(hr)) hr = CreateBuffer(2048, D3D11_BIND_INDEX_BUFFER, true, nullptr, Gpu.smallIndices);
    if (SUCCEEDED(hr)) hr = CreateBuffer(sizeof constants, D3D11_BIND_CONSTANT_BUFFER, true, nullptr, Gpu.smallConstants);
    if (SUCCEEDED(hr)) hr = CreateBuffer(vertexBytes, D3D11_BIND_VERTEX_BUFFER, true, nullptr, Gpu.frameVertices);
    if (SUCCEEDED(hr)) hr = CreateBuffer(indexBytes, D3D11_BIND_INDEX_BUFFER, true, nullptr, Gpu.frameIndices);
    if (SUCCEEDED(hr)) hr = CreateBuffer(RingFrames * vertexBytes, D3D11_BIND_VERTEX_BUFFER, true, nullptr, Gpu.ringVertices);
    if (SUCCEEDED(hr)) hr = CreateBuffer(RingFrames * indexBytes, D3D11_BIND_INDEX_BUFFER, true, nullptr, Gpu.ringIndices);
    if (SUCCEEDED(hr)) hr = CreateBuffer(vertexBytes, D3D11_BIND_VERTEX_BUFFER, false, AllVertices.data(), Gpu.defaultVertices);
    if (SUCCEEDED(hr)) hr = CreateBuffer(indexBytes, D3D11_BIND_INDEX_BUFFER, false, AllIndices.data(), Gpu.defaultIndices);
    if (SUCCEEDED(hr)) hr = CreateBuffer(sizeof constants, D3D11_BIND_CONSTANT_BUFFER, false, constants, Gpu.defaultConstants);
    return hr;
}

void Write(ID3D11Buffer* buffer, const void* data, size_t bytes)
{
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(GraphicsDevice.context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) return;
    std::memcpy(mapped.pData, data, bytes);
    GraphicsDevice.context->Unmap(buffer, 0);
}

// Writes bytes at an offset without discarding: the caller guarantees nobody reads that part.
void WriteAfter(ID3D11Buffer* buffer, UINT offset, const void* data, size_t bytes, bool wrap)
{
    D3D11_MAPPED_SUBRESOURCE mapped{};
    const D3D11_MAP type = wrap ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE_NO_OVERWRITE;
    if (FAILED(GraphicsDevice.context->Map(buffer, 0, type, 0, &mapped))) return;
    std::memcpy(static_cast<uint8_t*>(mapped.pData) + offset, data, bytes);
    GraphicsDevice.context->Unmap(buffer, 0);
}

void Bind(ID3D11Buffer* vertices, ID3D11Buffer* indices, ID3D11Buffer* constants,
          UINT vertexOffset = 0, UINT indexOffset = 0)
{
    ID3D11DeviceContext* context = GraphicsDevice.context.Get();
    const UINT stride = sizeof(QuadVertex), offset = vertexOffset;
    context->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    context->IASetIndexBuffer(indices, DXGI_FORMAT_R32_UINT, indexOffset);
    context->VSSetConstantBuffers(0, 1, &constants);
    context->PSSetConstantBuffers(0, 1, &constants);
}

void Frame()
{
    ID3D11DeviceContext* context = GraphicsDevice.context.Get();
    context->ClearRenderTargetView(GraphicsDevice.renderTargetView.Get(), ClearColor);
    context->ClearDepthStencilView(GraphicsDevice.depthStencilView.Get(), D3D11_CLEAR_DEPTH, 1.0f, 0);
    context->IASetInputLayout(Gpu.inputLayout.Get());
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(Gpu.vertexShader.Get(), nullptr, 0);
    context->PSSetShader(Gpu.pixelShader.Get(), nullptr, 0);
    context->OMSetDepthStencilState(GraphicsDevice.DepthDisabledState.Get(), 1);
    const float constants[52] = {1.0f, 0.5f, 0.2f, 1.0f};
    switch (Current) {
    case Variant::Clear:
        break;
    case Variant::Draws:
        Bind(Gpu.staticVertices.Get(), Gpu.staticIndices.Get(), Gpu.staticConstants.Get());
        for (UINT i = 0; i < DrawCount; ++i) context->DrawIndexed(QuadIndices, i * QuadIndices, 0);
        break;
    case Variant::MapVertices:
        Bind(Gpu.smallVertices.Get(), Gpu.staticIndices.Get(), Gpu.staticConstants.Get());
        for (UINT i = 0; i < DrawCount; ++i) {
            Write(Gpu.smallVertices.Get(), &AllVertices[i * QuadVertices], QuadVertices * sizeof(QuadVertex));
            context->DrawIndexed(QuadIndices, 0, 0);
        }
        break;
    case Variant::MapIndices:
        Bind(Gpu.staticVertices.Get(), Gpu.smallIndices.Get(), Gpu.staticConstants.Get());
        for (UINT i = 0; i < DrawCount; ++i) {
            Write(Gpu.smallIndices.Get(), &AllIndices[i * QuadIndices], QuadIndices * sizeof(uint32_t));
            context->DrawIndexed(QuadIndices, 0, 0);
        }
        break;
    case Variant::MapConstants:
        Bind(Gpu.staticVertices.Get(), Gpu.staticIndices.Get(), Gpu.smallConstants.Get());
        for (UINT i = 0; i < DrawCount; ++i) {
            Write(Gpu.smallConstants.Get(), constants, sizeof constants);
            context->DrawIndexed(QuadIndices, i * QuadIndices, 0);
        }
        break;
    case Variant::ThreeMapsPerDraw:
        Bind(Gpu.smallVertices.Get(), Gpu.smallIndices.Get(), Gpu.smallConstants.Get());
        for (UINT i = 0; i < DrawCount; ++i) {
            Write(Gpu.smallVertices.Get(), &AllVertices[i * QuadVertices], QuadVertices * sizeof(QuadVertex));
            Write(Gpu.smallIndices.Get(), AllIndices.data(), QuadIndices * sizeof(uint32_t));
            Write(Gpu.smallConstants.Get(), constants, sizeof constants);
            context->DrawIndexed(QuadIndices, 0, 0);
        }
        break;
    case Variant::OneMap:
    case Variant::OneDraw:
        Write(Gpu.frameVertices.Get(), AllVertices.data(), DrawCount * QuadVertices * sizeof(QuadVertex));
        Write(Gpu.frameIndices.Get(), AllIndices.data(), DrawCount * QuadIndices * sizeof(uint32_t));
        Bind(Gpu.frameVertices.Get(), Gpu.frameIndices.Get(), Gpu.staticConstants.Get());
        if (Current == Variant::OneDraw) {
            context->DrawIndexed(DrawCount * QuadIndices, 0, 0);
        } else {
            for (UINT i = 0; i < DrawCount; ++i) context->DrawIndexed(QuadIndices, i * QuadIndices, 0);
        }
        break;
    case Variant::FrameDiscard:
        Write(Gpu.frameVertices.Get(), AllVertices.data(), DrawCount * QuadVertices * sizeof(QuadVertex));
        Write(Gpu.frameIndices.Get(), AllIndices.data(), DrawCount * QuadIndices * sizeof(uint32_t));
        Write(Gpu.smallConstants.Get(), constants, sizeof constants);
        Bind(Gpu.frameVertices.Get(), Gpu.frameIndices.Get(), Gpu.smallConstants.Get());
        context->DrawIndexed(DrawCount * QuadIndices, 0, 0);
        break;
    case Variant::FrameRing: {
        const UINT vertexBytes = MaxDraws * QuadVertices * sizeof(QuadVertex);
        const UINT indexBytes = MaxDraws * QuadIndices * sizeof(uint32_t);
        const UINT part = Gpu.ringFrame++ % RingFrames;
        WriteAfter(Gpu.ringVertices.Get(), part * vertexBytes, AllVertices.data(),
                   DrawCount * QuadVertices * sizeof(QuadVertex), part == 0);
        WriteAfter(Gpu.ringIndices.Get(), part * indexBytes, AllIndices.data(),
                   DrawCount * QuadIndices * sizeof(uint32_t), part == 0);
        context->UpdateSubresource(Gpu.defaultConstants.Get(), 0, nullptr, constants, 0, 0);
        Bind(Gpu.ringVertices.Get(), Gpu.ringIndices.Get(), Gpu.defaultConstants.Get(),
             part * vertexBytes, part * indexBytes);
        context->DrawIndexed(DrawCount * QuadIndices, 0, 0);
        break;
    }
    case Variant::FrameUpdate:
        context->UpdateSubresource(Gpu.defaultVertices.Get(), 0, nullptr, AllVertices.data(), 0, 0);
        context->UpdateSubresource(Gpu.defaultIndices.Get(), 0, nullptr, AllIndices.data(), 0, 0);
        context->UpdateSubresource(Gpu.defaultConstants.Get(), 0, nullptr, constants, 0, 0);
        Bind(Gpu.defaultVertices.Get(), Gpu.defaultIndices.Get(), Gpu.defaultConstants.Get());
        context->DrawIndexed(DrawCount * QuadIndices, 0, 0);
        break;
    }
    GraphicsDevice.swapChain->Present(0, 0);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    FrameRateOptions options = ReadFrameRateOptions();
    if (options.seconds == 10.0) options.seconds = 3.0;
    if (options.warmupSeconds == 2.0) options.warmupSeconds = 1.0;
    if (options.draws >= 1 && options.draws <= MaxDraws) DrawCount = static_cast<UINT>(options.draws);
    LoadSettings();
    Settings.Debug = false;
    Settings.VSync = false;
    CreateMainWindow(instance);
    ShowWindow(MainWindow, showCommand);
    if (!CheckResult(LastResult, ErrorCode::HardwareEnumerationFailed, EnumerateHardware())) return 1;
    if (!CheckResult(LastResult, ErrorCode::DirectX11InitializationFailed, InitializeD3D11())) return 1;
    if (FAILED(CreateObjects())) return 2;

    std::string report;
    double perFrame[std::size(Variants)] = {};
    int runs[std::size(Variants)] = {};
    for (int round = 0; round < 2; ++round) {
        for (size_t k = 0; k < std::size(Variants); ++k) {
            const size_t v = round % 2 == 0 ? k : std::size(Variants) - 1 - k;
            Current = Variants[v].variant;
            const FrameRateResult result = RunTimedFrames(options, Frame, false);
            if (result.quitEarly || result.framesPerSecond <= 0) return 3;
            perFrame[v] += 1e6 / result.framesPerSecond;
            ++runs[v];
            char line[160];
            std::snprintf(line, sizeof line, "round %d %-13s %8.1f fps %9.1f us per frame\n", round + 1,
                          Variants[v].name, result.framesPerSecond, 1e6 / result.framesPerSecond);
            report += line;
            std::fputs(line, stdout);
        }
    }
    char line[1200];
    std::snprintf(line, sizeof line, "draws per frame: %u; means over the rounds, us per frame:\n", DrawCount);
    report += line;
    for (size_t v = 0; v < std::size(Variants); ++v) {
        std::snprintf(line, sizeof line, "mean %-13s %9.1f us per frame\n", Variants[v].name,
                      perFrame[v] / runs[v]);
        report += line;
    }
    const double clear = perFrame[0] / runs[0];
    auto mean = [&](Variant variant) { return perFrame[static_cast<int>(variant)] / runs[static_cast<int>(variant)]; };
    std::snprintf(line, sizeof line,
                  "per draw (draws - clear) / N: %.2f us\n"
                  "per vertex-buffer map before a draw (map-vertices - draws) / N: %.2f us\n"
                  "per index-buffer map before a draw (map-indices - draws) / N: %.2f us\n"
                  "per constant-buffer map before a draw (map-constants - draws) / N: %.2f us\n"
                  "per draw with its three maps (maps-3 - clear) / N: %.2f us\n"
                  "one map of the whole frame + N draws, over clear: %.1f us\n"
                  "one map + one draw, over clear: %.1f us\n"
                  "whole frame, discard maps of three buffers + one draw, over clear: %.1f us\n"
                  "whole frame, no-overwrite rings + UpdateSubresource constants, over clear: %.1f us\n"
                  "whole frame, UpdateSubresource of three buffers, over clear: %.1f us\n",
                  (mean(Variant::Draws) - clear) / DrawCount,
                  (mean(Variant::MapVertices) - mean(Variant::Draws)) / DrawCount,
                  (mean(Variant::MapIndices) - mean(Variant::Draws)) / DrawCount,
                  (mean(Variant::MapConstants) - mean(Variant::Draws)) / DrawCount,
                  (mean(Variant::ThreeMapsPerDraw) - clear) / DrawCount,
                  mean(Variant::OneMap) - clear, mean(Variant::OneDraw) - clear,
                  mean(Variant::FrameDiscard) - clear, mean(Variant::FrameRing) - clear,
                  mean(Variant::FrameUpdate) - clear);
    report += line;
    std::fputs(line, stdout);
    if (!options.outputPath.empty()) {
        FILE* file = _wfopen(options.outputPath.c_str(), L"w");
        if (file) {
            std::fputs(report.c_str(), file);
            std::fclose(file);
        }
    }
    CleanD3D11();
    return 0;
}
