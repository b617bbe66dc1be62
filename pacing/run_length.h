// How long a timed run (--seconds) lasts and whether it is over. The run's time is wall time from
// the start of the main loop, whatever the window does from there on: a window that starts
// minimised draws nothing until it is restored, and one that is minimised, covered or put back into
// full screen stops drawing for a while, so a run timed from its first frame, or by its frames,
// could wait for a frame that never comes. The hidden window's wait asks how much of the run is
// left, so that it wakes at the run's end (pacing/loop_wait.h).
//
// Portable: every reading is a high-resolution counter reading in ticks. The Windows side reads the
// counter and posts the quit message (pacing/run_length_win32.cpp).
#pragma once

#include <cstdint>

struct RunLengthRecord {
    int64_t ticksPerSecond = 0;
    int64_t limitTicks = -1;  // the run's length; -1: no limit (0 is reached at the start)
    bool started = false;     // the main loop has started
    int64_t startTicks = 0;   // when it started
};

extern RunLengthRecord RunLength;

// Sets the run's length: seconds > 0 with a counter of ticksPerSecond. A length the counter
// cannot time (shorter than half a tick) is 0 ticks, which the start has reached already: any
// positive length ends the run. Any other length (0, negative, NaN) or frequency: no limit.
void SetRunLength(RunLengthRecord& run, double seconds, int64_t ticksPerSecond);
// The main loop starts at now: the run's time counts from here.
void StartRunLength(RunLengthRecord& run, int64_t now);
// The ticks left of the run's length at now: 0 once it is over, -1 when the run has no length or
// the loop has not started.
int64_t RunTicksLeft(const RunLengthRecord& run, int64_t now);
// True once the run has lasted its length at now.
bool RunLengthReached(const RunLengthRecord& run, int64_t now);
