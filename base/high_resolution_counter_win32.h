// The high-resolution counter every frame time is read from. Windows-only. One reading serves
// everyone who marks the same moment (the end of a Present, the end of a wait), so that the frame
// log, the frame-time graph and the loop's waits agree to the tick.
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
