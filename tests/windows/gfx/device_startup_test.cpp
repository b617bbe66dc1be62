// The program's graphics stages on a real window: device and states, shaders, shared buffers, the
// first frame's clear, a draw through the installed target, and the release.
#include "base/main_window_handle_win32.h"
#include "base/settings.h"
#include "gfx/begin_frame_win32.h"
#include "gfx/graphics_shutdown_win32.h"
#include "gfx/hardware_enumeration_win32.h"
#include "gfx/primitives.h"
#include "gfx_test_support.h"

#include <psapi.h>

#include <gtest/gtest.h>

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

// The process's working set, 0 when it cannot be read.
SIZE_T WorkingSetBytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.WorkingSetSize : 0;
}

TEST(GraphicsStages, StartUpDrawAndRelease)
{
    const SettingsRecord savedSettings = Settings;
    Settings.WindowWidth = Size;
    Settings.WindowHeight = Size;
    Settings.AspectRatio = 1.0f;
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

    // The swap chain as described, without vertical sync.
    DXGI_SWAP_CHAIN_DESC chain{};
    ASSERT_EQ(S_OK, gd.swapChain->GetDesc(&chain));
    EXPECT_EQ(UINT(Size), chain.BufferDesc.Width);
    EXPECT_EQ(UINT(Size), chain.BufferDesc.Height);
    EXPECT_EQ(DXGI_FORMAT_R8G8B8A8_UNORM, chain.BufferDesc.Format);
    // LowLatency (on by default) asks for the flip model: two buffers, one on the screen and one
    // drawn into; the queued loop keeps the blt model's one.
    EXPECT_EQ(Settings.LowLatency ? 2u : 1u, chain.BufferCount);
    EXPECT_EQ(Settings.LowLatency ? DXGI_SWAP_EFFECT_FLIP_DISCARD : DXGI_SWAP_EFFECT_DISCARD, chain.SwapEffect);
    EXPECT_EQ(Settings.LowLatency ? SwapChainModel::Flip : SwapChainModel::Blt, gd.swapChainModel);
    EXPECT_TRUE(chain.Windowed);
    EXPECT_EQ(UINT(DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH), chain.Flags);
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

    ASSERT_EQ(0, LoadStartingGraphics());
    for (const auto& [buffer, bytes, bind] :
         {std::tuple{SceneBuffers.vertexBuffer.Get(), VertexBufferBytes, SharedVertexBindFlags},
          std::tuple{SceneBuffers.indexBuffer.Get(), IndexBufferBytes, SharedIndexBindFlags}}) {
        D3D11_BUFFER_DESC description{};
        buffer->GetDesc(&description);
        EXPECT_EQ(bytes, description.ByteWidth);
        EXPECT_EQ(D3D11_USAGE_DYNAMIC, description.Usage);
        EXPECT_EQ(UINT(D3D11_CPU_ACCESS_WRITE), description.CPUAccessFlags);
        EXPECT_EQ(bind, description.BindFlags);
    }
    D3D11_TEXTURE2D_DESC constants{};
    SceneBuffers.constantTexture->GetDesc(&constants);
    EXPECT_EQ(ConstantBufferBytes, constants.Width * ConstantTexelBytes);
    EXPECT_EQ(1u, constants.Height);
    EXPECT_EQ(ConstantFormat, constants.Format);

    // What the first frame costs in memory is measured from here to its pixels read back.
    const SIZE_T workingSetBefore = WorkingSetBytes();

    // A frame through the program's own draw target. The text library leaves its own buffers
    // bound and the frame's start binds none: the submit binds ours for its draws.
    gd.context->IASetIndexBuffer(nullptr, DXGI_FORMAT_R16_UINT, 0);
    ID3D11Buffer* const noBuffer = nullptr;
    const UINT noStride = 0, noOffset = 0;
    gd.context->IASetVertexBuffers(0, 1, &noBuffer, &noStride, &noOffset);
    ASSERT_EQ(0, BeginFrame());
    static DrawList list;
    list.Reset();
    list.SetProgram(ShaderProgramId::Plain);
    list.SetDepthTest(false);
    FillRect(list, 20, 20, 50, 50, Color{1, 1, 0, 1}, Color{1, 1, 1, 1});
    EXPECT_EQ(0, SubmitFrame(list));

    // Wine's own Direct3D 11 gives the shared buffers memory of their own (scene_buffers_win32.h),
    // not a slice of a 64 MB block, which its OpenGL driver would zero while carrying out this
    // frame: that much more of the process resident. Nothing else in the frame comes near it. (The
    // pixels are read back only afterwards, since a read-back of its own may take such a block.)
    {
        ComPtr<ID3D11Query> done;
        const D3D11_QUERY_DESC event{D3D11_QUERY_EVENT, 0};
        ASSERT_EQ(S_OK, gd.device->CreateQuery(&event, &done));
        gd.context->End(done.Get());
        BOOL finished = FALSE;
        while (gd.context->GetData(done.Get(), &finished, sizeof finished, 0) == S_FALSE) Sleep(1);
        EXPECT_TRUE(finished);
    }
    const SIZE_T workingSetAfter = WorkingSetBytes();
    EXPECT_LT(workingSetAfter, workingSetBefore + (SIZE_T(32) << 20));

    ComPtr<ID3D11Buffer> indexBuffer;
    DXGI_FORMAT indexFormat{};
    UINT indexOffset = 1;
    gd.context->IAGetIndexBuffer(&indexBuffer, &indexFormat, &indexOffset);
    EXPECT_EQ(SceneBuffers.indexBuffer.Get(), indexBuffer.Get());
    EXPECT_EQ(DXGI_FORMAT_R32_UINT, indexFormat);
    ComPtr<ID3D11Buffer> vertexBuffer;
    UINT stride = 0, offset = 1;
    gd.context->IAGetVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
    EXPECT_EQ(SceneBuffers.vertexBuffer.Get(), vertexBuffer.Get());
    EXPECT_EQ(sizeof(ElementVertex), stride);
    EXPECT_EQ(0u, offset);
    ComPtr<ID3D11ShaderResourceView> constantView;
    gd.context->VSGetShaderResources(0, 1, &constantView);
    EXPECT_EQ(SceneBuffers.constantView.Get(), constantView.Get());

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
    // Nothing can be drawn any more: the program's target is gone.
    EXPECT_LT(SubmitFrame(list), 0);

    ClearProgram(MainProgram);
    ClearProgram(TestProgram);
    ClearProgram(PlainProgram);
    DestroyWindow(MainWindow);
    MainWindow = nullptr;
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
