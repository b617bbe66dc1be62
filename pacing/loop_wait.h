// The loop's wait before a frame: whatever the loop did instead of drawing since the previous
// frame's Present ended (slept while the window was minimised or covered, put the window back into
// full screen). A wait is not a frame: the frame clock, the frame log and the frame-time graph all
// leave the same span out of the next frame's time, so they agree about the frame after a wait.
//
// Portable: every reading is a counter reading in ticks.
#pragma once

#include <cstdint>

struct LoopWait {
    bool waited = false;
    int64_t since = 0;  // the previous frame's Present ended here; 0 before the first frame
    int64_t start = 0;  // the wait's start: since, or the first wait's start before the first frame
    int64_t end = 0;    // the end of the last wait before the frame
    int64_t ticksPerSecond = 0;

    int64_t Ticks() const { return end - start; }
    double Milliseconds() const
    {
        return ticksPerSecond > 0 ? static_cast<double>(Ticks()) * 1000.0 / static_cast<double>(ticksPerSecond) : 0.0;
    }
};

// A fresh wait record once the frame's Present ended at presentEnd.
LoopWait LoopWaitAfterFrame(int64_t presentEnd, int64_t ticksPerSecond);
// The loop did something instead of drawing from waitStart to waitEnd: the wait now runs from the
// previous Present's end (or, before the first frame, from its first start) to waitEnd.
void ExtendLoopWait(LoopWait& wait, int64_t waitStart, int64_t waitEnd, int64_t ticksPerSecond);

// Hands a wait to the frame clock, the frame log and the frame-time graph, before the frame's tick.
void HandOverLoopWait(const LoopWait& wait);

// The system's value for a wait without a time-out.
constexpr uint32_t WaitWithoutEnd = 0xFFFFFFFF;
// How often a covered window asks whether it can be seen again.
constexpr uint32_t OccludedCheckMilliseconds = 100;

// How long one sleep of the hidden window's wait may last: until a message while minimised, at most
// OccludedCheckMilliseconds while covered, and never past the run's end (runTicksLeft, -1 when the
// run has no length), so that a timed run ends on time whatever the window does. Rounded up to the
// millisecond, so that the wait does not wake just before the end and spin.
uint32_t HiddenWaitMilliseconds(bool minimised, int64_t runTicksLeft, int64_t ticksPerSecond);
