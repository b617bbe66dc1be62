// Placement of the debug console window. Windows-only.
#pragma once

#include <windows.h>

// Moves window to target (keeping its size and z-order) only when target lies on a monitor, so
// that a console meant for a second screen never opens out of sight on a single-screen desk.
void MoveWindowIfPointOnMonitor(HWND window, POINT target);
