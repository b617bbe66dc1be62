// The Direct3D 11 device, its immediate context, the swap chain of the main window and the fixed
// pipeline states (depth, blending, viewport) that stay in force for the whole run. Windows-only.
#pragma once

#include "base/error_code.h"
#include "base/result_code.h"

#include <d3d11.h>
#include <dxgi.h>
#include <wrl/client.h>

struct GraphicsDeviceRecord {
    Microsoft::WRL::ComPtr<ID3D11Device> device;
    Microsoft::WRL::ComPtr<ID3D11DeviceContext> context;
    Microsoft::WRL::ComPtr<IDXGISwapChain> swapChain;
    Microsoft::WRL::ComPtr<ID3D11RenderTargetView> renderTargetView;
    Microsoft::WRL::ComPtr<ID3D11DepthStencilView> depthStencilView;
    // Depth test on for the 3D scene, off for the screen-space layer drawn over it.
    Microsoft::WRL::ComPtr<ID3D11DepthStencilState> DepthEnabledState;
    Microsoft::WRL::ComPtr<ID3D11DepthStencilState> DepthDisabledState;
    // Created for completeness but never bound: it equals the device's default configuration.
    Microsoft::WRL::ComPtr<ID3D11RasterizerState> rasterizerState;
    Microsoft::WRL::ComPtr<ID3D11BlendState> blendState;
    Microsoft::WRL::ComPtr<ID3D11Texture2D> depthTexture;
};

extern GraphicsDeviceRecord GraphicsDevice;

// The stencil reference a depth-stencil state is bound with, wherever depth testing is switched.
constexpr UINT StencilReference = 1;

// Creates the device, swap chain, depth buffer, states and views for the main window from the
// display settings and binds the ones that never change. 0, or the failing call's result code
// after its failure has been reported.
ResultCode InitializeD3D11();

// The render-target view of the swap chain's back buffer 0, made into GraphicsDevice and bound with
// the depth-stencil view: at start-up, and again whenever the buffers were made anew (a return to
// full screen). The back buffer itself is reached only through the view. S_OK, or the failing
// call's result with failedStep naming it (SurfaceBufferFailed for GetBuffer, RenderTargetFailed
// for the view); nothing is bound then, and nothing is reported.
HRESULT MakeBackBufferView(ErrorCode& failedStep);

// The descriptions InitializeD3D11 uses, shared with the off-screen tests so that they draw with
// the program's own states.
DXGI_SWAP_CHAIN_DESC SwapChainDescription(HWND window, UINT width, UINT height, bool vsync,
                                          UINT refreshNumerator, UINT refreshDenominator,
                                          bool tripleBuffering, bool fullscreen);
D3D11_TEXTURE2D_DESC DepthTextureDescription(UINT width, UINT height);
D3D11_DEPTH_STENCIL_DESC DepthStateDescription(bool depthTest);
D3D11_DEPTH_STENCIL_VIEW_DESC DepthViewDescription(DXGI_FORMAT format);
D3D11_RASTERIZER_DESC RasterizerDescription();
D3D11_VIEWPORT WindowViewport(UINT width, UINT height);
D3D11_BLEND_DESC AlphaBlendDescription();
