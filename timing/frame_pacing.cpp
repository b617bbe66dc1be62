// Frame pacing's decisions (see frame_pacing.h). Portable.
#include "timing/frame_pacing.h"

#include <cmath>
#include <cstdio>

FramePacingRecord FramePacing;

namespace {

// Keeps the worst recent lateness of the cap's sleeps: a later wake counts at once, an earlier one
// lowers the figure by a sixteenth of the difference, so one slow wake is remembered for dozens of
// frames and a platform that became quick again is trusted again.
void NoteSleepLateness(FramePacingRecord& pacing, int64_t late)
{
    if (late < 0) late = 0;
    if (late > pacing.sleepLateness) {
        pacing.sleepLateness = late;
    } else {
        pacing.sleepLateness -= (pacing.sleepLateness - late) / 16;
    }
}

int64_t TicksFromMilliseconds(double milliseconds, int64_t ticksPerSecond)
{
    return std::llround(milliseconds * static_cast<double>(ticksPerSecond) / 1000.0);
}

bool CapActive(const FramePacingRecord& pacing)
{
    return pacing.maxFrameRate > 0;
}

// The scheduled start of frame k after the base. k / rate seconds in ticks, without rounding
// errors that would add up: the whole periods and the remainder are kept apart, so the product
// cannot overflow for any run a counter can time.
int64_t ScheduledStart(const FramePacingRecord& pacing, int64_t k)
{
    const int64_t rate = pacing.maxFrameRate;
    const int64_t wholeSeconds = k / rate;
    const int64_t restFrames = k % rate;
    return pacing.base + wholeSeconds * pacing.ticksPerSecond + restFrames * pacing.ticksPerSecond / rate;
}

}  // namespace

std::string DescribeFramePacing(bool lowLatency, int32_t maxFrameRate)
{
    char text[80];
    std::snprintf(text, sizeof text, "Frame pacing: LowLatency=%d, MaxFrameRate=%ld%s\n", lowLatency ? 1 : 0,
                  static_cast<long>(maxFrameRate), maxFrameRate > 0 ? "" : " (no cap)");
    return text;
}

void StartFramePacing(FramePacingRecord& pacing, int64_t ticksPerSecond, int32_t maxFrameRate, bool lowLatency)
{
    pacing = FramePacingRecord{};
    pacing.ticksPerSecond = ticksPerSecond;
    pacing.lowLatency = lowLatency;
    // A period shorter than one tick cannot be timed: such a cap holds nothing back.
    if (ticksPerSecond > 0 && maxFrameRate > 0 && maxFrameRate <= ticksPerSecond) pacing.maxFrameRate = maxFrameRate;
}

bool FramePacingEnabled(const FramePacingRecord& pacing)
{
    return pacing.lowLatency || CapActive(pacing);
}

int64_t NextFrameStart(const FramePacingRecord& pacing, int64_t now)
{
    if (!CapActive(pacing) || !pacing.scheduled) return now;
    return ScheduledStart(pacing, pacing.framesSinceBase + 1);
}

void BeginPacedFrame(FramePacingRecord& pacing, int64_t arrived, int64_t now)
{
    if (!CapActive(pacing)) return;
    if (pacing.scheduled) {
        const int64_t due = ScheduledStart(pacing, pacing.framesSinceBase + 1);
        const int64_t period = pacing.ticksPerSecond / pacing.maxFrameRate;
        // Early, and woken within a period of its time: the frame keeps its place on the grid.
        if (arrived < due && now - due < period) {
            ++pacing.framesSinceBase;
            return;
        }
    }
    pacing.base = now;
    pacing.framesSinceBase = 0;
    pacing.scheduled = true;
}

int64_t PaceFrame(FramePacingRecord& pacing, const PacingPlatform& platform)
{
    if (!FramePacingEnabled(pacing)) return 0;
    const int64_t start = platform.readCounter();
    int64_t now = start;

    if (pacing.lowLatency) {
        // Yielding hands the processor to the runtime's and the driver's threads, which are what the
        // frame waits for (on a two-core machine they need this core); after a millisecond the GPU
        // clearly has more in hand, and short sleeps keep the core free at the cost of waking up
        // to half a millisecond late.
        const int64_t yieldUntil = start + TicksFromMilliseconds(GpuWaitYieldMilliseconds, pacing.ticksPerSecond);
        const int64_t sleepTicks = TicksFromMilliseconds(GpuWaitSleepMilliseconds, pacing.ticksPerSecond);
        const int64_t giveUp = start + TicksFromMilliseconds(GpuWaitLimitMilliseconds, pacing.ticksPerSecond);
        while (now < giveUp && !platform.previousFrameDone()) {
            if (now < yieldUntil) {
                platform.yield();
            } else {
                platform.sleepUntil(now + sleepTicks);
            }
            now = platform.readCounter();
        }
    }

    if (CapActive(pacing)) {
        const int64_t arrived = now;
        const int64_t due = NextFrameStart(pacing, now);
        // Sleep the bulk of the wait, then yield through the last stretch, where a sleep could wake
        // too late: as long a stretch as the sleeps have lately been late, and a quarter more.
        const int64_t seenMargin = pacing.sleepLateness + pacing.sleepLateness / 4;
        const int64_t margin = seenMargin > platform.sleepMarginTicks ? seenMargin : platform.sleepMarginTicks;
        if (now < due - margin) {
            platform.sleepUntil(due - margin);
            now = platform.readCounter();
            NoteSleepLateness(pacing, now - (due - margin));
        }
        while (now < due) {
            platform.yield();
            now = platform.readCounter();
        }
        BeginPacedFrame(pacing, arrived, now);
    }
    return now - start;
}
