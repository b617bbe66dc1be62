// Frame pacing's decisions (see frame_pacing.h). Portable.
#include "pacing/frame_pacing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

FramePacingRecord FramePacing;

namespace {

// Keeps how late WaitUntil's sleep woke among the recent ones.
void NoteSleepLateness(FramePacingRecord& pacing, int64_t late)
{
    if (late < 0) late = 0;
    pacing.sleepLateness[pacing.sleepLatenessNext] = late;
    pacing.sleepLatenessNext = (pacing.sleepLatenessNext + 1) % SleepLatenessWindow;
    if (pacing.sleepLatenessCount < SleepLatenessWindow) ++pacing.sleepLatenessCount;
}

int64_t TicksFromMilliseconds(double milliseconds, int64_t ticksPerSecond)
{
    return std::llround(milliseconds * static_cast<double>(ticksPerSecond) / 1000.0);
}

bool CapActive(const FramePacingRecord& pacing)
{
    return pacing.maxFrameRate > 0;
}

int64_t CapPeriod(const FramePacingRecord& pacing)
{
    return pacing.ticksPerSecond / pacing.maxFrameRate;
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

int64_t Shortest(const int64_t* ticks, int count)
{
    int64_t shortest = ticks[0];
    for (int i = 1; i < count; ++i) {
        if (ticks[i] < shortest) shortest = ticks[i];
    }
    return shortest;
}

// Holds the frame at its gate until it opens, or until the limit passes (the hold timed out). Counts
// the frame as held when the gate was not yet open at the first look and opened within the limit,
// as timed out when it did not.
void HoldAtGate(FramePacingRecord& pacing, const PacingPlatform& platform, int64_t start)
{
    const int64_t limit = TicksFromMilliseconds(GateHoldLimitMilliseconds, pacing.ticksPerSecond);
    ++pacing.gatedFrames;
    if (pacing.gate == FrameGate::FrameLatencyWaitable) {
        // The last Present gave back nothing (see FramePacingRecord::waitableTaken): this frame
        // goes ahead on the count the last hold took.
        if (pacing.waitableTaken) return;
        // A look without waiting first, so that a frame the chain takes at once is not counted held.
        bool opened = platform.waitOnFrameLatencyWaitable(0);
        if (!opened) {
            opened = platform.waitOnFrameLatencyWaitable(limit);
            ++(opened ? pacing.heldFrames : pacing.timedOutFrames);
        }
        pacing.waitableTaken = opened;
        return;
    }
    // The event query can only be polled. Yielding hands the processor to the runtime's and the
    // driver's threads, which are what the frame is held for (on a two-core machine they need this
    // core); after a millisecond the GPU clearly has more in hand, and short sleeps keep the core
    // free at the cost of waking up to half a millisecond late.
    const int64_t yieldUntil = start + TicksFromMilliseconds(EventQueryYieldMilliseconds, pacing.ticksPerSecond);
    const int64_t sleepTicks = TicksFromMilliseconds(EventQueryPollMilliseconds, pacing.ticksPerSecond);
    const int64_t giveUp = start + limit;
    int64_t now = start;
    bool held = false;
    bool done = platform.previousFrameDone();
    while (!done && now < giveUp) {
        held = true;
        if (now < yieldUntil) {
            platform.yield();
        } else {
            platform.sleepUntil(now + sleepTicks);
        }
        now = platform.readCounter();
        done = platform.previousFrameDone();
    }
    if (held) ++(done ? pacing.heldFrames : pacing.timedOutFrames);
}

}  // namespace

const char* FrameGateName(FrameGate gate)
{
    switch (gate) {
    case FrameGate::FrameLatencyWaitable:
        return "frame-latency waitable";
    case FrameGate::EventQuery:
        return "event query";
    case FrameGate::None:
        break;
    }
    return "nothing";
}

std::string DescribeFramePacing(const FramePacingRecord& pacing)
{
    char lowLatency[128];
    if (pacing.gate != FrameGate::None) {
        std::snprintf(lowLatency, sizeof lowLatency, "LowLatency=1 (gate: %s; held %lld of %lld frames, %lld timed out)",
                      FrameGateName(pacing.gate), static_cast<long long>(pacing.heldFrames),
                      static_cast<long long>(pacing.gatedFrames), static_cast<long long>(pacing.timedOutFrames));
    } else if (pacing.lowLatencyAsked) {
        std::snprintf(lowLatency, sizeof lowLatency, "LowLatency=0 (asked for, but nothing to wait on)");
    } else {
        std::snprintf(lowLatency, sizeof lowLatency, "LowLatency=0");
    }
    char cap[96];
    if (pacing.maxFrameRate > 0) {
        std::snprintf(cap, sizeof cap, "MaxFrameRate=%ld", static_cast<long>(pacing.maxFrameRate));
    } else if (pacing.maxFrameRateAsked > 0) {
        std::snprintf(cap, sizeof cap, "MaxFrameRate=0 (no cap: %ld is beyond the counter)",
                      static_cast<long>(pacing.maxFrameRateAsked));
    } else {
        std::snprintf(cap, sizeof cap, "MaxFrameRate=0 (no cap)");
    }
    return std::string("Frame pacing: ") + lowLatency + ", " + cap + "\n";
}

void ConfigureFramePacing(FramePacingRecord& pacing, int64_t ticksPerSecond, int32_t maxFrameRate, bool lowLatency,
                          FrameGate availableGate)
{
    pacing = FramePacingRecord{};
    pacing.ticksPerSecond = ticksPerSecond;
    pacing.lowLatencyAsked = lowLatency;
    pacing.maxFrameRateAsked = maxFrameRate;
    if (lowLatency && ticksPerSecond > 0) pacing.gate = availableGate;
    // A period shorter than one tick cannot be timed: such a cap holds nothing back.
    if (ticksPerSecond > 0 && maxFrameRate > 0 && maxFrameRate <= ticksPerSecond) pacing.maxFrameRate = maxFrameRate;
}

bool FramePacingEnabled(const FramePacingRecord& pacing)
{
    return pacing.gate != FrameGate::None || CapActive(pacing);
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
        // Early, and woken within a period of its time: the frame keeps its place on the grid.
        if (arrived < due && now - due < CapPeriod(pacing)) {
            ++pacing.framesSinceBase;
            return;
        }
    }
    pacing.base = now;
    pacing.framesSinceBase = 0;
    pacing.scheduled = true;
}

int64_t SleepMargin(const FramePacingRecord& pacing, int64_t platformMargin)
{
    int64_t latest = 0;
    int64_t second = 0;
    for (int i = 0; i < pacing.sleepLatenessCount; ++i) {
        const int64_t late = pacing.sleepLateness[i];
        if (late > latest) {
            second = latest;
            latest = late;
        } else if (late > second) {
            second = late;
        }
    }
    int64_t margin = second + second / 4;
    if (margin < platformMargin) margin = platformMargin;
    if (CapActive(pacing) && margin > CapPeriod(pacing) / 2) margin = CapPeriod(pacing) / 2;
    return margin;
}

int64_t LateStartTicks(const FramePacingRecord& pacing)
{
    return pacing.gate == FrameGate::FrameLatencyWaitable ? pacing.lateStart : 0;
}

void NoteFramePresented(FramePacingRecord& pacing, int64_t presentStart, int64_t presentEnd, bool queued)
{
    if (queued) pacing.waitableTaken = false;
    if (!queued || pacing.gate != FrameGate::FrameLatencyWaitable || pacing.gateOpened == 0 || presentEnd < presentStart) return;
    const int64_t presentTicks = presentEnd - presentStart;
    const int64_t frameTicks = presentEnd - pacing.gateOpened;
    pacing.gateOpened = 0;
    const int64_t startedLate = pacing.lateStart;
    if (startedLate == 0) {
        pacing.promptPresents[pacing.promptNext] = presentTicks;
        pacing.promptFrames[pacing.promptNext] = frameTicks;
        pacing.promptNext = (pacing.promptNext + 1) % LateStartSamples;
        if (pacing.promptCount < LateStartSamples) ++pacing.promptCount;
    } else {
        pacing.lateFrames[pacing.lateNext] = frameTicks;
        pacing.lateNext = (pacing.lateNext + 1) % LateStartSamples;
        if (pacing.lateCount < LateStartSamples) ++pacing.lateCount;
    }
    pacing.lateStart = 0;
    if (pacing.promptCount < LateStartSamples) return;

    const int64_t tolerance = TicksFromMilliseconds(LateStartToleranceMilliseconds, pacing.ticksPerSecond);
    const int64_t shortestPresent = Shortest(pacing.promptPresents, pacing.promptCount);
    // Present's own work was learned against a wait that has since changed: learn it again.
    if (pacing.presentOwnWork > 0 && std::llabs(shortestPresent - pacing.presentOwnWorkBasis) > tolerance) {
        pacing.presentOwnWork = 0;
    }
    if (startedLate > 0 && pacing.lateCount == LateStartSamples) {
        const int64_t excess = Shortest(pacing.lateFrames, pacing.lateCount) -
                               Shortest(pacing.promptFrames, pacing.promptCount);
        if (excess > tolerance) {
            // The late start went past Present's wait by the excess: the wait was startedLate less
            // it, and the rest of the shortest Present is its own work.
            pacing.presentOwnWork = shortestPresent - (startedLate - excess);
            pacing.presentOwnWorkBasis = shortestPresent;
        }
    }

    if (++pacing.framesToProbe >= LateStartProbeEvery) {
        pacing.framesToProbe = 0;
        return;
    }
    const int64_t late = shortestPresent - pacing.presentOwnWork -
                         TicksFromMilliseconds(LateStartSlackMilliseconds, pacing.ticksPerSecond);
    const int64_t limit = TicksFromMilliseconds(GateHoldLimitMilliseconds, pacing.ticksPerSecond);
    pacing.lateStart = late <= 0 ? 0 : (late > limit ? limit : late);
    // The late frames are judged at one late start: samples taken at another say nothing of it.
    if (pacing.lateStart > 0 && pacing.lateStart != pacing.lateSampledAt) {
        pacing.lateSampledAt = pacing.lateStart;
        pacing.lateCount = 0;
        pacing.lateNext = 0;
    }
}

int64_t WaitUntil(FramePacingRecord& pacing, const PacingPlatform& platform, int64_t deadline)
{
    int64_t now = platform.readCounter();
    // Sleep the bulk of the hold, then yield through the last stretch, where a sleep could wake too
    // late. The stretch is at most half the hold, so that a short hold still sleeps and goes on
    // teaching the margin how late sleeps wake.
    int64_t margin = SleepMargin(pacing, platform.sleepMarginTicks);
    if (margin > (deadline - now) / 2) margin = (deadline - now) / 2;
    if (now < deadline - margin) {
        platform.sleepUntil(deadline - margin);
        now = platform.readCounter();
        NoteSleepLateness(pacing, now - (deadline - margin));
    }
    while (now < deadline) {
        platform.yield();
        now = platform.readCounter();
    }
    return now;
}

int64_t PaceFrame(FramePacingRecord& pacing, const PacingPlatform& platform)
{
    if (!FramePacingEnabled(pacing)) return NotPaced;
    const int64_t start = platform.readCounter();
    int64_t now = start;

    if (pacing.gate != FrameGate::None) {
        HoldAtGate(pacing, platform, start);
        now = platform.readCounter();
        pacing.gateOpened = now;
        const int64_t late = LateStartTicks(pacing);
        if (late > 0) now = WaitUntil(pacing, platform, now + late);
    }

    if (CapActive(pacing)) {
        const int64_t arrived = now;
        now = WaitUntil(pacing, platform, NextFrameStart(pacing, now));
        BeginPacedFrame(pacing, arrived, now);
    }
    return now - start;
}
