// The device record and the descriptions of what the device stage makes (device_stage_win32.cpp
// makes them), and the view of the back buffer. Windows-only.
#include "gfx/graphics_device_win32.h"

using Microsoft::WRL::ComPtr;

GraphicsDeviceRecord GraphicsDevice;

namespace {

constexpr DXGI_FORMAT BackBufferFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
constexpr DXGI_FORMAT DepthFormat = DXGI_FORMAT_D32_FLOAT;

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

DXGI_SWAP_CHAIN_DESC1 FlipSwapChainDescription(UINT width, UINT height, bool tripleBuffering, bool waitable,
                                               bool tearing)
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
    description.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    if (waitable) description.Flags |= DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;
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

std::string DescribeSwapChain(const GraphicsDeviceRecord& gd)
{
    std::string text = "Swap chain: ";
    if (gd.swapChainModel == SwapChainModel::Flip) {
        text += "flip model, ";
        text += gd.frameLatencyWaitable != nullptr ? "frame-latency waitable, " : "no frame-latency waitable, ";
        text += gd.presentAllowsTearing ? "tearing allowed" : "no tearing";
    } else {
        text += "blt model, no tearing";
    }
    if (gd.windowsRulesLayer) text += ", Windows rules layer";
    if (gd.debugLayer) text += ", debug layer";
    return text + "\n";
}
