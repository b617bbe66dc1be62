// The GPU's own time for each frame, from Direct3D 11 timestamp queries: a disjoint query around
// the frame, one timestamp before its first GPU work (the clear) and one after its last draw,
// before Present. The loop never waits for the GPU: each frame's queries form one set of a small
// ring, and a set's results are asked for without flushing at the start of later frames, a few
// frames late; a set whose results are not in yet is asked again on the next frame. A set that
// comes back disjoint (the GPU's clock changed its frequency or was interrupted), unreadable or
// with timestamps that run backwards gives no figure, never a wrong one. A frame that finds every
// set still waiting gets no set and no figure.
//
// Portable: the ring's bookkeeping and the tick conversion are here, behind a source of three
// functions; the Windows side issues and reads the queries (framelog/gpu_frame_timer_win32.cpp), and
// tests script a source. Nothing here allocates.
#pragma once

#include <cstdint>

// Sets in the ring: the GPU may run this many frames behind before a frame goes unmeasured.
inline constexpr uint32_t GpuQuerySetCount = 8;
// A set still unanswered this many frames after its own is given up (its frame gets no figure) and
// used again: a driver that never answers costs its figures, never the ring.
inline constexpr uint64_t GpuQueryPatienceFrames = 16;

enum class GpuQueryAnswer : uint8_t {
    NotReady,  // not yet: ask again later
    Ready,     // the timestamps are filled in
    Failed,    // the query cannot be read: no figure
};

// What a set's three queries answered.
struct GpuTimestamps {
    bool disjoint = true;    // the timestamps cannot be compared
    uint64_t frequency = 0;  // GPU ticks per second
    uint64_t start = 0;      // before the frame's first GPU work
    uint64_t end = 0;        // after its last draw
};

// The queries of one platform. Each function takes the set's index in the ring.
struct GpuQuerySource {
    // Opens the set's disjoint query and writes its first timestamp. False when nothing was issued.
    bool (*beginSet)(uint32_t set) = nullptr;
    // Writes the set's last timestamp and closes its disjoint query.
    void (*endSet)(uint32_t set) = nullptr;
    // Asks for the set's results without waiting for the GPU.
    GpuQueryAnswer (*readSet)(uint32_t set, GpuTimestamps& out) = nullptr;
};

// One frame's figure: its number (from 0, counted by BeginGpuFrame) and the GPU's time from the
// first timestamp to the last, in nanoseconds; -1 when the frame has no figure.
struct GpuFrameTime {
    uint64_t frame = 0;
    int64_t nanoseconds = -1;
};

enum class GpuSetState : uint8_t { Free,
                                   Open,
                                   Waiting };

struct GpuFrameTimerRecord {
    GpuQuerySource source;
    bool active = false;
    uint64_t frames = 0;  // frames begun
    struct Set {
        GpuSetState state = GpuSetState::Free;
        uint64_t frame = 0;
    } sets[GpuQuerySetCount];
    uint32_t next = 0;                 // the set the next frame takes, if it is free
    uint32_t open = GpuQuerySetCount;  // the set of the frame being built; GpuQuerySetCount: none
    // Counts for the record: frames measured, and frames that got no figure for each reason.
    uint64_t measured = 0;
    uint64_t unusable = 0;    // disjoint, unreadable or backwards
    uint64_t unmeasured = 0;  // no free set, or the source issued nothing
    uint64_t givenUp = 0;     // never answered within GpuQueryPatienceFrames
};

extern GpuFrameTimerRecord GpuFrameTimer;

// Starts the ring with source (inactive when any of its functions is missing).
void StartGpuFrameTimer(GpuFrameTimerRecord& timer, const GpuQuerySource& source);
// At the start of a frame's work: asks every waiting set for its results, oldest first, and
// writes the frames settled now (measured, or known to have no figure) to out, which has room for
// GpuQuerySetCount. Returns how many were written.
uint32_t CollectGpuFrameTimes(GpuFrameTimerRecord& timer, GpuFrameTime* out);
// Before the frame's first GPU work: opens the next set for this frame. False when the frame gets
// no set (all are waiting, or the source issued nothing): its figure is then known to be missing.
// The frame is counted either way.
bool BeginGpuFrame(GpuFrameTimerRecord& timer);
// After the frame's last draw, before Present: closes the frame's set, if it has one.
void EndGpuFrame(GpuFrameTimerRecord& timer);

// The time between two GPU timestamps in nanoseconds, or -1 when the answer gives none
// (disjoint, no frequency, the end before the start, or a span of days). Rounded to the
// nearest nanosecond; exact integer arithmetic for frequencies up to 9 GHz.
int64_t GpuTimestampsToNanoseconds(const GpuTimestamps& timestamps);
