// The length of a timed run (see run_length.h). Portable.
#include "pacing/run_length.h"

#include <cmath>

RunLengthRecord RunLength;

void SetRunLength(RunLengthRecord& run, double seconds, int64_t ticksPerSecond)
{
    run = RunLengthRecord{};
    if (!(seconds > 0) || ticksPerSecond <= 0) return;
    run.ticksPerSecond = ticksPerSecond;
    // The command line allows about 11.5 days; no counter frequency in use comes near overflowing.
    run.limitTicks = std::llround(seconds * static_cast<double>(ticksPerSecond));
}

void StartRunLength(RunLengthRecord& run, int64_t now)
{
    run.started = true;
    run.startTicks = now;
}

int64_t RunTicksLeft(const RunLengthRecord& run, int64_t now)
{
    if (run.limitTicks < 0 || !run.started) return -1;
    const int64_t left = run.limitTicks - (now - run.startTicks);
    return left > 0 ? left : 0;
}

bool RunLengthReached(const RunLengthRecord& run, int64_t now)
{
    return RunTicksLeft(run, now) == 0;
}
