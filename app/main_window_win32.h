// The program's one window: its creation and window procedure (the handle itself is in base/).
// Windows-only.
#pragma once

#include "base/main_window_handle_win32.h"

#include <windows.h>

// Registers "WindowClass" and creates the "Vantorel" window in the configured mode.
void CreateMainWindow(HINSTANCE instance);

// Turns the window's destruction and the Escape key into the quit message (code 0), lets go of
// every held key and mouse button when the window loses the keyboard focus, and notes when it is
// activated.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// True once after the window was activated (WM_ACTIVATE, active or clicked); the loop then puts a
// full-screen swap chain back into full screen, outside the window procedure.
bool TakeWindowActivation();
