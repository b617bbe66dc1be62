// Reference program for the start-up time: the least a Direct3D 11 program pays to draw the
// program's first picture the ordinary way. The program's own window and device, then one shader
// program compiled from HLSL source at start-up, a constant buffer at b0 (pixels to clip space),
// a dynamic vertex buffer written with a discard map every frame, and one draw of small squares,
// each on a pixel the start-up benchmark watches and in the colour it waits for there. Runs until
// Escape, closing, or "--seconds S". Windows-only.
//
//   VantorelDrawReference.exe --square X,Y,R,G,B [--square ...] [--seconds S]
//
// X, Y: a window pixel from the top-left corner; R, G, B: its colour, 0 to 255.
#include "app/main_window_win32.h"
#include "base/settings.h"
#include "bench/reference/frame_rate_run_win32.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/graphics_shutdown_win32.h"

#include <windows.h>

#include <d3d11.h>
#include <d3dcompiler.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

constexpr float ClearColor[4] = {0.0f, 0.2f, 0.4f, 0.0f};
constexpr float FarDepth = 1.0f;
constexpr float SquareSize = 8.0f;  // pixels, centred on the watched pixel

constexpr char ShaderSource[] = R"(
cbuffer PixelSpace : register(b0)
{
    float4x4 Projection;
};
struct VertexInput { float2 position : POSITION; float4 color : COLOR; };
struct PixelInput { float4 position : SV_POSITION; float4 color : COLOR; };
PixelInput VShader(VertexInput input)
{
    PixelInput output;
    output.position = mul(float4(input.position, 0.0f, 1.0f), Projection);
    output.color = input.color;
    return output;
}
float4 PShader(PixelInput input) : SV_TARGET { return input.color; }
)";

struct SquareVertex {
    float x, y;
    float r, g, b, a;
};

struct Square {
    float x, y;
    float r, g, b;
};

std::vector<Square> Squares;
std::vector<SquareVertex> Vertices;
ComPtr<ID3D11VertexShader> VertexShader;
ComPtr<ID3D11PixelShader> PixelShader;
ComPtr<ID3D11InputLayout> InputLayout;
ComPtr<ID3D11Buffer> ConstantBuffer;
ComPtr<ID3D11Buffer> VertexBuffer;
bool ConstantsWritten = false;

// "X,Y,R,G,B" into a square; false when malformed.
bool ReadSquare(const wchar_t* text, Square& square)
{
    int x = 0, y = 0, r = 0, g = 0, b = 0;
    wchar_t rest = 0;
    if (std::swscanf(text, L"%d,%d,%d,%d,%d%lc", &x, &y, &r, &g, &b, &rest) != 5) return false;
    square = {static_cast<float>(x), static_cast<float>(y), r / 255.0f, g / 255.0f, b / 255.0f};
    return true;
}

// The squares of the command line; the frame-rate options (--seconds) are read by their own
// reader, which reports these as ignored.
bool ReadSquares()
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return false;
    bool valid = true;
    for (int i = 1; i < count; ++i) {
        if (std::wcscmp(arguments[i], L"--square") != 0) continue;
        Square square{};
        if (i + 1 >= count || !ReadSquare(arguments[i + 1], square)) {
            std::fprintf(stderr, "--square takes X,Y,R,G,B\n");
            valid = false;
            break;
        }
        Squares.push_back(square);
        ++i;
    }
    LocalFree(arguments);
    return valid && !Squares.empty();
}

HRESULT CompileStage(const char* entry, const char* target, ComPtr<ID3DBlob>& code)
{
    ComPtr<ID3DBlob> errors;
    const HRESULT result = D3DCompile(ShaderSource, std::strlen(ShaderSource), "draw_reference.hlsl", nullptr,
                                      nullptr, entry, target, 0, 0, &code, &errors);
    if (FAILED(result) && errors != nullptr)
        std::fprintf(stderr, "%.*s\n", static_cast<int>(errors->GetBufferSize()),
                     static_cast<const char*>(errors->GetBufferPointer()));
    return result;
}

D3D11_BUFFER_DESC DynamicBuffer(UINT bytes, UINT bindFlags)
{
    D3D11_BUFFER_DESC description{};
    description.ByteWidth = bytes;
    description.Usage = D3D11_USAGE_DYNAMIC;
    description.BindFlags = bindFlags;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    return description;
}

// The shader program, its input layout and the two buffers.
HRESULT CreateDrawing()
{
    ID3D11Device* device = GraphicsDevice.device.Get();
    ComPtr<ID3DBlob> vertexCode;
    ComPtr<ID3DBlob> pixelCode;
    HRESULT result = CompileStage("VShader", "vs_4_0", vertexCode);
    if (SUCCEEDED(result)) result = CompileStage("PShader", "ps_4_0", pixelCode);
    if (FAILED(result)) return result;
    result = device->CreateVertexShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), nullptr,
                                        &VertexShader);
    if (SUCCEEDED(result))
        result = device->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(), nullptr,
                                           &PixelShader);
    const D3D11_INPUT_ELEMENT_DESC layout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    if (SUCCEEDED(result))
        result = device->CreateInputLayout(layout, 2, vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(),
                                           &InputLayout);
    const D3D11_BUFFER_DESC constants = DynamicBuffer(16 * sizeof(float), D3D11_BIND_CONSTANT_BUFFER);
    if (SUCCEEDED(result)) result = device->CreateBuffer(&constants, nullptr, &ConstantBuffer);
    Vertices.resize(Squares.size() * 6);
    const D3D11_BUFFER_DESC vertices =
        DynamicBuffer(static_cast<UINT>(Vertices.size() * sizeof(SquareVertex)), D3D11_BIND_VERTEX_BUFFER);
    if (SUCCEEDED(result)) result = device->CreateBuffer(&vertices, nullptr, &VertexBuffer);
    return result;
}

// Two clockwise triangles (y grows downward) per square.
void BuildVertices()
{
    const float half = SquareSize / 2;
    for (size_t i = 0; i < Squares.size(); ++i) {
        const Square& s = Squares[i];
        const float left = s.x - half, right = s.x + half, top = s.y - half, bottom = s.y + half;
        const SquareVertex corners[6] = {
            {left, top, s.r, s.g, s.b, 1},
            {right, top, s.r, s.g, s.b, 1},
            {right, bottom, s.r, s.g, s.b, 1},
            {left, top, s.r, s.g, s.b, 1},
            {right, bottom, s.r, s.g, s.b, 1},
            {left, bottom, s.r, s.g, s.b, 1},
        };
        std::memcpy(&Vertices[i * 6], corners, sizeof corners);
    }
}

// Window pixels (from the top-left, y down) to clip space, as a row-vector matrix stored
// transposed for HLSL's default column-major packing.
void WritePixelSpace(ID3D11DeviceContext* context)
{
    const float width = static_cast<float>(Settings.WindowWidth);
    const float height = static_cast<float>(Settings.WindowHeight);
    const float transposed[16] = {
        2 / width,
        0,
        0,
        -1,  //
        0,
        -2 / height,
        0,
        1,  //
        0,
        0,
        1,
        0,  //
        0,
        0,
        0,
        1,
    };
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(context->Map(ConstantBuffer.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) return;
    std::memcpy(mapped.pData, transposed, sizeof transposed);
    context->Unmap(ConstantBuffer.Get(), 0);
    ConstantsWritten = true;
}

void DrawFrame()
{
    ID3D11DeviceContext* context = GraphicsDevice.context.Get();
    // A flip-model Present unbinds the back buffer: bound again every frame.
    ID3D11RenderTargetView* const targets[] = {GraphicsDevice.renderTargetView.Get()};
    context->OMSetRenderTargets(1, targets, GraphicsDevice.depthStencilView.Get());
    context->ClearRenderTargetView(GraphicsDevice.renderTargetView.Get(), ClearColor);
    context->ClearDepthStencilView(GraphicsDevice.depthStencilView.Get(), D3D11_CLEAR_DEPTH, FarDepth, 0);
    if (!ConstantsWritten) WritePixelSpace(context);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (SUCCEEDED(context->Map(VertexBuffer.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        std::memcpy(mapped.pData, Vertices.data(), Vertices.size() * sizeof(SquareVertex));
        context->Unmap(VertexBuffer.Get(), 0);
    }
    ID3D11Buffer* const vertexBuffers[] = {VertexBuffer.Get()};
    const UINT strides[] = {sizeof(SquareVertex)};
    const UINT offsets[] = {0};
    context->IASetVertexBuffers(0, 1, vertexBuffers, strides, offsets);
    context->IASetInputLayout(InputLayout.Get());
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ID3D11Buffer* const constantBuffers[] = {ConstantBuffer.Get()};
    context->VSSetConstantBuffers(0, 1, constantBuffers);
    context->VSSetShader(VertexShader.Get(), nullptr, 0);
    context->PSSetShader(PixelShader.Get(), nullptr, 0);
    context->Draw(static_cast<UINT>(Vertices.size()), 0);
    GraphicsDevice.swapChain->Present(Settings.VSync ? 1 : 0, 0);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    if (!ReadSquares()) {
        std::fprintf(stderr, "usage: VantorelDrawReference.exe --square X,Y,R,G,B [...] [--seconds S]\n");
        return 2;
    }
    const FrameRateOptions options = ReadFrameRateOptions();
    if (!StartReferenceDevice(instance, showCommand)) return 1;
    if (const HRESULT result = CreateDrawing(); FAILED(result)) {
        std::fprintf(stderr, "the drawing could not be set up: 0x%08lX\n", static_cast<unsigned long>(result));
        return 1;
    }
    BuildVertices();

    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(options.seconds * 1000.0);
    while (DrainWindowMessages() && GetTickCount64() < end) DrawFrame();
    VertexBuffer.Reset();
    ConstantBuffer.Reset();
    InputLayout.Reset();
    PixelShader.Reset();
    VertexShader.Reset();
    CleanD3D11();
    return 0;
}
