// The swap chain while the frames run: presenting a frame and what its result tells the loop,
// the check whether a covered window can be seen again, full screen put back after the system
// took it away, and the report of a lost device. Windows-only. The swap chain itself is made by
// InitializeD3D11 and released by CleanD3D11.
#pragma once

#include "base/error_code.h"
#include "base/result_code.h"
#include "gfx/fullscreen_return.h"

#include <windows.h>

#include <dxgi.h>

#include <cstdint>

// IDXGISwapChain::Present on the program's swap chain. Tests replace it to script the results
// the platform will not give on demand (a covered window, a lost device).
using PresentFunction = HRESULT (*)(UINT syncInterval, UINT flags);
extern PresentFunction PresentSwapChain;

// D3DDDIERR_DEVICEREMOVED, which Present can return when the video card was removed or its driver
// updated (IDXGISwapChain::Present, return value); the header that names it is the driver kit's.
constexpr HRESULT DeviceRemovedByDriver = static_cast<HRESULT>(0x88760870);

enum class PresentOutcome {
    Shown,     // success (DXGI_STATUS_* included, but for the one below)
    Occluded,  // DXGI_STATUS_OCCLUDED: nothing of the window can be seen (covered, locked screen);
               // a blt-model chain's answer only: the flip model never gives it
    // DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_RESET or D3DDDIERR_DEVICEREMOVED
    DeviceLost,
    // Any other failure: nothing was presented (so no frame went out of the chain's queue, and its
    // frame-latency waitable object was not released for it). The first in a run is written to the
    // debug console ("Presenting frame... ERROR: code"); the loop goes on.
    Failed,
};

struct PresentResult {
    PresentOutcome outcome = PresentOutcome::Shown;
    HRESULT result = S_OK;  // what Present returned
};

// Presents the frame: sync interval 1 with VSync, 0 without; flags 0, or DXGI_PRESENT_ALLOW_TEARING where the
// flip-model chain was made to tear (VSync off, the system allows it) and GetFullscreenState says it
// is not in exclusive full screen. With Fullscreen, a transition DXGI made on its own since the last
// frame (out of full screen) is first realised with ResizeBuffers and a new view of the back buffer.
PresentResult PresentFrame(bool vsync);

// Asks Present, without presenting anything (DXGI_PRESENT_TEST), whether the window can be seen
// again after a Present found it covered.
bool SwapChainVisibleAgain();

// The swap-chain calls of a return to full screen, on the program's swap chain, device and window.
// Tests replace them to script what the platform will not give on demand (a transition under way,
// a refusal, a failure of any step) and to see the calls and their arguments.
struct FullscreenReturnCalls {
    using GetStateCall = HRESULT (*)(BOOL& fullscreen);
    using ReadWindowCall = bool (*)(WindowRectangle& rectangle);
    using ResizeTargetCall = HRESULT (*)(const DXGI_MODE_DESC& mode);
    using SetStateCall = HRESULT (*)(BOOL fullscreen);
    using PlaceWindowCall = void (*)(const WindowRectangle& rectangle);
    using DescribeCall = HRESULT (*)(DXGI_SWAP_CHAIN_DESC& description);
    using ResizeBuffersCall = HRESULT (*)(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags);
    using ViewCall = HRESULT (*)(ErrorCode& failedStep);

    GetStateCall getFullscreenState;
    // The swap chain's window: where it is before ResizeTarget sizes it, and putting it back there.
    ReadWindowCall readWindow;
    ResizeTargetCall resizeTarget;
    SetStateCall setFullscreenState;
    PlaceWindowCall placeWindow;
    DescribeCall describeSwapChain;
    // Drops every reference the program holds to the back buffer: its render-target view, and
    // the context's binding of it (with the depth-stencil view, which stays).
    void (*releaseBackBufferView)();
    ResizeBuffersCall resizeBuffers;
    // A new render-target view of back buffer 0, bound with the depth-stencil view as at start-up
    // (MakeBackBufferView).
    ViewCall createBackBufferView;
    // Milliseconds on a steady clock, which bounds how long a return is tried.
    int64_t (*readMilliseconds)();
};
extern FullscreenReturnCalls FullscreenReturnSwapChain;

// DXGI takes a full-screen swap chain out of full screen when its window loses the foreground
// (Alt+Tab, a window that takes the focus, the lock screen) and leaves it to the program to put it
// back. With Fullscreen on, an activation of the window asks for a return (nothing with Fullscreen
// off); the loop then calls TryFullscreenReturn once a frame while one is pending.
void RequestFullscreenReturn();
bool FullscreenReturnPending();

// One attempt: a swap chain found windowed goes back to full screen in the display mode the device
// stage chose, and its buffers are made again for the full-screen state, at their own count, size,
// format and flags (so the depth buffer and the viewport stay as they are), with a new view of the
// back buffer. Nothing but the question when the chain is still full screen and nothing of an
// earlier attempt is owed.
// - A transition under way (DXGI_STATUS_MODE_CHANGE_IN_PROGRESS) keeps the return pending, for
//   FullscreenReturnMilliseconds after the request.
// - A refusal of ResizeTarget or SetFullscreenState (another program holds the screen, the window
//   has no focus yet) is left for the next activation; a window ResizeTarget had already sized
//   for the mode is put back where it was.
// - Once the chain is full screen, a failure to make its buffers again or the back buffer's view
//   is tried again on every frame (the view is made on the buffers as they are, so the frames go
//   on meanwhile if it can be); one that lasts FullscreenReturnMilliseconds is reported as the
//   start-up's failures are ("Unable to create surface buffer." or "Unable to create render
//   target." in an "Error" box), and a lost device as ReportLostDevice reports it.
// True while the frames can go on; false once a failure was reported, and the loop then ends.
bool TryFullscreenReturn();
// The last TryFullscreenReturn did more than find the chain full screen with nothing owed.
bool FullscreenReturnActed();

// The return's bookkeeping, program-wide like the device record.
extern FullscreenReturnRecord FullscreenReturn;

// After Present said the device was lost: the console's error line, then an "Error" box naming
// what happened by the device's removal reason (Present's own result when the device gives none),
// its system text and its code, in the form of the start-up boxes (FatalMessageBox: out of full
// screen, with the pointer freed and shown). Returns once the box is closed.
void ReportLostDevice(ResultCode presentResult);
