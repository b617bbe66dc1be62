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

inline int64_t HighResolutionCounterFrequency()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}
