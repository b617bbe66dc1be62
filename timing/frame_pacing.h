// Frame pacing: when the loop may start a frame's input. Two independent choices, both off by
// default, and then the loop runs as fast as it can with whatever the driver queues:
// - LowLatency: the loop does not read a frame's input until the previous frame's GPU work is done.
//   Without it the driver queues up to a few frames, and a key read at the start of a frame reaches
//   the screen behind all of them; with it no frame is queued when input is read.
// - MaxFrameRate: frames start no more often than the cap. The wait comes before the frame reads
//   its input, not after it draws, so the cap adds no latency: the input is as fresh as it would be
//   without the cap.
//
// Portable: the decisions are here, the platform's waits (the GPU's event query, a high-resolution
// timer) arrive through PacingPlatform; timing/frame_pacing_win32.cpp fills it.
#pragma once

#include <cstdint>
#include <string>

// The cap's schedule, in ticks of the high-resolution counter. Frame k after the schedule's base
// starts no earlier than base + k / rate seconds: computed from the base, not by adding a rounded
// period to the previous start, so a million frames at 60 a second start on the same grid as the
// first ten. A frame that arrives after its time (its predecessor took longer than the cap) starts
// at once and becomes the new base: the frames after it are not shortened to catch up, which would
// show as a burst of short frames after every hitch.
struct FramePacingRecord {
    int64_t ticksPerSecond = 0;
    int32_t maxFrameRate = 0;  // frames a second; 0: no cap
    bool lowLatency = false;
    int64_t base = 0;  // counter reading the schedule counts from
    int64_t framesSinceBase = 0;
    bool scheduled = false;     // a frame has started under the cap
    int64_t sleepLateness = 0;  // how late the platform's sleeps have been waking, recently at worst
};

extern FramePacingRecord FramePacing;

// The frame log summary's line on the pacing the run had, as the settings asked for it:
// "Frame pacing: LowLatency=1, MaxFrameRate=60\n" ("MaxFrameRate=0 (no cap)" without a cap).
std::string DescribeFramePacing(bool lowLatency, int32_t maxFrameRate);

// Sets the record from the settings. A cap of 0 or less, or one faster than the counter can time,
// is no cap.
void StartFramePacing(FramePacingRecord& pacing, int64_t ticksPerSecond, int32_t maxFrameRate, bool lowLatency);
// True when the loop holds frames back in any way.
bool FramePacingEnabled(const FramePacingRecord& pacing);

// The counter reading before which the next frame may not start; a reading at or before now means
// at once.
int64_t NextFrameStart(const FramePacingRecord& pacing, int64_t now);
// The frame starts. arrived: the reading when the loop reached the cap's wait; now: when the wait
// ended. A frame that arrived early starts on its scheduled time (however late the platform woke
// it, as long as it woke within one period, so that the waiter's lateness does not add up); one
// that arrived late starts now and the schedule counts from it.
void BeginPacedFrame(FramePacingRecord& pacing, int64_t arrived, int64_t now);

// What the pacing needs of the platform. Tests script it.
struct PacingPlatform {
    int64_t (*readCounter)() = nullptr;
    // True once the GPU has finished the work submitted up to the previous frame's Present (true
    // when nothing was submitted yet).
    bool (*previousFrameDone)() = nullptr;
    // Gives the processor to any other ready thread and comes back at once.
    void (*yield)() = nullptr;
    // Sleeps until about the counter reading; may wake a little late, never much early.
    void (*sleepUntil)(int64_t deadline) = nullptr;
    // How early before a deadline sleeping stops and yielding takes over, at least: the platform's
    // sleeps wake up to about this late. Sleeps seen waking later widen it (FramePacingRecord).
    int64_t sleepMarginTicks = 0;
};

// The longest the GPU wait yields without sleeping: by then the GPU has a longer piece of work in
// hand (a frame held back by VSync, a slow frame), and polling on costs a core for nothing.
constexpr double GpuWaitYieldMilliseconds = 1.0;
// How long each sleep of a longer GPU wait lasts: short enough that the frame starts within this
// much of the GPU finishing.
constexpr double GpuWaitSleepMilliseconds = 0.5;
// The longest the loop waits for the GPU before it goes on regardless: a device that hangs or is
// lost must not stop the loop from taking Escape or the window's close from its queue.
constexpr double GpuWaitLimitMilliseconds = 1000.0;

// Holds the frame back as the record says: first until the previous frame's GPU work is done
// (LowLatency), then until the cap's time. Returns the ticks it held the frame back, 0 when it
// did not.
int64_t PaceFrame(FramePacingRecord& pacing, const PacingPlatform& platform);
