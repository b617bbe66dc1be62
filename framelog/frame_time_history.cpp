// The ring of the latest frame times and the figures of the last second of frames (see
// frame_time_history.h). Portable.
#include "framelog/frame_time_history.h"

#include <algorithm>
#include <functional>

FrameTimeHistoryRecord FrameTimeHistory;

namespace {

constexpr double MillisecondsPerSecond = 1000.0;
constexpr uint64_t Percentile = 99;

void Push(FrameTimeHistoryRecord& h, FrameTimeEntry entry)
{
    h.entries[h.next] = entry;
    h.next = (h.next + 1) % FrameTimeHistoryRecord::Capacity;
    if (h.count < FrameTimeHistoryRecord::Capacity) ++h.count;
}

FrameTimeEntry& Newest(FrameTimeHistoryRecord& h)
{
    return h.entries[(h.next + FrameTimeHistoryRecord::Capacity - 1) % FrameTimeHistoryRecord::Capacity];
}

// Keeps the frame if it is among the SlowestKept slowest of the second so far.
void KeepIfSlow(FrameTimeHistoryRecord& h, float milliseconds)
{
    float* const heap = h.slowest;
    if (h.slowestCount < SlowestKept) {
        heap[h.slowestCount++] = milliseconds;
        std::push_heap(heap, heap + h.slowestCount, std::greater<float>());
    } else if (milliseconds > heap[0]) {
        std::pop_heap(heap, heap + SlowestKept, std::greater<float>());
        heap[SlowestKept - 1] = milliseconds;
        std::push_heap(heap, heap + SlowestKept, std::greater<float>());
    }
}

void CloseSecond(FrameTimeHistoryRecord& h)
{
    float sorted[SlowestKept] = {};  // at least one frame was kept: the one that closed the second
    std::copy(h.slowest, h.slowest + h.slowestCount, sorted);
    std::sort(sorted, sorted + h.slowestCount, std::greater<float>());
    const uint64_t n = h.countedFrames;
    const uint64_t rankFromFastest = (Percentile * n + 99) / 100;  // ceil(99 n / 100), in integers
    const auto k = static_cast<uint32_t>(std::min<uint64_t>(n - rankFromFastest + 1, h.slowestCount));
    h.worstMilliseconds = sorted[0];
    h.percentile99Milliseconds = sorted[k - 1];
    h.countedMilliseconds = 0;
    h.countedFrames = 0;
    h.slowestCount = 0;
}

double TicksToMilliseconds(const FrameTimeHistoryRecord& h, int64_t ticks)
{
    return static_cast<double>(ticks) * MillisecondsPerSecond / static_cast<double>(h.ticksPerSecond);
}

void PushFrame(FrameTimeHistoryRecord& h, double milliseconds, uint64_t frame)
{
    // A counter that went backwards (it should not) gives no negative frame.
    const float duration = static_cast<float>(std::max(milliseconds, 0.0));
    Push(h, FrameTimeEntry{duration, false, -1.0f, frame});
    KeepIfSlow(h, duration);
    ++h.countedFrames;
    h.countedMilliseconds += duration;
    if (h.countedMilliseconds >= MillisecondsPerSecond) CloseSecond(h);
}

}  // namespace

void StartFrameTimeHistory(FrameTimeHistoryRecord& history, int64_t ticksPerSecond)
{
    history = FrameTimeHistoryRecord{};
    history.ticksPerSecond = ticksPerSecond > 0 ? ticksPerSecond : 0;
}

void AddFrameTime(FrameTimeHistoryRecord& h, double milliseconds)
{
    PushFrame(h, milliseconds, h.framesEnded++);
}

void AddWaitTime(FrameTimeHistoryRecord& h, double milliseconds)
{
    const float duration = static_cast<float>(std::max(milliseconds, 0.0));
    // A wait that wakes for every message is still one wait until a frame ends.
    if (h.count > 0 && Newest(h).wait) {
        Newest(h).milliseconds += duration;
        return;
    }
    Push(h, FrameTimeEntry{duration, true});
}

void RecordFrameEnd(FrameTimeHistoryRecord& h, int64_t now)
{
    if (h.ticksPerSecond <= 0) return;
    const uint64_t frame = h.framesEnded++;
    if (h.stamped) PushFrame(h, TicksToMilliseconds(h, now - h.lastStamp), frame);
    h.lastStamp = now;
    h.stamped = true;
}

void RecordFrameWait(FrameTimeHistoryRecord& h, int64_t now)
{
    if (h.ticksPerSecond <= 0) return;
    // Before the first frame has ended there is nothing to tell the wait apart from.
    if (h.stamped) AddWaitTime(h, TicksToMilliseconds(h, now - h.lastStamp));
    h.lastStamp = now;
    h.stamped = true;
}

void SetFrameGpuTime(FrameTimeHistoryRecord& h, uint64_t frame, double milliseconds)
{
    constexpr uint32_t capacity = FrameTimeHistoryRecord::Capacity;
    const uint32_t depth = std::min(h.count, GpuTimeSearchDepth);
    for (uint32_t back = 1; back <= depth; ++back) {
        FrameTimeEntry& entry = h.entries[(h.next + capacity - back) % capacity];
        if (entry.wait || entry.frame != frame) continue;
        entry.gpuMilliseconds = milliseconds >= 0 ? static_cast<float>(milliseconds) : -1.0f;
        return;
    }
}

const FrameTimeEntry& FrameTimeAt(const FrameTimeHistoryRecord& h, uint32_t i)
{
    constexpr uint32_t capacity = FrameTimeHistoryRecord::Capacity;
    const uint32_t oldest = (h.next + capacity - h.count) % capacity;
    return h.entries[(oldest + i) % capacity];
}
