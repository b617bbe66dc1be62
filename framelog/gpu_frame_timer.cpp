// The ring of GPU timestamp query sets (see gpu_frame_timer.h). Portable.
#include "framelog/gpu_frame_timer.h"

#include <cmath>

GpuFrameTimerRecord GpuFrameTimer;

namespace {

constexpr uint64_t NanosecondsPerSecond = 1000000000;
// Below this, rest * 10^9 + frequency / 2 fits 64 bits for every rest < frequency.
constexpr uint64_t MaxExactFrequency = 9000000000;
constexpr uint64_t MaxSeconds = 1000000;

}  // namespace

int64_t GpuTimestampsToNanoseconds(const GpuTimestamps& t)
{
    if (t.disjoint || t.frequency == 0 || t.end < t.start) return -1;
    const uint64_t ticks = t.end - t.start;
    // Whole seconds and the rest apart, so that no product overflows.
    const uint64_t whole = ticks / t.frequency;
    const uint64_t rest = ticks % t.frequency;
    // A span of days is no frame's: a counter gone wrong.
    if (whole > MaxSeconds) return -1;
    const uint64_t part = t.frequency <= MaxExactFrequency
                              ? (rest * NanosecondsPerSecond + t.frequency / 2) / t.frequency
                              : static_cast<uint64_t>(std::llround(static_cast<double>(rest) * 1e9 / static_cast<double>(t.frequency)));
    return static_cast<int64_t>(whole * NanosecondsPerSecond + part);
}

void StartGpuFrameTimer(GpuFrameTimerRecord& timer, const GpuQuerySource& source)
{
    timer = GpuFrameTimerRecord{};
    timer.source = source;
    timer.active = source.beginSet != nullptr && source.endSet != nullptr && source.readSet != nullptr;
}

uint32_t CollectGpuFrameTimes(GpuFrameTimerRecord& timer, GpuFrameTime* out)
{
    if (!timer.active) return 0;
    uint32_t settled = 0;
    // The oldest set first: the sets are taken in ring order, so the set after the next one to be
    // taken is the oldest. Every waiting set is asked, whatever an older one answered: on a GPU
    // that finishes frames in order a younger set is rarely ready first, but a set that was given
    // up must not hold the others back.
    for (uint32_t k = 0; k < GpuQuerySetCount; ++k) {
        const uint32_t index = (timer.next + k) % GpuQuerySetCount;
        GpuFrameTimerRecord::Set& set = timer.sets[index];
        if (set.state != GpuSetState::Waiting) continue;
        GpuTimestamps timestamps;
        const GpuQueryAnswer answer = timer.source.readSet(index, timestamps);
        GpuFrameTime figure{set.frame, -1};
        if (answer == GpuQueryAnswer::NotReady) {
            if (timer.frames - set.frame < GpuQueryPatienceFrames) continue;
            ++timer.givenUp;
        } else if (answer == GpuQueryAnswer::Ready) {
            figure.nanoseconds = GpuTimestampsToNanoseconds(timestamps);
            if (figure.nanoseconds >= 0) {
                ++timer.measured;
            } else {
                ++timer.unusable;
            }
        } else {
            ++timer.unusable;
        }
        set.state = GpuSetState::Free;
        out[settled++] = figure;
    }
    return settled;
}

bool BeginGpuFrame(GpuFrameTimerRecord& timer)
{
    if (!timer.active) return false;
    const uint64_t frame = timer.frames++;
    if (timer.open < GpuQuerySetCount) {
        // The previous frame never reached its end (the loop left it early): its set measured no
        // frame of its own and is free again; its frame gets no figure.
        timer.sets[timer.open].state = GpuSetState::Free;
        ++timer.unmeasured;
        timer.open = GpuQuerySetCount;
    }
    GpuFrameTimerRecord::Set& set = timer.sets[timer.next];
    if (set.state != GpuSetState::Free || !timer.source.beginSet(timer.next)) {
        ++timer.unmeasured;
        return false;
    }
    set.state = GpuSetState::Open;
    set.frame = frame;
    timer.open = timer.next;
    timer.next = (timer.next + 1) % GpuQuerySetCount;
    return true;
}

void EndGpuFrame(GpuFrameTimerRecord& timer)
{
    if (!timer.active || timer.open >= GpuQuerySetCount) return;
    timer.source.endSet(timer.open);
    timer.sets[timer.open].state = GpuSetState::Waiting;
    timer.open = GpuQuerySetCount;
}
