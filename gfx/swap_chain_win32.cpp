// The swap chain while the frames run (see swap_chain_win32.h). Windows-only.
#include "gfx/swap_chain_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "base/main_window_handle_win32.h"
#include "base/settings.h"
#include "gfx/display_info.h"
#include "gfx/graphics_device_win32.h"

#include <d3d11.h>
#include <dxgi1_5.h>
#include <wrl/client.h>

namespace {

HRESULT PresentProgramSwapChain(UINT syncInterval, UINT flags)
{
    IDXGISwapChain* const swapChain = GraphicsDevice.swapChain.Get();
    return swapChain ? swapChain->Present(syncInterval, flags) : S_OK;
}

HRESULT GetProgramFullscreenState(BOOL& fullscreen)
{
    IDXGISwapChain* const swapChain = GraphicsDevice.swapChain.Get();
    return swapChain ? swapChain->GetFullscreenState(&fullscreen, nullptr) : DXGI_ERROR_INVALID_CALL;
}

HRESULT ResizeProgramTarget(const DXGI_MODE_DESC& mode)
{
    IDXGISwapChain* const swapChain = GraphicsDevice.swapChain.Get();
    return swapChain ? swapChain->ResizeTarget(&mode) : DXGI_ERROR_INVALID_CALL;
}

HRESULT SetProgramFullscreenState(BOOL fullscreen)
{
    IDXGISwapChain* const swapChain = GraphicsDevice.swapChain.Get();
    return swapChain ? swapChain->SetFullscreenState(fullscreen, nullptr) : DXGI_ERROR_INVALID_CALL;
}

HRESULT DescribeProgramSwapChain(DXGI_SWAP_CHAIN_DESC& description)
{
    IDXGISwapChain* const swapChain = GraphicsDevice.swapChain.Get();
    return swapChain ? swapChain->GetDesc(&description) : DXGI_ERROR_INVALID_CALL;
}

void ReleaseProgramBackBufferView()
{
    GraphicsDeviceRecord& gd = GraphicsDevice;
    // A view bound to the context is a reference to the back buffer as well.
    if (gd.context) gd.context->OMSetRenderTargets(0, nullptr, nullptr);
    gd.renderTargetView.Reset();
}

HRESULT ResizeProgramBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags)
{
    IDXGISwapChain* const swapChain = GraphicsDevice.swapChain.Get();
    return swapChain ? swapChain->ResizeBuffers(count, width, height, format, flags) : DXGI_ERROR_INVALID_CALL;
}

HRESULT CreateProgramBackBufferView()
{
    GraphicsDeviceRecord& gd = GraphicsDevice;
    if (!gd.swapChain || !gd.device || !gd.context) return DXGI_ERROR_INVALID_CALL;
    Microsoft::WRL::ComPtr<ID3D11Texture2D> backBuffer;
    HRESULT result = gd.swapChain->GetBuffer(0, __uuidof(ID3D11Texture2D), &backBuffer);
    if (FAILED(result)) return result;
    result = gd.device->CreateRenderTargetView(backBuffer.Get(), nullptr, &gd.renderTargetView);
    if (FAILED(result)) return result;
    ID3D11RenderTargetView* const targets[] = {gd.renderTargetView.Get()};
    gd.context->OMSetRenderTargets(1, targets, gd.depthStencilView.Get());
    return S_OK;
}

int64_t ReadTickCount()
{
    return static_cast<int64_t>(GetTickCount64());
}

// The buffers made again after a transition to full screen. DXGI sizes the front buffer for the new
// display mode and leaves the back buffers to the program (only ResizeBuffers changes them); in
// full screen it flips rather than copies only while front and back buffers agree. The back
// buffers keep their own count, size, format and flags: the mode was chosen at their size, so the
// depth buffer and the viewport still fit.
void RemakeBuffers(const FullscreenReturnCalls& calls)
{
    DXGI_SWAP_CHAIN_DESC own{};
    if (FAILED(calls.describeSwapChain(own))) return;
    // ResizeBuffers refuses while anything of the program still refers to a back buffer.
    calls.releaseBackBufferView();
    // A refusal leaves the buffers as they were, in use as before; either way the frame needs its view.
    calls.resizeBuffers(own.BufferCount, own.BufferDesc.Width, own.BufferDesc.Height, own.BufferDesc.Format,
                        own.Flags);
    calls.createBackBufferView();
}

ReturnStep ReturnToFullscreen(const FullscreenReturnCalls& calls)
{
    BOOL fullscreen = FALSE;
    if (FAILED(calls.getFullscreenState(fullscreen))) return ReturnStep::Refused;
    if (fullscreen) return ReturnStep::Done;
    // The mode first, then the state: DXGI then changes the display mode once, into the mode
    // asked for. The other way round it enters full screen in a mode of its own picking and
    // changes it again for ResizeTarget: two mode changes, a flicker and an extra WM_SIZE.
    // The device stage's choice is the mode: its size and, with VSync, the display's refresh rate.
    const DXGI_SWAP_CHAIN_DESC chosen = SwapChainDescription(
        MainWindow, static_cast<UINT>(Settings.WindowWidth), static_cast<UINT>(Settings.WindowHeight), Settings.VSync,
        DisplayInfo.refreshNumerator, DisplayInfo.refreshDenominator, Settings.TripleBuffering, true);
    ReturnStep step = ReadModeChangeResult(calls.resizeTarget(chosen.BufferDesc));
    if (step != ReturnStep::Done) return step;
    step = ReadModeChangeResult(calls.setFullscreenState(TRUE));
    if (step != ReturnStep::Done) return step;
    RemakeBuffers(calls);
    return ReturnStep::Done;
}

}  // namespace

PresentFunction PresentSwapChain = PresentProgramSwapChain;

FullscreenReturnCalls FullscreenReturnSwapChain = {GetProgramFullscreenState, ResizeProgramTarget, SetProgramFullscreenState,
                                                   DescribeProgramSwapChain, ReleaseProgramBackBufferView, ResizeProgramBuffers,
                                                   CreateProgramBackBufferView, ReadTickCount};

FullscreenReturnRecord FullscreenReturn;

PresentResult PresentFrame(bool vsync)
{
    PresentResult presented;
    // A flip-model window with VSync off tears rather than wait for the compositor's refresh, where
    // the system allows it; never in exclusive full screen, where DXGI refuses the flag.
    const bool tear = !vsync && GraphicsDevice.presentAllowsTearing && !Settings.Fullscreen;
    presented.result = PresentSwapChain(vsync ? 1 : 0, tear ? DXGI_PRESENT_ALLOW_TEARING : 0);
    if (presented.result == DXGI_STATUS_OCCLUDED) {
        presented.outcome = PresentOutcome::Occluded;
    } else if (presented.result == DXGI_ERROR_DEVICE_REMOVED || presented.result == DXGI_ERROR_DEVICE_RESET) {
        presented.outcome = PresentOutcome::DeviceLost;
    }
    return presented;
}

bool SwapChainVisibleAgain()
{
    return PresentSwapChain(0, DXGI_PRESENT_TEST) != DXGI_STATUS_OCCLUDED;
}

void RequestFullscreenReturn()
{
    if (Settings.Fullscreen) RequestReturn(FullscreenReturn, FullscreenReturnSwapChain.readMilliseconds());
}

bool FullscreenReturnPending()
{
    return FullscreenReturn.pending;
}

void TryFullscreenReturn()
{
    if (!FullscreenReturn.pending) return;
    const FullscreenReturnCalls& calls = FullscreenReturnSwapChain;
    const ReturnStep outcome = ReturnToFullscreen(calls);
    NoteReturnAttempt(FullscreenReturn, outcome, calls.readMilliseconds());
}

void ReportLostDevice(ResultCode presentResult)
{
    // The device's own reason tells a hang, a driver update, a reset or an unplugged adapter
    // apart; Present's result stands in when the device gives none.
    const HRESULT reason = GraphicsDevice.device ? GraphicsDevice.device->GetDeviceRemovedReason() : S_OK;
    const ResultCode code = FAILED(reason) ? reason : presentResult;
    // The frame-rate line is rewritten in place without a line end: the report starts its own.
    ConsoleWrite(L"\nPresenting frame... ");
    // The start-up report, kept apart from LastResult: that holds the start-up's last stage.
    ResultCode reported = 0;
    CheckResult(reported, ErrorCode::DeviceLost, code);
}
