// The swap chain while the frames run: presenting a frame and what its result tells the loop,
// the check whether a covered window can be seen again, full screen put back after the system
// took it away, and the report of a lost device. Windows-only. The swap chain itself is made by
// InitializeD3D11 and released by CleanD3D11.
#pragma once

#include "base/result_code.h"

#include <windows.h>

// IDXGISwapChain::Present on the program's swap chain. Tests replace it to script the results
// the platform will not give on demand (a covered window, a lost device).
using PresentFunction = HRESULT (*)(UINT syncInterval, UINT flags);
extern PresentFunction PresentSwapChain;

enum class PresentOutcome {
    Shown,       // every result but the two below; the loop goes on as if the frame was shown
    Occluded,    // DXGI_STATUS_OCCLUDED: nothing of the window can be seen (covered, locked screen)
    DeviceLost,  // DXGI_ERROR_DEVICE_REMOVED or DXGI_ERROR_DEVICE_RESET
};

struct PresentResult {
    PresentOutcome outcome = PresentOutcome::Shown;
    HRESULT result = S_OK;  // what Present returned
};

// Presents the frame: sync interval 1 with VSync, 0 without, flags 0.
PresentResult PresentFrame(bool vsync);

// Asks Present, without presenting anything (DXGI_PRESENT_TEST), whether the window can be seen
// again after a Present found it covered.
bool SwapChainVisibleAgain();

// DXGI takes a full-screen swap chain out of full screen when its window loses the foreground
// (Alt+Tab, a window that takes the focus, the lock screen) and leaves it to the program to put it
// back. With Fullscreen on, a swap chain found windowed goes back to full screen, in the display
// mode the device stage chose. Nothing when Fullscreen is off or the chain is still full screen;
// a refusal (another program holds the screen, the window has no focus yet) is left for the next
// activation.
void RestoreFullscreenState();

// After Present said the device was lost: the console's error line, then an "Error" box naming
// what happened by the device's removal reason (Present's own result when the device gives none),
// its system text and its code, in the form of the start-up boxes. Returns once the box is closed.
void ReportLostDevice(ResultCode presentResult);
