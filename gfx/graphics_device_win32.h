// The Direct3D 11 device, its immediate context, the swap chain of the main window and the fixed
// pipeline states (depth, blending, viewport) that stay in force for the whole run. Windows-only.
#pragma once

#include "base/error_code.h"
#include "base/result_code.h"

#include <d3d11.h>
#include <d3d11sdklayers.h>
#include <dxgi1_2.h>
#include <wrl/client.h>

#include <string>

// The two ways a swap chain presents. The blt model (DXGI_SWAP_EFFECT_DISCARD, DXGI 1.0) copies each
// frame to the window and lets the driver queue frames at will. The flip model
// (DXGI_SWAP_EFFECT_FLIP_DISCARD, made through IDXGIFactory2) hands the back buffer to the screen,
// and where the system has it, tells through a waitable object when the next frame may start.
enum class SwapChainModel {
    Blt,
    Flip,
};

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
    // What is in force, as the chain was made: how it hands frames to the screen (SwapChainModel),
    // its DXGI_SWAP_CHAIN_FLAG_* flags (ResizeBuffers must be given them again), and with the flip
    // model what it offers the frame loop: the frame-latency waitable object (null where the chain
    // has none) and whether Present may let a frame tear rather than wait for the refresh (the
    // chain has the tearing flag; Present still asks for it only where DXGI allows it).
    SwapChainModel swapChainModel = SwapChainModel::Blt;
    UINT swapChainFlags = 0;
    HANDLE frameLatencyWaitable = nullptr;
    bool presentAllowsTearing = false;
    // The chain is wrapped in the Windows rules layer (windows_rules_win32.h).
    bool windowsRulesLayer = false;
    // The device was made with the Direct3D debug layer (Debug=1 where the SDK layers are
    // installed), and the queue its messages are read from.
    bool debugLayer = false;
    Microsoft::WRL::ComPtr<ID3D11InfoQueue> infoQueue;
};

extern GraphicsDeviceRecord GraphicsDevice;

// The stencil reference a depth-stencil state is bound with, wherever depth testing is switched.
constexpr UINT StencilReference = 1;

// Creates the device, swap chain, depth buffer, states and views for the main window from the
// display settings and binds the ones that never change; with Fullscreen, then enters full screen.
// 0, or the failing call's result code after its failure has been reported. Defined in
// device_stage_win32.cpp.
ResultCode InitializeD3D11();

// The device stage's calls that make the device, D3D11CreateDevice and
// D3D11CreateDeviceAndSwapChain. Tests replace them to script what the platform will not give on
// demand (a machine without the debug layer).
extern PFN_D3D11_CREATE_DEVICE CreateD3D11Device;
extern PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN CreateD3D11DeviceAndSwapChain;

// One line for the frame log's summary: the swap chain in force, as the device stage made it (the
// model, whether it has the frame-latency waitable, whether Present may let a frame tear), and the
// Windows rules layer or the debug layer where either is on.
std::string DescribeSwapChain(const GraphicsDeviceRecord& gd);

// Writes what the debug layer has said since the last call to the debug console, one line per
// warning, error or corruption, and empties its queue. Nothing without the debug layer.
void DrainDebugLayerMessages();

// The render-target view of the swap chain's back buffer 0, made into GraphicsDevice and bound with
// the depth-stencil view: at start-up, and again whenever the buffers were made anew (a return to
// full screen). The back buffer itself is reached only through the view. S_OK, or the failing
// call's result with failedStep naming it (SurfaceBufferFailed for GetBuffer, RenderTargetFailed
// for the view); nothing is bound then, and nothing is reported.
HRESULT MakeBackBufferView(ErrorCode& failedStep);

// With LowLatency the device stage asks for a flip-model swap chain with a frame-latency waitable
// object and a queue of one frame; without it, or where the system refuses the flip model, it makes
// the blt-model chain of DXGI 1.0.
//
// The descriptions InitializeD3D11 uses, shared with the off-screen tests so that they draw with
// the program's own states.
DXGI_SWAP_CHAIN_DESC SwapChainDescription(HWND window, UINT width, UINT height, bool vsync,
                                          UINT refreshNumerator, UINT refreshDenominator,
                                          bool tripleBuffering, bool fullscreen);
// The flip-model chain of the same settings: two back buffers (three with triple buffering), the
// waitable object asked for when waitable is true, tearing allowed when tearing is true (VSync off,
// supported).
DXGI_SWAP_CHAIN_DESC1 FlipSwapChainDescription(UINT width, UINT height, bool tripleBuffering, bool waitable,
                                               bool tearing);
DXGI_SWAP_CHAIN_FULLSCREEN_DESC FlipFullscreenDescription(bool vsync, UINT refreshNumerator, UINT refreshDenominator,
                                                          bool fullscreen);
D3D11_TEXTURE2D_DESC DepthTextureDescription(UINT width, UINT height);
D3D11_DEPTH_STENCIL_DESC DepthStateDescription(bool depthTest);
D3D11_DEPTH_STENCIL_VIEW_DESC DepthViewDescription(DXGI_FORMAT format);
D3D11_RASTERIZER_DESC RasterizerDescription();
D3D11_VIEWPORT WindowViewport(UINT width, UINT height);
D3D11_BLEND_DESC AlphaBlendDescription();
