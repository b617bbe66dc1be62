// Definition of the main window's handle. Windows-only.
#include "base/main_window_handle_win32.h"

HWND MainWindow = nullptr;
