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

bool ReadProgramWindow(WindowRectangle& rectangle)
{
    RECT rect{};
    if (!GetWindowRect(MainWindow, &rect)) return false;
    rectangle = {rect.left, rect.top, rect.right, rect.bottom};
    return true;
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

void PlaceProgramWindow(const WindowRectangle& rectangle)
{
    SetWindowPos(MainWindow, nullptr, rectangle.left, rectangle.top, rectangle.right - rectangle.left,
                 rectangle.bottom - rectangle.top, SWP_NOZORDER | SWP_NOACTIVATE);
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

int64_t ReadTickCount()
{
    return static_cast<int64_t>(GetTickCount64());
}

// A step of the return that failed after the chain went full screen: what the report would name.
struct StepFailure {
    ErrorCode code = ErrorCode::SurfaceBufferFailed;
    HRESULT result = S_OK;
};

bool DeviceLostResult(HRESULT result)
{
    return result == DXGI_ERROR_DEVICE_REMOVED || result == DXGI_ERROR_DEVICE_RESET ||
           result == DeviceRemovedByDriver;
}

// A failed Present that is neither a covered window nor a lost device, said once a run.
bool PresentFailureReported = false;

// The mode first, then the state: DXGI then changes the display mode once, into the mode asked
// for. The other way round it enters full screen in a mode of its own picking and changes it again
// for ResizeTarget: two mode changes, a flicker and an extra WM_SIZE. The price of this order is a
// window ResizeTarget has sized for the mode while it is still windowed: when the state is then
// refused, the window goes back where it was, or a titled window would stay at the screen's size.
ReturnStep EnterFullscreen(const FullscreenReturnCalls& calls, FullscreenReturnRecord& record)
{
    // The device stage's choice is the mode: its size and, with VSync, the display's refresh rate.
    const DXGI_SWAP_CHAIN_DESC chosen = SwapChainDescription(
        MainWindow, static_cast<UINT>(Settings.WindowWidth), static_cast<UINT>(Settings.WindowHeight), Settings.VSync,
        DisplayInfo.refreshNumerator, DisplayInfo.refreshDenominator, Settings.TripleBuffering, true);
    // An earlier attempt may have sized the window already: its rectangle from before that stays.
    WindowRectangle before;
    const bool known = record.windowMoved || calls.readWindow(before);
    ReturnStep step = ReadModeChangeResult(calls.resizeTarget(chosen.BufferDesc));
    if (step != ReturnStep::Done) return step;
    if (known && !record.windowMoved) {
        record.windowMoved = true;
        record.windowBefore = before;
    }
    step = ReadModeChangeResult(calls.setFullscreenState(TRUE));
    if (step == ReturnStep::Done) {
        // Full screen: the window's own rectangle is DXGI's to give back when it leaves again.
        record.windowMoved = false;
    } else if (step == ReturnStep::Refused && record.windowMoved) {
        calls.placeWindow(record.windowBefore);
        record.windowMoved = false;
    }
    return step;
}

// The buffers made again after a transition to full screen. DXGI sizes the front buffer for the new
// display mode and leaves the back buffers to the program (only ResizeBuffers changes them); in
// full screen it flips rather than copies only while front and back buffers agree. The back
// buffers keep their own count, size, format and flags (whatever flags the chain was made with):
// the mode was chosen at their size, so the depth buffer and the viewport still fit.
ReturnStep RemakeBuffers(const FullscreenReturnCalls& calls, FullscreenReturnRecord& record, StepFailure& failure)
{
    DXGI_SWAP_CHAIN_DESC own{};
    HRESULT result = calls.describeSwapChain(own);
    if (SUCCEEDED(result)) {
        // ResizeBuffers refuses while anything of the program still refers to a back buffer.
        calls.releaseBackBufferView();
        record.viewOwed = true;
        // The flags the chain was made with: ResizeBuffers may not add or drop the waitable object
        // or tearing, and some implementations (Wine's own) report fewer flags than they were given.
        result = calls.resizeBuffers(own.BufferCount, own.BufferDesc.Width, own.BufferDesc.Height,
                                     own.BufferDesc.Format, GraphicsDevice.swapChainFlags);
    }
    if (FAILED(result)) {
        failure = {ErrorCode::SurfaceBufferFailed, result};
        return ReturnStep::Failed;
    }
    record.buffersOwed = false;
    return ReturnStep::Done;
}

// A view of back buffer 0, bound: made after new buffers, and after a failure to make them on the
// buffers as they were, which are still whole, so that the frames go on.
ReturnStep RemakeView(const FullscreenReturnCalls& calls, FullscreenReturnRecord& record, StepFailure& failure)
{
    ErrorCode step = ErrorCode::RenderTargetFailed;
    const HRESULT result = calls.createBackBufferView(step);
    if (FAILED(result)) {
        failure = {step, result};
        return ReturnStep::Failed;
    }
    record.viewOwed = false;
    return ReturnStep::Done;
}

ReturnStep ReturnToFullscreen(const FullscreenReturnCalls& calls, FullscreenReturnRecord& record, StepFailure& failure)
{
    ReturnStep step = ReturnStep::Done;
    BOOL fullscreen = FALSE;
    const bool queried = SUCCEEDED(calls.getFullscreenState(fullscreen));
    record.lastAttemptActed = !queried || !fullscreen || record.buffersOwed || record.viewOwed;
    if (!queried) {
        step = ReturnStep::Refused;
    } else if (!fullscreen) {
        // Windowed again: the buffers fit the windowed state until the chain is full screen.
        record.buffersOwed = false;
        step = EnterFullscreen(calls, record);
        if (step == ReturnStep::Done) record.buffersOwed = true;
    }
    if (step == ReturnStep::Done && record.buffersOwed) {
        step = RemakeBuffers(calls, record, failure);
        if (step == ReturnStep::Done) record.buffersFullscreen = true;
    }
    // Whatever became of the rest, a back buffer without a view is a picture that never changes.
    if (record.viewOwed) {
        StepFailure viewFailure;
        if (RemakeView(calls, record, viewFailure) == ReturnStep::Failed) {
            // The buffers' failure, when there was one, is the cause worth naming.
            if (step != ReturnStep::Failed) failure = viewFailure;
            step = ReturnStep::Failed;
        }
    }
    return step;
}

// A transition DXGI made on its own, out of full screen when the window lost the foreground (or a
// return that is still to come), realised before the next Present: the ResizeBuffers page asks a
// flip-model chain to be resized for every transition, "otherwise your next call to Present
// fails". A return under way makes its own buffers. A failure is tried again before the next
// Present; a lost device shows in that Present's result.
void RealiseTransition(const FullscreenReturnCalls& calls, FullscreenReturnRecord& record, BOOL fullscreen)
{
    if (record.pending || (fullscreen != FALSE) == record.buffersFullscreen) return;
    StepFailure failure;
    if (RemakeBuffers(calls, record, failure) == ReturnStep::Done) record.buffersFullscreen = fullscreen != FALSE;
    if (record.viewOwed) RemakeView(calls, record, failure);
}

// The report of a return that cannot be finished, in the form of the start-up's reports, kept
// apart from LastResult (which holds the start-up's last stage).
void ReportFailedReturn(const StepFailure& failure)
{
    if (DeviceLostResult(failure.result)) {
        ReportLostDevice(failure.result);
        return;
    }
    // The frame-rate line is rewritten in place without a line end: the report starts its own.
    ConsoleWrite(L"\nReturning to full screen... ");
    ResultCode reported = 0;
    CheckResult(reported, failure.code, failure.result);
}

}  // namespace

PresentFunction PresentSwapChain = PresentProgramSwapChain;

FullscreenReturnCalls FullscreenReturnSwapChain = {
    GetProgramFullscreenState, ReadProgramWindow, ResizeProgramTarget, SetProgramFullscreenState,
    PlaceProgramWindow, DescribeProgramSwapChain, ReleaseProgramBackBufferView, ResizeProgramBuffers,
    MakeBackBufferView, ReadTickCount};

FullscreenReturnRecord FullscreenReturn;

PresentResult PresentFrame(bool vsync)
{
    const FullscreenReturnCalls& calls = FullscreenReturnSwapChain;
    // What the chain is in, asked only where it matters: with Fullscreen (DXGI may have taken the
    // chain out of full screen) and where the chain may tear.
    BOOL fullscreen = FALSE;
    const bool asked = (Settings.Fullscreen || GraphicsDevice.presentAllowsTearing) &&
                       SUCCEEDED(calls.getFullscreenState(fullscreen));
    if (asked && Settings.Fullscreen) RealiseTransition(calls, FullscreenReturn, fullscreen);
    // A flip-model window with VSync off tears rather than wait for the compositor's refresh, where
    // the chain was made for it; only with a sync interval of 0 and never in exclusive full screen,
    // where DXGI refuses the flag. The chain's own state decides, not the setting: DXGI may have
    // taken it out of full screen, and a return may not have come yet.
    const UINT syncInterval = vsync ? 1 : 0;
    const bool tear = syncInterval == 0 && GraphicsDevice.presentAllowsTearing && asked && !fullscreen;
    PresentResult presented;
    presented.result = PresentSwapChain(syncInterval, tear ? DXGI_PRESENT_ALLOW_TEARING : 0);
    if (presented.result == DXGI_STATUS_OCCLUDED) {
        presented.outcome = PresentOutcome::Occluded;
    } else if (DeviceLostResult(presented.result)) {
        presented.outcome = PresentOutcome::DeviceLost;
    } else if (FAILED(presented.result)) {
        presented.outcome = PresentOutcome::Failed;
        // Nothing was presented. Said once, where Debug=1 shows the start-up's failures; the frames
        // go on, as after any failure inside the loop.
        if (!PresentFailureReported) {
            PresentFailureReported = true;
            // The frame-rate line is rewritten in place without a line end: the report starts its own.
            ConsoleWrite(L"\nPresenting frame... ");
            ConsoleWriteError(presented.result);
        }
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

bool FullscreenReturnActed()
{
    return FullscreenReturn.lastAttemptActed;
}

bool TryFullscreenReturn()
{
    FullscreenReturnRecord& record = FullscreenReturn;
    if (!record.pending) return true;
    const FullscreenReturnCalls& calls = FullscreenReturnSwapChain;
    StepFailure failure;
    const ReturnStep outcome = ReturnToFullscreen(calls, record, failure);
    // A lost device is not tried again: nothing of it comes back.
    if (outcome == ReturnStep::Failed && DeviceLostResult(failure.result)) {
        record.pending = false;
        ReportFailedReturn(failure);
        return false;
    }
    const bool failedForGood = NoteReturnAttempt(record, outcome, calls.readMilliseconds());
    // A transition that stayed under way until the return was given up leaves a sized window.
    if (!record.pending && record.windowMoved) {
        calls.placeWindow(record.windowBefore);
        record.windowMoved = false;
    }
    if (failedForGood) {
        ReportFailedReturn(failure);
        return false;
    }
    return true;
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
