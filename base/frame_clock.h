// Frame clock: one tick per frame measures the frame's time step and counts frames per second.
#pragma once

#include <cstdint>

struct FrameClockRecord {
    double previousReading = 0;  // clock() reading of the previous tick, milliseconds
    double currentReading = 0;   // clock() reading of this tick, milliseconds, moved on by waits
    double FrameTime = 0;        // this frame's time step in seconds
    double interval = 1000;      // counting interval in milliseconds, also ms -> s divisor
    double intervalMark = 0;     // reading at which the current interval began, moved on by waits
    int32_t framesInInterval = 0;
    float framesPerSecond = 0;
    float maxFramesPerSecond = -1;
};

extern FrameClockRecord FrameClock;

// Advances the clock with a reading of the process clock in milliseconds.
void TickFrameClockAt(double readingMilliseconds);
// Advances the clock with the current reading of the runtime's clock().
void TickFrameClock();

// Call when the loop has waited (minimised or covered) instead of drawing, before the next tick:
// the next time step leaves the wait out, as if the previous frame had ended when the wait ended,
// and so does the one-second interval being counted. A wait handed to gameplay as one long step
// would spin the camera on the smallest mouse motion and take the wait for a frame in the rates.
void ResumeFrameClockAfterWait(double waitedMilliseconds);
