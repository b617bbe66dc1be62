// The durations of the latest frames, for the overlay's frame-time graph: a fixed ring of the last
// 240 entries, each a frame (from the end of one Present to the end of the next, read from the
// high-resolution counter) or a wait of the loop (the window minimised, or covered so that nothing
// of it can be seen, or full screen being put back), which is kept as a wait and never counted as
// a frame. Beside the ring, the figures of the last closed second of frames: its 99th-percentile
// frame time and its worst frame.
//
// Each frame entry may also get the GPU's time of its frame (framelog/gpu_frame_timer.h), which
// comes a few frames after the frame itself: entries carry the frame's number to find it by.
//
// Portable: every reading arrives as counter ticks with the counter's frequency; the Windows side
// reads QueryPerformanceCounter (app/performance_sources_win32.cpp). Nothing here allocates.
#pragma once

#include <cstdint>

struct FrameTimeEntry {
    float milliseconds = 0;      // the frame's duration, or how long the wait lasted
    bool wait = false;           // a wait of the loop, not a frame
    float gpuMilliseconds = -1;  // the GPU's time of the frame; -1: none (yet)
    uint64_t frame = 0;          // the frame's number, counted by RecordFrameEnd from 0
};

// The slowest frames of the second being counted, kept to find its 99th-percentile frame time,
// taken as the frame log's summary takes it (nearest rank): of n frames sorted from the fastest,
// the one at rank ceil(99 n / 100), that is the k-th slowest with k = n - ceil(99 n / 100) + 1
// (the slowest up to 99 frames, the second slowest from 100 to 199, ...). Exact up to
// 100 x SlowestKept - 1 frames a second; beyond that the slowest kept frame stands for it, an
// upper bound.
inline constexpr uint32_t SlowestKept = 128;

struct FrameTimeHistoryRecord {
    static constexpr uint32_t Capacity = 240;

    FrameTimeEntry entries[Capacity];
    uint32_t next = 0;   // the slot the next entry goes to
    uint32_t count = 0;  // entries held, at most Capacity

    int64_t ticksPerSecond = 0;  // 0: not started, readings are ignored
    int64_t lastStamp = 0;       // end of the latest frame or wait
    bool stamped = false;        // false until the first frame has ended
    uint64_t framesEnded = 0;    // frames ended so far, the first one (which only stamps) included

    // The second being counted: frames until their durations add up to a second.
    double countedMilliseconds = 0;
    uint32_t countedFrames = 0;
    float slowest[SlowestKept] = {};  // a min-heap of the slowest frames so far
    uint32_t slowestCount = 0;

    // The last closed second; -1 until one has closed.
    float percentile99Milliseconds = -1;
    float worstMilliseconds = -1;
};

extern FrameTimeHistoryRecord FrameTimeHistory;

// Empties the record and starts it with the counter's frequency (ticks per second).
void StartFrameTimeHistory(FrameTimeHistoryRecord& history, int64_t ticksPerSecond);

// A frame's Present ended at now: the frame since the previous end (or since a wait ended) enters
// the ring. The first call only sets the mark, as no frame before it was measured.
void RecordFrameEnd(FrameTimeHistoryRecord& history, int64_t now);
// A wait of the loop ended at now: the time since the last frame ended is kept as a wait (a run of
// waits with no frame between them is one wait), and the next frame counts from now.
void RecordFrameWait(FrameTimeHistoryRecord& history, int64_t now);

// The same, with the durations already in milliseconds. A frame added so counts as ended.
void AddFrameTime(FrameTimeHistoryRecord& history, double milliseconds);
void AddWaitTime(FrameTimeHistoryRecord& history, double milliseconds);

// The GPU's time of frame (its number as RecordFrameEnd counts them): goes on the frame's entry while
// the entry is among the newest GpuTimeSearchDepth; otherwise (the frame only stamped the start, or
// is long gone) it is dropped.
void SetFrameGpuTime(FrameTimeHistoryRecord& history, uint64_t frame, double milliseconds);
inline constexpr uint32_t GpuTimeSearchDepth = 32;

// Entry i of the ring, from 0 for the oldest held to count - 1 for the newest.
const FrameTimeEntry& FrameTimeAt(const FrameTimeHistoryRecord& history, uint32_t i);
