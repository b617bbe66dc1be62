// The program's graphics stages on a real window: device and states, shaders, shared buffers, the
// first frame's clear, a draw through the installed target, and the release.
#include "base/main_window_handle_win32.h"
#include "base/settings.h"
#include "gfx/begin_frame_win32.h"
#include "gfx/graphics_shutdown_win32.h"
#include "gfx/hardware_enumeration_win32.h"
#include "gfx/primitives.h"
#include "gfx_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int Size = 256;

HWND CreateTestWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VantorelGfxTest";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, L"VantorelGfxTest", L"gfx test", WS_POPUP, 0, 0, Size, Size, nullptr,
                           nullptr, windowClass.hInstance, nullptr);
}

// What a run of the stages must give, per value of LowLatency, written out as numbers so that a
// change of the code's own constants cannot carry the expectation along with it.
struct StagesCase {
    bool lowLatency;
    UINT bufferCount;  // swap chain buffers
    UINT swapEffect;   // DXGI_SWAP_EFFECT
    SwapChainModel model;
};

// A copy of what a buffer holds, through a staging buffer.
std::vector<uint8_t> ReadBuffer(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Buffer* buffer)
{
    D3D11_BUFFER_DESC description{};
    buffer->GetDesc(&description);
    D3D11_BUFFER_DESC staging{};
    staging.ByteWidth = description.ByteWidth;
    staging.Usage = D3D11_USAGE_STAGING;
    staging.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ComPtr<ID3D11Buffer> copy;
    std::vector<uint8_t> bytes;
    if (FAILED(device->CreateBuffer(&staging, nullptr, &copy))) return bytes;
    context->CopyResource(copy.Get(), buffer);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(context->Map(copy.Get(), 0, D3D11_MAP_READ, 0, &mapped))) return bytes;
    const auto* first = static_cast<const uint8_t*>(mapped.pData);
    bytes.assign(first, first + description.ByteWidth);
    context->Unmap(copy.Get(), 0);
    return bytes;
}

void RunStartUpDrawAndRelease(const StagesCase& c)
{
    Settings.LowLatency = c.lowLatency;
    MainWindow = CreateTestWindow();
    ASSERT_NE(nullptr, MainWindow);

    ASSERT_EQ(0, EnumerateHardware());
    ASSERT_NE(nullptr, EnumeratedAdapter.Get());
    const ComPtr<IDXGIAdapter> enumerated = EnumeratedAdapter;
    ASSERT_EQ(0, InitializeD3D11());
    GraphicsDeviceRecord& gd = GraphicsDevice;

    // The device is made on the adapter the hardware stage found, not on a factory of its own
    // (under Wine a second factory brings the driver's adapter up again, a quarter of a second),
    // and the stage has handed the adapter on.
    ComPtr<IDXGIDevice> dxgiDevice;
    ASSERT_EQ(S_OK, gd.device.As(&dxgiDevice));
    ComPtr<IDXGIAdapter> deviceAdapter;
    ASSERT_EQ(S_OK, dxgiDevice->GetAdapter(&deviceAdapter));
    EXPECT_EQ(enumerated.Get(), deviceAdapter.Get());
    EXPECT_EQ(nullptr, EnumeratedAdapter.Get());

    // The swap chain as described, without vertical sync: LowLatency asks for the flip model (one
    // buffer on the screen and one drawn into), the queued loop keeps the blt model's one buffer.
    DXGI_SWAP_CHAIN_DESC chain{};
    ASSERT_EQ(S_OK, gd.swapChain->GetDesc(&chain));
    EXPECT_EQ(UINT(Size), chain.BufferDesc.Width);
    EXPECT_EQ(UINT(Size), chain.BufferDesc.Height);
    EXPECT_EQ(28u, UINT(chain.BufferDesc.Format));  // DXGI_FORMAT_R8G8B8A8_UNORM
    EXPECT_EQ(c.bufferCount, chain.BufferCount);
    EXPECT_EQ(c.swapEffect, UINT(chain.SwapEffect));
    EXPECT_EQ(c.model, gd.swapChainModel);
    EXPECT_TRUE(chain.Windowed);
    EXPECT_EQ(2u, chain.Flags & 2u);  // DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH
    EXPECT_EQ(MainWindow, chain.OutputWindow);

    // What stays bound for the run.
    ComPtr<ID3D11DepthStencilState> depthState;
    UINT stencilReference = 0;
    gd.context->OMGetDepthStencilState(&depthState, &stencilReference);
    EXPECT_EQ(gd.DepthEnabledState.Get(), depthState.Get());
    EXPECT_EQ(1u, stencilReference);
    ComPtr<ID3D11BlendState> blend;
    float factor[4];
    UINT sampleMask = 0;
    gd.context->OMGetBlendState(&blend, factor, &sampleMask);
    EXPECT_EQ(gd.blendState.Get(), blend.Get());
    EXPECT_EQ(0xFFFFFFFFu, sampleMask);
    ComPtr<ID3D11RenderTargetView> boundTarget;
    ComPtr<ID3D11DepthStencilView> boundDepth;
    gd.context->OMGetRenderTargets(1, &boundTarget, &boundDepth);
    EXPECT_EQ(gd.renderTargetView.Get(), boundTarget.Get());
    EXPECT_EQ(gd.depthStencilView.Get(), boundDepth.Get());
    UINT viewportCount = 1;
    D3D11_VIEWPORT viewport{};
    gd.context->RSGetViewports(&viewportCount, &viewport);
    EXPECT_EQ(1u, viewportCount);
    EXPECT_EQ(float(Size), viewport.Width);
    EXPECT_EQ(float(Size), viewport.Height);
    EXPECT_EQ(1.0f, viewport.MaxDepth);
    // The rasterizer state is created but the device's default stays in force.
    ComPtr<ID3D11RasterizerState> rasterizer;
    gd.context->RSGetState(&rasterizer);
    EXPECT_NE(nullptr, gd.rasterizerState.Get());
    EXPECT_EQ(nullptr, rasterizer.Get());

    {
        ShaderFolder folder({L"main", L"test", L"plain"});
        ASSERT_EQ(0, LoadShaders());
    }

    // Each shared buffer is dynamic, written by the CPU only, and carries the one bind flag of its
    // use, so that the driver can place it for that use.
    ASSERT_EQ(0, LoadStartingGraphics());
    const struct {
        const char* name;
        ID3D11Buffer* buffer;
        UINT bytes;
        UINT bindFlags;
    } buffers[] = {
        // Room for a whole frame of the draw list; the constants are two views and two projections.
        {"vertices", SceneBuffers.vertexBuffer.Get(), DrawList::MaxVertices * 116u, 0x1u},  // D3D11_BIND_VERTEX_BUFFER
        {"indices", SceneBuffers.indexBuffer.Get(), DrawList::MaxIndices * 4u, 0x2u},       // D3D11_BIND_INDEX_BUFFER
        {"constants", SceneBuffers.constantBuffer.Get(), 4u * 64u, 0x4u},                   // D3D11_BIND_CONSTANT_BUFFER
    };
    for (const auto& b : buffers) {
        SCOPED_TRACE(b.name);
        ASSERT_NE(nullptr, b.buffer);
        D3D11_BUFFER_DESC description{};
        b.buffer->GetDesc(&description);
        EXPECT_EQ(b.bytes, description.ByteWidth);
        EXPECT_EQ(2u, UINT(description.Usage));           // D3D11_USAGE_DYNAMIC
        EXPECT_EQ(0x10000u, description.CPUAccessFlags);  // D3D11_CPU_ACCESS_WRITE
        EXPECT_EQ(b.bindFlags, description.BindFlags);
        EXPECT_EQ(0u, description.MiscFlags);
    }

    // A frame through the program's own draw target. The text library leaves its own buffers
    // bound and the frame's start binds none: the submit binds ours for its draws.
    gd.context->IASetIndexBuffer(nullptr, DXGI_FORMAT_R16_UINT, 0);
    ID3D11Buffer* const noBuffer = nullptr;
    const UINT noStride = 0, noOffset = 0;
    gd.context->IASetVertexBuffers(0, 1, &noBuffer, &noStride, &noOffset);
    gd.context->VSSetConstantBuffers(0, 1, &noBuffer);
    ASSERT_EQ(0, BeginFrame());
    static DrawList list;
    list.Reset();
    list.SetProgram(ShaderProgramId::Plain);
    list.SetDepthTest(false);
    FillRect(list, 20, 20, 50, 50, Color{1, 1, 0, 1}, Color{1, 1, 1, 1});
    EXPECT_EQ(0, SubmitFrame(list));

    ComPtr<ID3D11Buffer> indexBuffer;
    DXGI_FORMAT indexFormat{};
    UINT indexOffset = 1;
    gd.context->IAGetIndexBuffer(&indexBuffer, &indexFormat, &indexOffset);
    EXPECT_EQ(SceneBuffers.indexBuffer.Get(), indexBuffer.Get());
    EXPECT_EQ(42u, UINT(indexFormat));  // DXGI_FORMAT_R32_UINT
    EXPECT_EQ(0u, indexOffset);
    ComPtr<ID3D11Buffer> vertexBuffer;
    UINT stride = 0, offset = 1;
    gd.context->IAGetVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
    EXPECT_EQ(SceneBuffers.vertexBuffer.Get(), vertexBuffer.Get());
    EXPECT_EQ(116u, stride);
    EXPECT_EQ(0u, offset);
    // The frame's constants at the vertex stage's b0, holding the cameras the list gathered; the
    // pixel stage gets no constant buffer.
    ComPtr<ID3D11Buffer> vertexConstants;
    gd.context->VSGetConstantBuffers(0, 1, &vertexConstants);
    EXPECT_EQ(SceneBuffers.constantBuffer.Get(), vertexConstants.Get());
    ComPtr<ID3D11Buffer> pixelConstants;
    gd.context->PSGetConstantBuffers(0, 1, &pixelConstants);
    EXPECT_EQ(nullptr, pixelConstants.Get());
    const std::vector<uint8_t> constants =
        ReadBuffer(gd.device.Get(), gd.context.Get(), SceneBuffers.constantBuffer.Get());
    ASSERT_EQ(sizeof(DrawList::FrameConstants), constants.size());
    EXPECT_EQ(0, std::memcmp(constants.data(), &list.Constants(), constants.size()));

    ComPtr<ID3D11Texture2D> backBuffer;
    ASSERT_EQ(S_OK, gd.swapChain->GetBuffer(0, __uuidof(ID3D11Texture2D), &backBuffer));
    const std::vector<Rgba> pixels = ReadPixels(gd.device.Get(), gd.context.Get(), backBuffer.Get());
    backBuffer.Reset();
    ASSERT_EQ(size_t(Size) * Size, pixels.size());
    const Rgba clear = pixels[OffscreenDevice::At(-60, -60)];
    EXPECT_EQ(0, clear.r);
    EXPECT_EQ(51, clear.g);
    EXPECT_EQ(102, clear.b);
    EXPECT_EQ(0, clear.a);
    const Rgba drawn = pixels[OffscreenDevice::At(60, 60)];
    EXPECT_EQ(255, drawn.r);
    EXPECT_EQ(255, drawn.g);
    EXPECT_EQ(0, drawn.b);

    CleanD3D11();
    EXPECT_EQ(nullptr, gd.swapChain.Get());
    EXPECT_EQ(nullptr, gd.device.Get());
    EXPECT_EQ(nullptr, gd.context.Get());
    EXPECT_EQ(nullptr, gd.DepthEnabledState.Get());
    EXPECT_EQ(nullptr, SceneBuffers.vertexBuffer.Get());
    EXPECT_EQ(nullptr, SceneBuffers.constantBuffer.Get());
    // Nothing can be drawn any more: the program's target is gone.
    EXPECT_LT(SubmitFrame(list), 0);
}

TEST(GraphicsStages, StartUpDrawAndRelease)
{
    const StagesCase cases[] = {
        {true, 2, 4, SwapChainModel::Flip},  // DXGI_SWAP_EFFECT_FLIP_DISCARD
        {false, 1, 0, SwapChainModel::Blt},  // DXGI_SWAP_EFFECT_DISCARD
    };
    const SettingsRecord savedSettings = Settings;
    for (const StagesCase& c : cases) {
        SCOPED_TRACE(c.lowLatency ? "LowLatency=1" : "LowLatency=0");
        // Each case starts as a fresh process does.
        Settings = savedSettings;
        GraphicsDevice = GraphicsDeviceRecord{};
        Settings.WindowWidth = Size;
        Settings.WindowHeight = Size;
        Settings.AspectRatio = 1.0f;
        RunStartUpDrawAndRelease(c);
        // A case that stopped half-way leaves the objects for the next one to replace.
        CleanD3D11();
        ClearProgram(MainProgram);
        ClearProgram(TestProgram);
        ClearProgram(PlainProgram);
        if (MainWindow != nullptr) DestroyWindow(MainWindow);
        MainWindow = nullptr;
    }
    Settings = savedSettings;
}

TEST(SwapChainDescription, FollowsTheDisplaySettings)
{
    const struct {
        bool vsync, triple, fullscreen;
        UINT numerator, denominator, buffers;
        BOOL windowed;
    } cases[] = {
        {false, false, false, 0, 1, 1, TRUE},
        {true, false, false, 59940, 1000, 1, TRUE},
        {false, true, true, 0, 1, 3, FALSE},
    };
    for (const auto& c : cases) {
        const DXGI_SWAP_CHAIN_DESC d =
            SwapChainDescription(nullptr, 800, 600, c.vsync, 59940, 1000, c.triple, c.fullscreen);
        EXPECT_EQ(c.numerator, d.BufferDesc.RefreshRate.Numerator);
        EXPECT_EQ(c.denominator, d.BufferDesc.RefreshRate.Denominator);
        EXPECT_EQ(c.buffers, d.BufferCount);
        EXPECT_EQ(c.windowed, d.Windowed);
        EXPECT_EQ(DXGI_SWAP_EFFECT_DISCARD, d.SwapEffect);
    }
    // Vertical sync with no matching display mode passes the unknown rate on as 0/0.
    const DXGI_SWAP_CHAIN_DESC unknown = SwapChainDescription(nullptr, 800, 600, true, 0, 0, false, false);
    EXPECT_EQ(0u, unknown.BufferDesc.RefreshRate.Denominator);
}

}  // namespace
