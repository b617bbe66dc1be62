// The debug console: allocation, placement and the writes of progress, error and frame-rate
// lines. Windows-only; the line texts and the line timer are portable (debug_console.cpp).
#include "base/debug_console.h"

#include "base/cpu_usage_monitor.h"
#include "base/debug_console_win32.h"
#include "base/frame_clock.h"
#include "base/main_window_handle_win32.h"
#include "base/program_state.h"
#include "base/settings.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <iostream>

namespace {

// To the right of a 1920-pixel-wide primary screen: on a two-screen desk, the second screen.
constexpr POINT ConsolePosition = {1950, 500};

// Blanks the console line and returns to its start: "\r", 60 spaces, "\r".
constexpr const wchar_t* BlankLine =
    L"\r                                                            \r";

// Set once OpenDebugConsole has run. A write before that must not reach an output handle the
// process merely inherited (Wine hands a program started from a terminal that terminal): the
// configuration's progress texts are written before the console exists and never show.
bool ConsoleOpened = false;

// How long the handler of a closed console waits for the run to end before it returns and the
// system ends the process. The run's end is short (the graphics released, the log's summary
// written); the main thread's exit ends the process, and this wait with it, as soon as it is done.
constexpr DWORD RunEndWaitMilliseconds = 10000;

}  // namespace

ConsoleSignalAnswer AnswerConsoleSignal(DWORD signal, bool windowExists)
{
    if (!windowExists) return ConsoleSignalAnswer::LeaveToSystem;
    switch (signal) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return ConsoleSignalAnswer::EndRun;
    case CTRL_CLOSE_EVENT: return ConsoleSignalAnswer::EndRunThenWait;
    default: return ConsoleSignalAnswer::LeaveToSystem;
    }
}

BOOL WINAPI HandleConsoleSignal(DWORD signal)
{
    // Written once, before the console can be closed or any key reach it: read as it is.
    const HWND window = MainWindow;
    const ConsoleSignalAnswer answer = AnswerConsoleSignal(signal, window != nullptr);
    if (answer == ConsoleSignalAnswer::LeaveToSystem) return FALSE;
    if (!PostMessageW(window, ConsoleQuitMessage, 0, 0)) return FALSE;
    if (answer == ConsoleSignalAnswer::EndRunThenWait) Sleep(RunEndWaitMilliseconds);
    return TRUE;
}

void MoveWindowIfPointOnMonitor(HWND window, POINT target)
{
    if (window == nullptr || MonitorFromPoint(target, MONITOR_DEFAULTTONULL) == nullptr) return;
    SetWindowPos(window, nullptr, target.x, target.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void OpenDebugConsole()
{
    AllocConsole();
    ConsoleOpened = true;
    // Closing the console or Ctrl+C in it ends the run as Escape does, not the process at once.
    SetConsoleCtrlHandler(HandleConsoleSignal, TRUE);
    // Make the runtime's standard streams usable on the new console, unbuffered. The program's
    // own lines go straight to the console handle (ConsoleWrite), not through these streams.
    FILE* stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) == 0) setvbuf(stdout, nullptr, _IONBF, 0);
    if (freopen_s(&stream, "CONOUT$", "w", stderr) == 0) setvbuf(stderr, nullptr, _IONBF, 0);
    if (freopen_s(&stream, "CONIN$", "r", stdin) == 0) setvbuf(stdin, nullptr, _IONBF, 0);
    std::ios::sync_with_stdio(true);

    MoveWindowIfPointOnMonitor(GetConsoleWindow(), ConsolePosition);
}

ResultCode ConsoleWrite(const wchar_t* text)
{
    if (!Settings.Debug) return 0;
    if (!ConsoleOpened) return ResultFromWin32(ERROR_INVALID_HANDLE);
    DWORD written = 0;
    if (!WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::wcslen(text)), &written,
                       nullptr)) {
        return ResultFromWin32(GetLastError());
    }
    return 0;
}

void ConsoleWriteError(ResultCode code)
{
    wchar_t line[32];
    FormatErrorLine(line, 32, code);
    ConsoleWrite(line);
}

void WriteFrameRateLine()
{
    if (!AdvanceFrameRateLineTimer(LastFrameTime)) return;
    ConsoleWrite(BlankLine);
    wchar_t line[96];
    FormatFrameRateLine(line, 96, FrameClock.framesPerSecond, FrameClock.framesInInterval, CpuUsageMonitor.usage);
    ConsoleWrite(line);
}
