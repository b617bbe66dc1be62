// The main window: class registration, creation in windowed, borderless or full-screen mode, and
// the window procedure. Windows-only.
#include "app/main_window_win32.h"

#include "base/debug_console.h"
#include "base/debug_console_win32.h"
#include "base/pointer_capture_win32.h"
#include "base/settings.h"
#include "input/control_states.h"
#include "input/controllers.h"
#include "input/mouse_keyboard_input.h"

namespace {
constexpr const wchar_t* WindowClassName = L"WindowClass";
constexpr const wchar_t* WindowTitle = L"Vantorel";
// Set by an activation, taken by the loop.
bool ActivationPending = false;
}  // namespace

bool SwallowsSystemCommand(WPARAM wParam, LPARAM lParam)
{
    // The four low-order bits are the system's own.
    return (wParam & 0xFFF0) == SC_KEYMENU && lParam == 0;
}

bool TakeWindowActivation()
{
    const bool activated = ActivationPending;
    ActivationPending = false;
    return activated;
}

void CreateMainWindow(HINSTANCE instance)
{
    ConsoleWrite(L"Creating main window handle...");

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = CreateSolidBrush(RGB(0, 0, 0));
    windowClass.lpszClassName = WindowClassName;
    RegisterClassExW(&windowClass);

    // Full screen uses the windowed style at the desktop's size (Borderless is never on then);
    // the swap chain takes over the screen. The size is the outer window's, frame included.
    const DWORD style = (Settings.Borderless ? WS_POPUP : WS_OVERLAPPED) | WS_SYSMENU | WS_VISIBLE;
    MainWindow = CreateWindowExW(0, WindowClassName, WindowTitle, style, Settings.WindowX, Settings.WindowY,
                                 Settings.WindowWidth, Settings.WindowHeight, nullptr, nullptr, instance,
                                 nullptr);

    ConsoleWrite(L" done\n");
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    FollowWindowForPointer(window, message, wParam);
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        // Escape only asks the loop to end; the window stays until the process exits.
        if (wParam == VK_ESCAPE) PostQuitMessage(0);
        break;
    case ConsoleQuitMessage:
        PostQuitMessage(0);
        return 0;
    case WM_SYSCOMMAND:
        if (SwallowsSystemCommand(wParam, lParam)) return 0;
        break;
    case WM_KILLFOCUS:
        // Key-up messages sent while another window has the focus never reach us: let go of
        // every key and button so nothing stays held, the controllers' too (their raw input
        // stops as well). The pointer moves on meanwhile too.
        ReleaseMouseKeyboardControls();
        ReleaseControllers();
        ForgetAbsoluteMousePosition();
        break;
    case WM_SETFOCUS:
        ForgetAbsoluteMousePosition();
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            ReleaseMouseKeyboardControls();
            ReleaseControllers();
        } else {
            ActivationPending = true;
        }
        ForgetAbsoluteMousePosition();
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
