// The swap chain while the frames run (see swap_chain_win32.h). Windows-only.
#include "gfx/swap_chain_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "base/main_window_handle_win32.h"
#include "base/settings.h"
#include "gfx/display_info.h"
#include "gfx/graphics_device_win32.h"

#include <dxgi.h>

namespace {

HRESULT PresentProgramSwapChain(UINT syncInterval, UINT flags)
{
    IDXGISwapChain* const swapChain = GraphicsDevice.swapChain.Get();
    return swapChain ? swapChain->Present(syncInterval, flags) : S_OK;
}

}  // namespace

PresentFunction PresentSwapChain = PresentProgramSwapChain;

PresentResult PresentFrame(bool vsync)
{
    PresentResult presented;
    presented.result = PresentSwapChain(vsync ? 1 : 0, 0);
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

void RestoreFullscreenState()
{
    IDXGISwapChain* const swapChain = GraphicsDevice.swapChain.Get();
    if (!Settings.Fullscreen || swapChain == nullptr) return;
    BOOL fullscreen = FALSE;
    if (FAILED(swapChain->GetFullscreenState(&fullscreen, nullptr)) || fullscreen) return;
    if (FAILED(swapChain->SetFullscreenState(TRUE, nullptr))) return;
    // Left to itself DXGI picks a mode for the back buffers; the device stage's own choice
    // (its size and, with VSync, the display's refresh rate) is the one the program asked for.
    const DXGI_SWAP_CHAIN_DESC chosen = SwapChainDescription(
        MainWindow, static_cast<UINT>(Settings.WindowWidth), static_cast<UINT>(Settings.WindowHeight), Settings.VSync,
        DisplayInfo.refreshNumerator, DisplayInfo.refreshDenominator, Settings.TripleBuffering, true);
    swapChain->ResizeTarget(&chosen.BufferDesc);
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
