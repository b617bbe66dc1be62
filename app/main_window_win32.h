// The program's one window: its handle, creation and window procedure. Windows-only.
#pragma once

#include <windows.h>

// The handle of the main window: owner of the message boxes, target of the swap chain and of
// raw input. Null until CreateMainWindow has run (or when creation failed).
extern HWND MainWindow;

// Registers "WindowClass" and creates the "Vantorel" window in the configured mode.
void CreateMainWindow(HINSTANCE instance);

// Turns the window's destruction and the Escape key into the quit message (code 0), and lets go
// of every held key and mouse button when the window loses the keyboard focus.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
