// The debug console: progress, error and frame-rate lines, written only when Debug is on.
#pragma once

#include "base/result_code.h"

// Opens the console window of the process and attaches the standard streams to it.
void OpenDebugConsole();
// Writes one UTF-16 text as it is. 0 when written or when Debug is off; otherwise the
// platform error of the write as a result code. Callers ignore the result.
ResultCode ConsoleWrite(const wchar_t* text);
// Writes "ERROR: ", the code in signed decimal and "\n".
void ConsoleWriteError(ResultCode code);
// Rewrites the frame-rate line in place at most once per 0.05 s of frame time.
void WriteFrameRateLine();

// The portable parts of the console lines (debug_console.cpp); the writes are in
// debug_console_win32.cpp.

#include <cstddef>
#include <cstdint>

// Seconds of frame time accumulated since the last frame-rate line.
extern float FrameRateLineTimer;
// Adds a frame's time step to the timer; true (and the timer back at 0) when at least 0.05 s
// have gathered and the line is due.
bool AdvanceFrameRateLineTimer(double frameTime);
// The frame-rate line: frames per second with six decimals, " FPS (", the frames counted in the
// running interval, ") " and the CPU usage in whole percent.
void FormatFrameRateLine(wchar_t* out, std::size_t capacity, float framesPerSecond,
                         int32_t framesInInterval, int32_t usage);
// The error line: "ERROR: ", the code in signed decimal, "\n".
void FormatErrorLine(wchar_t* out, std::size_t capacity, ResultCode code);
