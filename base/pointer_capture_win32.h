// The pointer while the frames run: hidden and held inside the window's rectangle, the hold let go
// whenever another program may get the pointer and taken up again when the window comes back, and
// given back for good before an "Error" box. Windows-only.
#pragma once

#include <windows.h>

// Hides the cursor and holds it inside clip (screen coordinates) while the window is active and
// not minimised, for the rest of the run or until FreePointer.
void CapturePointer(const RECT& clip);

// What a window message means for the hold. The ClipCursor page: a program that confines the
// cursor "must release the cursor by using ClipCursor before relinquishing control to another
// application". Deactivation and minimising release it; an activation of the window that is not
// minimised, or a restore while it is active, takes it up again.
enum class PointerHold { Keep,
                         Release,
                         Restore };
PointerHold PointerHoldFor(UINT message, WPARAM wParam, bool windowActive);

// Applies PointerHoldFor to the hold while the pointer is captured; nothing before CapturePointer
// or after FreePointer. Called by the window procedure for every message.
void FollowWindowForPointer(HWND window, UINT message, WPARAM wParam);

// True while CapturePointer's hold is in force (the window active, not minimised).
bool PointerHeld();

// Gives the pointer back for good, before a box: the hold released, the cursor shown (the
// ShowCursor counter raised to 0, a shown one's left as it was, so no later hiding is undone for
// good), and whatever else keeps the mouse from the box undone through ReturnMouseToSystem.
void FreePointer();

// Run by FreePointer. The raw-input registration sets it: a mouse registered without legacy
// messages leaves a box's buttons without the clicks they need.
using ReturnMouseFunction = void (*)();
extern ReturnMouseFunction ReturnMouseToSystem;
