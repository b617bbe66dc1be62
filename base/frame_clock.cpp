// The frame clock: one tick per frame turns the process clock's milliseconds into the frame's time
// step and counts frames in one-second intervals. Portable; the process clock is the runtime's
// clock() unless the platform connects a finer source.
#include "base/frame_clock.h"

#include <cmath>
#include <ctime>

FrameClockRecord FrameClock;

namespace {

constexpr int64_t MillisecondsPerSecond = 1000;

}  // namespace

int64_t ReadRuntimeClockMilliseconds()
{
    const std::clock_t reading = std::clock();
    if (reading == static_cast<std::clock_t>(-1)) return -1;
    // Windows runtimes count in milliseconds already (CLOCKS_PER_SEC is 1000); others are scaled.
    return static_cast<int64_t>(reading) * MillisecondsPerSecond / static_cast<int64_t>(CLOCKS_PER_SEC);
}

ProcessClockFunction ReadProcessClock = ReadRuntimeClockMilliseconds;

int64_t WholeMillisecondsFromTicks(int64_t ticks, int64_t ticksPerSecond)
{
    if (ticksPerSecond <= 0) return -1;
    // Whole seconds and the ticks left over are scaled apart; each part stays far from overflow.
    const int64_t seconds = ticks / ticksPerSecond;
    const int64_t rest = ticks % ticksPerSecond;
    return seconds * MillisecondsPerSecond + rest * MillisecondsPerSecond / ticksPerSecond;
}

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
    TickFrameClockAt(static_cast<double>(ReadProcessClock()));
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
