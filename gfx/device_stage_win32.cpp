// The device stage of start-up (InitializeD3D11, declared with the device record in
// graphics_device_win32.h): the device, with the Direct3D debug layer when Debug asks for it, the
// swap chain down its ladder of fallbacks, the depth buffer, states and views, and with Fullscreen
// the entry into full screen by the same path as every later return (swap_chain_win32.h). Apart
// from the record's file because it joins the record with the swap chain's running path, which
// itself reads the record. Windows-only.
#include "base/debug_console.h"
#include "base/error_report.h"
#include "base/main_window_handle_win32.h"
#include "base/settings.h"
#include "gfx/display_info.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/hardware_enumeration_win32.h"
#include "gfx/swap_chain_win32.h"
#include "gfx/windows_rules_win32.h"

#include <d3d11sdklayers.h>
#include <dxgi1_3.h>
#include <dxgi1_5.h>

#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

using Microsoft::WRL::ComPtr;

PFN_D3D11_CREATE_DEVICE CreateD3D11Device = D3D11CreateDevice;
PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN CreateD3D11DeviceAndSwapChain = D3D11CreateDeviceAndSwapChain;

namespace {

// No fallback: a machine without a feature-level 11.0 hardware device cannot run the program.
constexpr D3D_FEATURE_LEVEL RequiredFeatureLevels[] = {D3D_FEATURE_LEVEL_11_0};
constexpr UINT AllSamples = 0xFFFFFFFF;

// Makes the device (through `create`, given the creation flags): with Debug on, first with the
// Direct3D debug layer. Where the SDK layers are not installed (Windows' optional feature
// "Graphics Tools"), the device is made without it, and the console says so on the stage's line.
template <typename Create>
HRESULT CreateWithDebugLayer(GraphicsDeviceRecord& gd, Create create)
{
    if (Settings.Debug) {
        const HRESULT result = create(D3D11_CREATE_DEVICE_DEBUG);
        if (result != DXGI_ERROR_SDK_COMPONENT_MISSING) {
            gd.debugLayer = SUCCEEDED(result);
            return result;
        }
        ConsoleWrite(L"(the Direct3D debug layer is not installed: going on without it) ");
    }
    gd.debugLayer = false;
    return create(0);
}

// The debug layer's messages go to the debug console (DrainDebugLayerMessages); the queue keeps
// what the layer says until then.
void OpenDebugLayerQueue(GraphicsDeviceRecord& gd)
{
    if (!gd.debugLayer) return;
    gd.device.As(&gd.infoQueue);
}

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

// The chain kept in the device record as what it was made as; through the Windows rules layer when
// a developer asks for it (windows_rules_win32.h).
HRESULT KeepSwapChain(GraphicsDeviceRecord& gd, ComPtr<IDXGISwapChain> chain, const SwapChainCreation& creation)
{
    if (WindowsRulesAsked()) {
        ComPtr<IDXGISwapChain> wrapped;
        const HRESULT result = WrapInWindowsRules(chain.Get(), gd.device.Get(), creation, &wrapped);
        if (FAILED(result)) return result;
        chain = wrapped;
        // Said where a developer who asked for it looks, and where the tests look for it.
        if (!gd.windowsRulesLayer) {
            std::fputs("Windows rules layer: in force\n", stderr);
            std::fflush(stderr);
        }
        gd.windowsRulesLayer = true;
    }
    gd.swapChain = std::move(chain);
    gd.swapChainModel = creation.flipModel ? SwapChainModel::Flip : SwapChainModel::Blt;
    gd.swapChainFlags = creation.flags;
    return S_OK;
}

// A chain given up before anything used it. DXGI destroys a flip-model chain only once the context
// lets go of it, and a window can have one at a time: cleared and flushed before the next is made
// (ID3D11DeviceContext::Flush, deferred destruction).
void DropSwapChain(GraphicsDeviceRecord& gd)
{
    gd.swapChain.Reset();
    gd.swapChainModel = SwapChainModel::Blt;
    gd.swapChainFlags = 0;
    gd.windowsRulesLayer = false;
    gd.context->ClearState();
    gd.context->Flush();
}

HRESULT CreateFlipSwapChain(GraphicsDeviceRecord& gd, IDXGIFactory2* factory2, const DXGI_SWAP_CHAIN_DESC1& flip)
{
    // Made windowed, whatever Fullscreen says: the device stage then enters full screen as any later
    // return does (IDXGIFactory::CreateSwapChain advises against making a chain full screen).
    const DXGI_SWAP_CHAIN_FULLSCREEN_DESC windowed = FlipFullscreenDescription(
        Settings.VSync, DisplayInfo.refreshNumerator, DisplayInfo.refreshDenominator, false);
    ComPtr<IDXGISwapChain1> chain;
    const HRESULT result =
        factory2->CreateSwapChainForHwnd(gd.device.Get(), MainWindow, &flip, &windowed, nullptr, &chain);
    if (FAILED(result)) return result;
    return KeepSwapChain(gd, chain, {true, flip.Flags});
}

// The flip-model chain for LowLatency, on a device made without one. Each rung of the ladder is a
// chain wholly what it claims, tried in order until one is made:
// 1. the flip model with the frame-latency waitable object and a queue of one frame (and tearing,
//    with VSync off where the system allows it), kept only if its object can be had;
// 2. the plain flip model: no waitable object, no tearing (the loop's gate is then an event query);
// 3. the blt-model chain of LowLatency=0 (a system without the flip model).
// A rung refused for any reason falls to the next. The result is the first rung's when every rung
// was refused: that is the chain asked for, and its refusal the one worth naming.
HRESULT CreateLowLatencySwapChain(GraphicsDeviceRecord& gd, UINT width, UINT height, DXGI_SWAP_CHAIN_DESC blt)
{
    ComPtr<IDXGIFactory1> factory = DeviceFactory(gd.device.Get());
    if (!factory) return DXGI_ERROR_INVALID_CALL;
    ComPtr<IDXGIFactory2> factory2;
    HRESULT first = S_OK;
    if (SUCCEEDED(factory.As(&factory2))) {
        const bool tearing = !Settings.VSync && SystemAllowsTearing(factory.Get());
        first = CreateFlipSwapChain(gd, factory2.Get(),
                                    FlipSwapChainDescription(width, height, Settings.TripleBuffering, true, tearing));
        if (SUCCEEDED(first)) {
            // The DXGI 1.3 way to bound the queue: the chain itself holds the loop until the
            // previous frame has gone to the screen, one frame at most. A chain whose object cannot
            // be had (Wine's own DXGI refuses IDXGISwapChain2) would carry the flag for nothing.
            ComPtr<IDXGISwapChain2> chain2;
            if (SUCCEEDED(gd.swapChain.As(&chain2)) && SUCCEEDED(chain2->SetMaximumFrameLatency(1)))
                gd.frameLatencyWaitable = chain2->GetFrameLatencyWaitableObject();
            if (gd.frameLatencyWaitable != nullptr) {
                gd.presentAllowsTearing = tearing;
                return first;
            }
            DropSwapChain(gd);
        }
        const HRESULT plain = CreateFlipSwapChain(
            gd, factory2.Get(), FlipSwapChainDescription(width, height, Settings.TripleBuffering, false, false));
        if (SUCCEEDED(plain)) return plain;
        if (SUCCEEDED(first)) first = plain;
    }
    ComPtr<IDXGISwapChain> chain;
    const HRESULT result = factory->CreateSwapChain(gd.device.Get(), &blt, &chain);
    if (SUCCEEDED(result)) return KeepSwapChain(gd, chain, {false, blt.Flags});
    return FAILED(first) ? first : result;
}
// The program has a full screen of its own (Fullscreen, and the return on activation): DXGI's own
// Alt+Enter would take a windowed chain into exclusive full screen behind its back, stretch its
// picture over the screen and leave the frames presenting with flags full screen refuses.
void MakeWindowAssociation(const GraphicsDeviceRecord& gd)
{
    ComPtr<IDXGIFactory1> factory = DeviceFactory(gd.device.Get());
    if (factory) factory->MakeWindowAssociation(MainWindow, DXGI_MWA_NO_ALT_ENTER);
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
        DisplayInfo.refreshDenominator, Settings.TripleBuffering, false);
    // The device takes its own reference to the adapter.
    const ComPtr<IDXGIAdapter> adapter = std::move(EnumeratedAdapter);
    const D3D_DRIVER_TYPE driverType = adapter ? D3D_DRIVER_TYPE_UNKNOWN : D3D_DRIVER_TYPE_HARDWARE;
    HRESULT result = S_OK;
    if (Settings.LowLatency) {
        result = CreateWithDebugLayer(gd, [&](UINT flags) {
            return CreateD3D11Device(adapter.Get(), driverType, nullptr, flags, RequiredFeatureLevels,
                                     static_cast<UINT>(std::size(RequiredFeatureLevels)), D3D11_SDK_VERSION,
                                     &gd.device, nullptr, &gd.context);
        });
        if (SUCCEEDED(result)) result = CreateLowLatencySwapChain(gd, width, height, swapChainDescription);
    } else {
        ComPtr<IDXGISwapChain> chain;
        result = CreateWithDebugLayer(gd, [&](UINT flags) {
            return CreateD3D11DeviceAndSwapChain(adapter.Get(), driverType, nullptr, flags, RequiredFeatureLevels,
                                                 static_cast<UINT>(std::size(RequiredFeatureLevels)),
                                                 D3D11_SDK_VERSION, &swapChainDescription, &chain, &gd.device,
                                                 nullptr, &gd.context);
        });
        if (SUCCEEDED(result)) result = KeepSwapChain(gd, chain, {false, swapChainDescription.Flags});
    }
    if (StepFailed(ErrorCode::CreateSwapChainFailed, result)) return result;
    OpenDebugLayerQueue(gd);
    MakeWindowAssociation(gd);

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

    // Full screen is entered once everything is made, by the path of every later return: the mode,
    // the state, then the buffers made again for it (IDXGISwapChain::ResizeBuffers: a flip-model
    // chain must be resized to realise each transition). A transition under way is tried again by
    // the frames, as after an activation; a device lost meanwhile has been reported.
    if (Settings.Fullscreen) {
        RequestFullscreenReturn();
        if (!TryFullscreenReturn()) return DXGI_ERROR_DEVICE_REMOVED;
    }
    DrainDebugLayerMessages();
    ConsoleWrite(L"done\n");
    return 0;
}

void DrainDebugLayerMessages()
{
    ID3D11InfoQueue* const queue = GraphicsDevice.infoQueue.Get();
    if (queue == nullptr) return;
    const UINT64 stored = queue->GetNumStoredMessages();
    std::vector<char> buffer;
    for (UINT64 i = 0; i < stored; ++i) {
        SIZE_T size = 0;
        if (FAILED(queue->GetMessage(i, nullptr, &size)) || size < sizeof(D3D11_MESSAGE)) continue;
        buffer.resize(size);
        auto* message = reinterpret_cast<D3D11_MESSAGE*>(buffer.data());
        if (FAILED(queue->GetMessage(i, message, &size))) continue;
        // Information about objects made and destroyed would drown what matters.
        if (message->Severity == D3D11_MESSAGE_SEVERITY_INFO || message->Severity == D3D11_MESSAGE_SEVERITY_MESSAGE)
            continue;
        const wchar_t* severity = message->Severity == D3D11_MESSAGE_SEVERITY_CORRUPTION ? L"CORRUPTION"
                                  : message->Severity == D3D11_MESSAGE_SEVERITY_ERROR    ? L"ERROR"
                                                                                         : L"WARNING";
        wchar_t line[1024];
        // The frame-rate line is rewritten in place without a line end: each message starts its own.
        std::swprintf(line, std::size(line), L"\nD3D11 %ls: %.*hs [%d]\n", severity,
                      static_cast<int>(message->DescriptionByteLength), message->pDescription,
                      static_cast<int>(message->ID));
        ConsoleWrite(line);
    }
    queue->ClearStoredMessages();
}
