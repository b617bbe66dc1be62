// Frame clock: one tick per frame measures the frame's time step and counts frames per second.
#pragma once

#include <cstdint>

struct FrameClockRecord {
    double previousReading = 0;  // process clock reading of the previous tick, milliseconds
    double currentReading = 0;   // process clock reading of this tick, milliseconds, moved on by waits
    double FrameTime = 0;        // this frame's time step in seconds
    double interval = 1000;      // counting interval in milliseconds, also ms -> s divisor
    double intervalMark = 0;     // reading at which the current interval began, moved on by waits
    int32_t framesInInterval = 0;
    float framesPerSecond = 0;
    float maxFramesPerSecond = -1;
};

extern FrameClockRecord FrameClock;

// The process clock: whole milliseconds of wall time since the process started, the one time base
// of the frame clock and of the press times. That is what the C runtime's clock() counts on
// Windows, but how finely depends on the runtime: the Universal CRT reads the high-resolution
// counter, while msvcrt.dll, the runtime a mingw-w64 build imports, reads the system time, which
// moves only once per tick of the system timer (15.6 ms unless some program raises the timer's
// resolution). At 200 frames a second two frames in three would get a time step of 0 and the third one
// of 15 or 16 ms, and the player and the camera would stutter. The Windows program therefore points
// this at the high-resolution counter (base/high_resolution_counter_win32.h), which gives the same
// quantity on every runtime; the runtime's clock() stays the portable default. Tests replace it to
// script the time.
using ProcessClockFunction = int64_t (*)();
extern ProcessClockFunction ReadProcessClock;

// The runtime's clock() in milliseconds; -1 when the runtime has no reading, as clock() says.
int64_t ReadRuntimeClockMilliseconds();

// Whole milliseconds in ticks of a counter that runs at ticksPerSecond, truncated, without the
// overflow of multiplying the ticks by 1000 first (a 3 GHz counter would overflow after 35 days);
// -1 for a counter without a frequency.
int64_t WholeMillisecondsFromTicks(int64_t ticks, int64_t ticksPerSecond);

// Advances the clock with a reading of the process clock in milliseconds.
void TickFrameClockAt(double readingMilliseconds);
// Advances the clock with the current reading of the process clock.
void TickFrameClock();

// Call when the loop has waited (minimised or covered) instead of drawing, before the next tick:
// the next time step leaves the wait out, as if the previous frame had ended when the wait ended,
// and so does the one-second interval being counted. A wait handed to gameplay as one long step
// would spin the camera on the smallest mouse motion and take the wait for a frame in the rates.
void ResumeFrameClockAfterWait(double waitedMilliseconds);
