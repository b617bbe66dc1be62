// One row of the frame log: what a frame left in it, and its text in the CSV file. Portable.
#pragma once

#include <cstddef>
#include <cstdint>

// What one frame left in the log. Every time is in counter ticks.
struct FrameLogRow {
    uint64_t frame = 0;           // 0 for the first frame
    int64_t endTicks = 0;         // end of the frame's Present, from the start of the first frame's work
    int64_t frameTicks = 0;       // from the end of the previous Present (first frame: from the start
                                  // of its work) to the end of this one, less waitedTicks
    int64_t presentTicks = 0;     // inside Present
    int64_t workTicks = 0;        // from the start of the frame's work to the start of Present
    uint32_t inputs = 0;          // raw-input messages handled since the previous frame's Present
    int64_t latencyTicks = -1;    // from taking the oldest of them off the queue to the end of Present;
                                  // -1 without input
    int64_t waitedTicks = -1;     // how long the loop waited since the previous Present; -1 if it did not
    int64_t pacedTicks = -1;      // how long the frame was held back before its input (LowLatency,
                                  // MaxFrameRate); part of frameTicks; -1 while pacing is off
    int64_t gpuNanoseconds = -1;  // the GPU's time from the frame's first timestamp to its last, by
                                  // the GPU's own clock (framelog/gpu_frame_timer.h); -1: no figure
};

constexpr const char* FrameLogHeader =
    "frame,time_s,frame_ms,present_ms,work_ms,inputs,input_to_present_ms,waited_ms,paced_ms,gpu_ms\n";

// Room for the longest row FormatFrameLogRow writes, line end and terminator included.
constexpr std::size_t MaxFrameLogRowText = 192;

// Writes row as one CSV line (times rounded to whole microseconds: seconds with six decimals,
// milliseconds with three; the latency field empty without input, the wait's without a wait, the
// pacing's while pacing is off, the GPU time's without a figure). Returns the length written, without the terminator. No locale,
// no allocation.
std::size_t FormatFrameLogRow(char (&out)[MaxFrameLogRowText], const FrameLogRow& row, int64_t ticksPerSecond);
