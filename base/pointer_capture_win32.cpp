// The pointer's capture during the run and its release before a box. Windows-only.
#include "base/pointer_capture_win32.h"

namespace {

void NothingToReturn() {}

bool Captured = false;  // between CapturePointer and FreePointer
bool Held = false;      // the clip is in force
RECT Clip{};

void Hold()
{
    ClipCursor(&Clip);
    Held = true;
}

void LetGo()
{
    ClipCursor(nullptr);
    Held = false;
}

}  // namespace

ReturnMouseFunction ReturnMouseToSystem = NothingToReturn;

void CapturePointer(const RECT& clip)
{
    ShowCursor(FALSE);
    Clip = clip;
    Captured = true;
    Hold();
}

PointerHold PointerHoldFor(UINT message, WPARAM wParam, bool windowActive)
{
    switch (message) {
    case WM_ACTIVATE:
        // The high word says the window is minimised: there is nothing to hold the pointer in.
        if (LOWORD(wParam) == WA_INACTIVE || HIWORD(wParam) != 0) return PointerHold::Release;
        return PointerHold::Restore;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED) return PointerHold::Release;
        // Restored from the taskbar while it stays the active window: no activation follows.
        if ((wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) && windowActive) return PointerHold::Restore;
        return PointerHold::Keep;
    default:
        return PointerHold::Keep;
    }
}

void FollowWindowForPointer(HWND window, UINT message, WPARAM wParam)
{
    if (!Captured) return;
    switch (PointerHoldFor(message, wParam, GetActiveWindow() == window)) {
    case PointerHold::Release: LetGo(); break;
    case PointerHold::Restore: Hold(); break;
    case PointerHold::Keep: break;
    }
}

bool PointerHeld()
{
    return Captured && Held;
}

void FreePointer()
{
    Captured = false;
    LetGo();
    int count = ShowCursor(TRUE);
    while (count < 0) count = ShowCursor(TRUE);
    if (count > 0) ShowCursor(FALSE);
    ReturnMouseToSystem();
}
