// The frame clock: one tick per frame turns the runtime's millisecond clock into the frame's time
// step and counts frames in one-second intervals. Portable; the only outside call is clock().
#include "base/frame_clock.h"

#include <cmath>
#include <ctime>

FrameClockRecord FrameClock;

void TickFrameClockAt(double readingMilliseconds)
{
    FrameClockRecord& c = FrameClock;
    c.previousReading = c.currentReading;
    c.currentReading = readingMilliseconds;
    const double d = c.currentReading - c.previousReading;
    c.FrameTime = std::fabs(std::trunc(d)) / c.interval;
    c.framesInInterval += 1;

    const double end = c.intervalMark + c.interval;
    if (c.currentReading >= end) {
        // The part of this frame that lies beyond the interval's end, in frames. Two ticks in the
        // same millisecond while the mark catches up after a stall would divide by zero: such a
        // frame has no length, so none of it lies beyond the end.
        const double fraction = d != 0 ? (c.currentReading - end) / d : 0.0;
        c.framesPerSecond = static_cast<float>(c.framesInInterval) - static_cast<float>(fraction);
        c.framesInInterval = 0;
        // Move by exactly one interval so boundaries stay on whole seconds since process start.
        c.intervalMark = end;
        if (c.framesPerSecond > c.maxFramesPerSecond) c.maxFramesPerSecond = c.framesPerSecond;
    }
}

void TickFrameClock()
{
    // On Windows clock() counts milliseconds of wall time since the process started.
    TickFrameClockAt(static_cast<double>(std::clock()));
}

void ResumeFrameClockAfterWait(double waitedMilliseconds)
{
    if (!(waitedMilliseconds > 0)) return;
    FrameClockRecord& c = FrameClock;
    // Both moves are by the same span, so the part of the interval still to run before the wait
    // is what runs after it; the boundaries leave whole seconds since process start from here on.
    c.currentReading += waitedMilliseconds;
    c.intervalMark += waitedMilliseconds;
}
