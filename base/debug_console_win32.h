// Placement of the debug console window, and what closing it or Ctrl+C in it does. Windows-only.
#pragma once

#include <windows.h>

// Moves window to target (keeping its size and z-order) only when target lies on a monitor, so
// that a console meant for a second screen never opens out of sight on a single-screen desk.
void MoveWindowIfPointOnMonitor(HWND window, POINT target);

// Posted to the main window by the console's control handler; the window procedure answers it as
// it answers Escape, with the quit message, so the run ends through the loop: the frame log's
// summary is written and a full-screen swap chain leaves full screen.
constexpr UINT ConsoleQuitMessage = WM_APP + 1;

// What the control handler does with a console signal. Without a handler of ours the default one
// ends the process at once (ExitProcess), with nothing of the run's end.
enum class ConsoleSignalAnswer {
    LeaveToSystem,   // return FALSE: the default handler ends the process
    EndRun,          // post ConsoleQuitMessage and return TRUE: the process goes on until the loop ends
    EndRunThenWait,  // the same, then wait: the system ends the process as soon as the handler returns
};
// Ctrl+C and Ctrl+Break end the run; closing the console ends it and waits for the run's end;
// without a window (start-up before it exists) and for the logoff and shutdown signals, which the
// HandlerRoutine page says only services receive, the system's default stays.
ConsoleSignalAnswer AnswerConsoleSignal(DWORD signal, bool windowExists);

// The HandlerRoutine that OpenDebugConsole registers right after AllocConsole. The system calls it
// on a thread of its own.
BOOL WINAPI HandleConsoleSignal(DWORD signal);
