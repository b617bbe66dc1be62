// The handle of the program's one window. Windows-only. It sits at the bottom because every layer
// addresses the window without creating it: the fatal message boxes are owned by it, the swap
// chain presents into it and raw input is delivered to it. app/ creates it (main_window_win32.cpp).
#pragma once

#include <windows.h>

// Null until CreateMainWindow has run (or when creation failed).
extern HWND MainWindow;
