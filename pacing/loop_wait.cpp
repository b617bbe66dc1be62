// The loop's wait before a frame (see loop_wait.h). Portable.
#include "pacing/loop_wait.h"

#include "base/frame_clock.h"
#include "framelog/frame_log.h"
#include "framelog/frame_time_history.h"

LoopWait LoopWaitAfterFrame(int64_t presentEnd, int64_t ticksPerSecond)
{
    // waited stays false, so a frame that follows without any sleep hands nothing over.
    LoopWait wait;
    wait.since = presentEnd;
    wait.ticksPerSecond = ticksPerSecond;
    return wait;
}

void ExtendLoopWait(LoopWait& wait, int64_t waitStart, int64_t waitEnd, int64_t ticksPerSecond)
{
    if (!wait.waited) {
        wait.waited = true;
        // Only the first wait after a frame sets the start. Later ones move just the end, so
        // several sleeps and the work between them count as one span.
        wait.start = wait.since != 0 ? wait.since : waitStart;
        wait.ticksPerSecond = ticksPerSecond;
    }
    wait.end = waitEnd;
}

void HandOverLoopWait(const LoopWait& wait)
{
    if (!wait.waited) return;
    ResumeFrameClockAfterWait(wait.Milliseconds());
    NoteLoopWait(wait.Ticks());
    if (FrameTimeHistory.ticksPerSecond > 0) RecordFrameWait(FrameTimeHistory, wait.end);
}

uint32_t HiddenWaitMilliseconds(bool minimised, int64_t runTicksLeft, int64_t ticksPerSecond)
{
    uint32_t milliseconds = minimised ? WaitWithoutEnd : OccludedCheckMilliseconds;
    if (runTicksLeft >= 0 && ticksPerSecond > 0) {
        // Adding ticksPerSecond - 1 before dividing rounds up: at 10,000,000 ticks per second,
        // 15,001 ticks left give 2 ms, where plain division would give 1 and wake too early.
        const int64_t left = runTicksLeft <= 0 ? 0 : (runTicksLeft * 1000 + ticksPerSecond - 1) / ticksPerSecond;
        if (left < static_cast<int64_t>(milliseconds)) milliseconds = static_cast<uint32_t>(left);
    }
    return milliseconds;
}
