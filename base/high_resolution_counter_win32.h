// The high-resolution counter every frame time is read from. Windows-only. One reading serves
// everyone who marks the same moment (the end of a Present, the end of a wait), so that the frame
// log, the frame-time graph and the loop's waits agree to the tick. It is also the source of the
// process clock (base/frame_clock.h) that the frame clock and the press times read.
#pragma once

#include <windows.h>

#include <cstdint>

inline int64_t ReadHighResolutionCounter()
{
    LARGE_INTEGER reading;
    QueryPerformanceCounter(&reading);
    return reading.QuadPart;
}

// The counter's ticks per second. The system fixes it at boot, so it is read once, on first use,
// and every reader of the counter shares that one reading.
inline int64_t HighResolutionCounterFrequency()
{
    static const int64_t ticksPerSecond = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return frequency.QuadPart;
    }();
    return ticksPerSecond;
}

// The process clock from the counter: whole milliseconds since the process started (since this
// program's own start-up code ran, before WinMain), what clock() counts, at the counter's
// resolution instead of the system timer's. ConnectProcessClock makes it the process clock.
int64_t ReadProcessClockFromCounter();

// Points ReadProcessClock (base/frame_clock.h) at ReadProcessClockFromCounter.
void ConnectProcessClock();
