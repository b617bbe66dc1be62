// The program's one window: its creation and window procedure (the handle itself is in base/).
// Windows-only.
#pragma once

#include "base/main_window_handle_win32.h"

#include <windows.h>

// Registers "WindowClass" and creates the "Vantorel" window in the configured mode.
void CreateMainWindow(HINSTANCE instance);

// Turns the window's destruction, the Escape key and the console's quit request into the quit
// message (code 0), lets go of every held key, mouse button and controller control when the window
// loses the keyboard focus, lets go of the pointer's hold when it is deactivated or minimised and
// takes it up again when it comes back (pointer_capture_win32.h), keeps a tap of Alt or F10 from
// the window menu, and notes when it is activated.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// True for the WM_SYSCOMMAND the window procedure answers itself: SC_KEYMENU with lParam 0, which
// DefWindowProc sends when Alt or F10 is released alone (the WM_SYSKEYUP page) and answers by
// retrieving the window menu (the WM_SYSCOMMAND page), which this window has (WS_SYSMENU). The
// menu's modal loop would then take the messages, WM_INPUT among them, and the key-ups of held
// keys would be lost, until a key or a click ends it. Alt with a key (Alt+Space opens the window
// menu on purpose) and Alt+F4 (SC_CLOSE) keep their default handling.
bool SwallowsSystemCommand(WPARAM wParam, LPARAM lParam);

// True once after the window was activated (WM_ACTIVATE, active or clicked); the loop then puts a
// full-screen swap chain back into full screen, outside the window procedure.
bool TakeWindowActivation();
