// Creation of the Direct3D 11 device, swap chain, depth buffer and fixed pipeline states.
// Windows-only.
#include "gfx/graphics_device_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "base/main_window_handle_win32.h"
#include "base/settings.h"
#include "gfx/display_info.h"
#include "gfx/hardware_enumeration_win32.h"

#include <dxgi1_3.h>
#include <dxgi1_5.h>

#include <iterator>
#include <utility>

using Microsoft::WRL::ComPtr;

GraphicsDeviceRecord GraphicsDevice;

namespace {

constexpr DXGI_FORMAT BackBufferFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
constexpr DXGI_FORMAT DepthFormat = DXGI_FORMAT_D32_FLOAT;
// No fallback: a machine without a feature-level 11.0 hardware device cannot run the program.
constexpr D3D_FEATURE_LEVEL RequiredFeatureLevels[] = {D3D_FEATURE_LEVEL_11_0};
constexpr UINT AllSamples = 0xFFFFFFFF;

}  // namespace

DXGI_SWAP_CHAIN_DESC SwapChainDescription(HWND window, UINT width, UINT height, bool vsync,
                                          UINT refreshNumerator, UINT refreshDenominator,
                                          bool tripleBuffering, bool fullscreen)
{
    DXGI_SWAP_CHAIN_DESC description{};
    description.BufferDesc.Width = width;
    description.BufferDesc.Height = height;
    // Without vertical sync the refresh rate is left to the system.
    description.BufferDesc.RefreshRate.Numerator = vsync ? refreshNumerator : 0;
    description.BufferDesc.RefreshRate.Denominator = vsync ? refreshDenominator : 1;
    description.BufferDesc.Format = BackBufferFormat;
    description.BufferDesc.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    description.BufferDesc.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
    description.SampleDesc.Count = 1;
    description.SampleDesc.Quality = 0;
    description.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    description.BufferCount = tripleBuffering ? 3 : 1;
    description.OutputWindow = window;
    description.Windowed = fullscreen ? FALSE : TRUE;
    description.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    description.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    return description;
}

DXGI_SWAP_CHAIN_DESC1 FlipSwapChainDescription(UINT width, UINT height, bool tripleBuffering, bool tearing)
{
    DXGI_SWAP_CHAIN_DESC1 description{};
    description.Width = width;
    description.Height = height;
    description.Format = BackBufferFormat;
    description.Stereo = FALSE;
    // The flip model has no multisampled back buffers.
    description.SampleDesc.Count = 1;
    description.SampleDesc.Quality = 0;
    description.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    // The flip model needs at least two buffers: one on the screen, one drawn into.
    description.BufferCount = tripleBuffering ? 3 : 2;
    description.Scaling = DXGI_SCALING_STRETCH;
    description.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    description.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    description.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH | DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;
    if (tearing) description.Flags |= DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING;
    return description;
}

DXGI_SWAP_CHAIN_FULLSCREEN_DESC FlipFullscreenDescription(bool vsync, UINT refreshNumerator, UINT refreshDenominator,
                                                          bool fullscreen)
{
    DXGI_SWAP_CHAIN_FULLSCREEN_DESC description{};
    description.RefreshRate.Numerator = vsync ? refreshNumerator : 0;
    description.RefreshRate.Denominator = vsync ? refreshDenominator : 1;
    description.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    description.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
    description.Windowed = fullscreen ? FALSE : TRUE;
    return description;
}

D3D11_TEXTURE2D_DESC DepthTextureDescription(UINT width, UINT height)
{
    D3D11_TEXTURE2D_DESC description{};
    description.Width = width;
    description.Height = height;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = DepthFormat;
    description.SampleDesc.Count = 1;
    description.SampleDesc.Quality = 0;
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    description.CPUAccessFlags = 0;
    description.MiscFlags = 0;
    return description;
}

D3D11_DEPTH_STENCIL_DESC DepthStateDescription(bool depthTest)
{
    D3D11_DEPTH_STENCIL_DESC description{};
    description.DepthEnable = depthTest ? TRUE : FALSE;
    description.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    description.DepthFunc = D3D11_COMPARISON_LESS;
    description.StencilEnable = FALSE;
    return description;
}

D3D11_DEPTH_STENCIL_VIEW_DESC DepthViewDescription(DXGI_FORMAT format)
{
    D3D11_DEPTH_STENCIL_VIEW_DESC description{};
    description.Format = format;
    description.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
    description.Flags = 0;
    description.Texture2D.MipSlice = 0;
    return description;
}

D3D11_RASTERIZER_DESC RasterizerDescription()
{
    D3D11_RASTERIZER_DESC description{};
    description.FillMode = D3D11_FILL_SOLID;
    description.CullMode = D3D11_CULL_BACK;
    description.FrontCounterClockwise = FALSE;
    description.DepthBias = 0;
    description.DepthBiasClamp = 0.0f;
    description.SlopeScaledDepthBias = 0.0f;
    description.DepthClipEnable = TRUE;
    description.ScissorEnable = FALSE;
    description.MultisampleEnable = FALSE;
    description.AntialiasedLineEnable = FALSE;
    return description;
}

D3D11_VIEWPORT WindowViewport(UINT width, UINT height)
{
    D3D11_VIEWPORT viewport{};
    viewport.TopLeftX = 0.0f;
    viewport.TopLeftY = 0.0f;
    viewport.Width = static_cast<float>(width);
    viewport.Height = static_cast<float>(height);
    viewport.MinDepth = 0.0f;
    viewport.MaxDepth = 1.0f;
    return viewport;
}

D3D11_BLEND_DESC AlphaBlendDescription()
{
    D3D11_BLEND_DESC description{};
    description.AlphaToCoverageEnable = FALSE;
    description.IndependentBlendEnable = FALSE;
    D3D11_RENDER_TARGET_BLEND_DESC& target = description.RenderTarget[0];
    target.BlendEnable = TRUE;
    target.SrcBlend = D3D11_BLEND_SRC_ALPHA;
    target.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    target.BlendOp = D3D11_BLEND_OP_ADD;
    target.SrcBlendAlpha = D3D11_BLEND_ONE;
    target.DestBlendAlpha = D3D11_BLEND_ZERO;
    target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    return description;
}

namespace {

// The factory that made the device's adapter: a chain must come from the device's own factory.
ComPtr<IDXGIFactory1> DeviceFactory(ID3D11Device* device)
{
    ComPtr<IDXGIDevice> dxgiDevice;
    ComPtr<IDXGIAdapter> adapter;
    ComPtr<IDXGIFactory1> factory;
    if (FAILED(device->QueryInterface(IID_PPV_ARGS(&dxgiDevice))) || FAILED(dxgiDevice->GetAdapter(&adapter)) ||
        FAILED(adapter->GetParent(IID_PPV_ARGS(&factory))))
        return nullptr;
    return factory;
}

// Whether Present may tear (DXGI 1.5, Windows 10 and later): without it a flip-model window with
// VSync off still waits for the compositor's refresh.
bool SystemAllowsTearing(IDXGIFactory1* factory)
{
    ComPtr<IDXGIFactory5> factory5;
    if (FAILED(factory->QueryInterface(IID_PPV_ARGS(&factory5)))) return false;
    BOOL allowed = FALSE;
    return SUCCEEDED(factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allowed, sizeof allowed)) &&
           allowed != FALSE;
}

// The flip-model chain for LowLatency, on a device made without one. Tried in order: with the
// frame-latency waitable object, then without it (a system that refuses the flag); a system
// without the flip model gets the blt-model chain of the same settings from the 1.0 factory. The
// chain's result, negative only when every kind was refused.
HRESULT CreateLowLatencySwapChain(GraphicsDeviceRecord& gd, UINT width, UINT height, DXGI_SWAP_CHAIN_DESC blt)
{
    ComPtr<IDXGIFactory1> factory = DeviceFactory(gd.device.Get());
    if (!factory) return DXGI_ERROR_INVALID_CALL;
    ComPtr<IDXGIFactory2> factory2;
    if (FAILED(factory.As(&factory2))) {
        gd.swapChainModel = SwapChainModel::Blt;
        return factory->CreateSwapChain(gd.device.Get(), &blt, &gd.swapChain);
    }

    const bool tearing = !Settings.VSync && SystemAllowsTearing(factory.Get());
    DXGI_SWAP_CHAIN_DESC1 flip = FlipSwapChainDescription(width, height, Settings.TripleBuffering, tearing);
    const DXGI_SWAP_CHAIN_FULLSCREEN_DESC fullscreen = FlipFullscreenDescription(
        Settings.VSync, DisplayInfo.refreshNumerator, DisplayInfo.refreshDenominator, Settings.Fullscreen);
    ComPtr<IDXGISwapChain1> chain;
    HRESULT result = factory2->CreateSwapChainForHwnd(gd.device.Get(), MainWindow, &flip, &fullscreen, nullptr, &chain);
    if (FAILED(result)) {
        flip.Flags &= ~static_cast<UINT>(DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT);
        result = factory2->CreateSwapChainForHwnd(gd.device.Get(), MainWindow, &flip, &fullscreen, nullptr, &chain);
    }
    if (FAILED(result)) {
        gd.swapChainModel = SwapChainModel::Blt;
        return factory->CreateSwapChain(gd.device.Get(), &blt, &gd.swapChain);
    }
    gd.swapChainModel = SwapChainModel::Flip;
    gd.presentAllowsTearing = tearing;
    chain.As(&gd.swapChain);

    // The DXGI 1.3 way to bound the queue: the chain itself holds the loop until the previous frame
    // has gone to the screen, one frame at most. A chain without IDXGISwapChain2 (Wine's own
    // DXGI refuses it) leaves the loop to wait on the GPU instead.
    ComPtr<IDXGISwapChain2> chain2;
    if ((flip.Flags & DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT) != 0 && SUCCEEDED(chain.As(&chain2)) &&
        SUCCEEDED(chain2->SetMaximumFrameLatency(1)))
        gd.frameLatencyWaitable = chain2->GetFrameLatencyWaitableObject();
    return result;
}

}  // namespace

ResultCode InitializeD3D11()
{
    ConsoleWrite(L"Initializing D3D11... ");

    // A negative size from the configuration becomes a huge one, which the device refuses.
    const UINT width = static_cast<UINT>(Settings.WindowWidth);
    const UINT height = static_cast<UINT>(Settings.WindowHeight);
    GraphicsDeviceRecord& gd = GraphicsDevice;

    const DXGI_SWAP_CHAIN_DESC swapChainDescription = SwapChainDescription(
        MainWindow, width, height, Settings.VSync, DisplayInfo.refreshNumerator,
        DisplayInfo.refreshDenominator, Settings.TripleBuffering, Settings.Fullscreen);
    // The device takes its own reference to the adapter.
    const ComPtr<IDXGIAdapter> adapter = std::move(EnumeratedAdapter);
    const D3D_DRIVER_TYPE driverType = adapter ? D3D_DRIVER_TYPE_UNKNOWN : D3D_DRIVER_TYPE_HARDWARE;
    HRESULT result = S_OK;
    if (Settings.LowLatency) {
        result = D3D11CreateDevice(adapter.Get(), driverType, nullptr, 0, RequiredFeatureLevels,
                                   static_cast<UINT>(std::size(RequiredFeatureLevels)), D3D11_SDK_VERSION,
                                   &gd.device, nullptr, &gd.context);
        if (SUCCEEDED(result)) result = CreateLowLatencySwapChain(gd, width, height, swapChainDescription);
    } else {
        result = D3D11CreateDeviceAndSwapChain(
            adapter.Get(), driverType, nullptr, 0, RequiredFeatureLevels,
            static_cast<UINT>(std::size(RequiredFeatureLevels)), D3D11_SDK_VERSION,
            &swapChainDescription, &gd.swapChain, &gd.device, nullptr, &gd.context);
    }
    if (StepFailed(ErrorCode::CreateSwapChainFailed, result)) return result;

    const D3D11_TEXTURE2D_DESC depthDescription = DepthTextureDescription(width, height);
    result = gd.device->CreateTexture2D(&depthDescription, nullptr, &gd.depthTexture);
    if (StepFailed(ErrorCode::DepthStencilTextureFailed, result)) return result;

    const D3D11_DEPTH_STENCIL_DESC enabled = DepthStateDescription(true);
    result = gd.device->CreateDepthStencilState(&enabled, &gd.DepthEnabledState);
    if (StepFailed(ErrorCode::DepthStencilStateFailed, result)) return result;
    const D3D11_DEPTH_STENCIL_DESC disabled = DepthStateDescription(false);
    result = gd.device->CreateDepthStencilState(&disabled, &gd.DepthDisabledState);
    if (StepFailed(ErrorCode::DepthStencilStateFailed, result)) return result;
    gd.context->OMSetDepthStencilState(gd.DepthEnabledState.Get(), StencilReference);

    const D3D11_DEPTH_STENCIL_VIEW_DESC viewDescription =
        DepthViewDescription(depthDescription.Format);
    result = gd.device->CreateDepthStencilView(gd.depthTexture.Get(), &viewDescription,
                                               &gd.depthStencilView);
    if (StepFailed(ErrorCode::DepthStencilViewFailed, result)) return result;

    ErrorCode viewStep = ErrorCode::RenderTargetFailed;
    result = MakeBackBufferView(viewStep);
    if (StepFailed(viewStep, result)) return result;

    const D3D11_RASTERIZER_DESC rasterizerDescription = RasterizerDescription();
    result = gd.device->CreateRasterizerState(&rasterizerDescription, &gd.rasterizerState);
    if (StepFailed(ErrorCode::RasterizerStateFailed, result)) return result;

    const D3D11_VIEWPORT viewport = WindowViewport(width, height);
    gd.context->RSSetViewports(1, &viewport);

    const D3D11_BLEND_DESC blendDescription = AlphaBlendDescription();
    result = gd.device->CreateBlendState(&blendDescription, &gd.blendState);
    if (StepFailed(ErrorCode::BlendStateFailed, result)) return result;
    gd.context->OMSetBlendState(gd.blendState.Get(), nullptr, AllSamples);

    ConsoleWrite(L"done\n");
    return 0;
}

HRESULT MakeBackBufferView(ErrorCode& failedStep)
{
    GraphicsDeviceRecord& gd = GraphicsDevice;
    failedStep = ErrorCode::SurfaceBufferFailed;
    if (!gd.swapChain || !gd.device || !gd.context) return DXGI_ERROR_INVALID_CALL;
    ComPtr<ID3D11Texture2D> backBuffer;
    HRESULT result = gd.swapChain->GetBuffer(0, __uuidof(ID3D11Texture2D), &backBuffer);
    if (FAILED(result)) return result;
    result = gd.device->CreateRenderTargetView(backBuffer.Get(), nullptr, &gd.renderTargetView);
    if (FAILED(result)) {
        failedStep = ErrorCode::RenderTargetFailed;
        return result;
    }
    // The view holds the back buffer from here; the stage's own reference goes with backBuffer.
    ID3D11RenderTargetView* const targets[] = {gd.renderTargetView.Get()};
    gd.context->OMSetRenderTargets(1, targets, gd.depthStencilView.Get());
    return S_OK;
}
