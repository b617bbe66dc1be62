// Test helper for the end-to-end tests, never shipped: acts on Vantorel's main window from another
// process under the same Wine prefix, as the taskbar or the user would. Windows-only.
//
//   window_tool minimize | restore | close   ShowWindow(SW_MINIMIZE / SW_RESTORE), or WM_CLOSE
//   window_tool describe                     prints the window's state, one "name=value" a line
//
// Exit code 0 on success, 2 when no window of class "WindowClass" titled "Vantorel" exists, 1 for
// a bad command line.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

// Rectangles in physical pixels: this tool declares itself per-monitor aware, so the system does
// not scale what it reports to it.
void BecomePerMonitorAware()
{
    using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto set = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    if (set) set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

// The window's DPI awareness: 0 unaware, 1 system aware, 2 per-monitor aware; -1 unknown.
int WindowAwareness(HWND window)
{
    using GetWindowContext = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
    using GetAwareness = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto getContext = reinterpret_cast<GetWindowContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
    const auto getAwareness = reinterpret_cast<GetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (!getContext || !getAwareness) return -1;
    return static_cast<int>(getAwareness(getContext(window)));
}

UINT WindowDpi(HWND window)
{
    using GetDpi = UINT(WINAPI*)(HWND);
    const auto get = reinterpret_cast<GetDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return get ? get(window) : 0;
}

void Describe(HWND window)
{
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    HDC screen = GetDC(nullptr);
    const int logPixels = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    std::printf("iconic=%d\n", IsIconic(window) ? 1 : 0);
    std::printf("window=%ld,%ld,%ld,%ld\n", outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
    std::printf("client=%ld,%ld\n", client.right - client.left, client.bottom - client.top);
    std::printf("awareness=%d\n", WindowAwareness(window));
    std::printf("window_dpi=%u\n", WindowDpi(window));
    std::printf("system_dpi=%d\n", logPixels);
    std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: window_tool minimize|restore|close|describe\n", stderr);
        return 1;
    }
    BecomePerMonitorAware();
    const HWND window = FindWindowW(L"WindowClass", L"Vantorel");
    if (!window) {
        std::fputs("no Vantorel window\n", stderr);
        return 2;
    }
    const wchar_t* command = argv[1];
    if (std::wcscmp(command, L"minimize") == 0) {
        ShowWindow(window, SW_MINIMIZE);
    } else if (std::wcscmp(command, L"restore") == 0) {
        ShowWindow(window, SW_RESTORE);
    } else if (std::wcscmp(command, L"close") == 0) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    } else if (std::wcscmp(command, L"describe") == 0) {
        Describe(window);
    } else {
        std::fputs("unknown command\n", stderr);
        return 1;
    }
    return 0;
}
