// Frame pacing: when the loop may start a frame's input. Two independent choices:
// - LowLatency (on by default): the loop does not read a frame's input until the frame's gate opens:
//   the swap chain says it can take another frame (the flip model's waitable object) or, where the
//   chain has no such object, the previous frame's GPU work is done (an event query). Without it the
//   driver queues up to a few frames, and a key read at the start of a frame reaches the screen
//   behind all of them.
// - MaxFrameRate (off by default): frames start no more often than the cap. The wait comes before
//   the frame reads its input, not after it draws, so the input is read as late as it can be.
//
// Portable: the decisions are here, the platform's waits (the swap chain's object, the GPU's event
// query, a high-resolution timer) arrive through PacingPlatform; timing/frame_pacing_win32.cpp
// fills it.
#pragma once

#include <cstdint>
#include <string>

// What LowLatency's wait waits on before a frame reads its input, strongest first.
enum class FrameGate {
    None,       // nothing: LowLatency off, or nothing to wait on
    SwapChain,  // the flip-model chain's frame-latency waitable object: it says when the chain can
                // take another frame, so no frame is queued anywhere when the input is read
    GpuEvent,   // an event query ended after each Present: the previous frame's GPU work is done
};

// How many of the cap's recent sleeps its margin is judged by.
constexpr int SleepLatenessWindow = 8;
// The late start behind the frame-latency waitable (see LateStartTicks): how many frames of each
// kind it is judged by (the frames that started at once, and those that started late), and how
// often one frame starts at once (a probe) while the late start is on.
constexpr int LateStartSamples = 4;
constexpr int LateStartProbeEvery = 32;

// The frame pacing in force, and what the settings asked for. The cap's schedule is in ticks of the
// high-resolution counter. Frame k after the schedule's base starts no earlier than base + k / rate
// seconds: computed from the base, not by adding a rounded period to the previous start, so a
// million frames at 60 a second start on the same grid as the first ten. A frame that arrives after
// its time (its predecessor took longer than the cap) starts at once and becomes the new base: the
// frames after it are not shortened to catch up, which would show as a burst of short frames after
// every hitch.
struct FramePacingRecord {
    int64_t ticksPerSecond = 0;
    int32_t maxFrameRate = 0;  // frames a second in force; 0: no cap
    FrameGate gate = FrameGate::None;
    bool lowLatencyAsked = false;
    int32_t maxFrameRateAsked = 0;
    int64_t base = 0;  // counter reading the schedule counts from
    int64_t framesSinceBase = 0;
    bool scheduled = false;  // a frame has started under the cap
    // How late the cap's last few sleeps woke, in ticks (a ring; count of them filled).
    int64_t sleepLateness[SleepLatenessWindow] = {};
    int sleepLatenessCount = 0;
    int sleepLatenessNext = 0;
    // How many frames met the gate, how many of them it held back until it opened (it was not yet
    // open at the first look), and how many it held for its whole limit without opening.
    int64_t gatedFrames = 0;
    int64_t heldFrames = 0;
    int64_t timedOutFrames = 0;
    // The last wait took the frame-latency waitable's count and no Present has given it back yet: a
    // Present that presented nothing (a window minimised or covered, where the implementation says
    // DXGI_STATUS_OCCLUDED) releases nothing, so the next frame goes ahead on the count it holds
    // instead of waiting out the limit for a release that is not coming.
    bool waitableTaken = false;
    // The late start behind the swap chain's gate (see LateStartTicks): when the gate last opened
    // and the late start in force. Of recent frames that started at once, how long Present took
    // and how long from the gate's opening to Present's end (rings; count of them filled); of
    // recent frames that started late by lateSampledAt, the time from the gate to Present's end.
    // What was learned of Present's own work (which a late start cannot absorb), and the shortest
    // prompt Present it was learned against; frames counted for the next probe.
    int64_t gateOpened = 0;
    int64_t lateStart = 0;
    int64_t promptPresents[LateStartSamples] = {};
    int64_t promptFrames[LateStartSamples] = {};
    int promptCount = 0;
    int promptNext = 0;
    int64_t lateFrames[LateStartSamples] = {};
    int lateCount = 0;
    int lateNext = 0;
    int64_t lateSampledAt = 0;
    int64_t presentOwnWork = 0;
    int64_t presentOwnWorkBasis = 0;
    int framesToProbe = 0;
};

extern FramePacingRecord FramePacing;

// The frame log summary's line on the pacing in force, e.g.
// "Frame pacing: LowLatency=1 (waits on the swap chain; held 950 of 1000 frames, 0 timed out),
// MaxFrameRate=60\n".
// What the settings asked for and is not in force is named: a LowLatency with nothing to wait on,
// a cap the counter cannot time.
std::string DescribeFramePacing(const FramePacingRecord& pacing);

// Sets the record from the settings and the gate the platform can offer (FrameGate::None when it
// has nothing to wait on). A cap of 0 or less, or one faster than the counter can time, is no cap.
void ConfigureFramePacing(FramePacingRecord& pacing, int64_t ticksPerSecond, int32_t maxFrameRate, bool lowLatency,
                          FrameGate availableGate);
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
// How long before a frame's time the cap stops sleeping and yields instead: a quarter more than the
// second-latest of the recent sleeps woke (one late wake, a pause of the whole process, is
// forgotten at once), at least the platform's margin, at most half a period (so the cap always
// sleeps through most of a long wait, and goes on learning how late its sleeps wake).
int64_t CapSleepMargin(const FramePacingRecord& pacing, int64_t platformMargin);

// What the pacing needs of the platform. Tests script it.
struct PacingPlatform {
    int64_t (*readCounter)() = nullptr;
    // True once the GPU has finished the work submitted up to the previous frame's Present (true
    // when nothing was submitted yet). FrameGate::GpuEvent.
    bool (*previousFrameDone)() = nullptr;
    // Waits until the swap chain can take another frame, at most the ticks given; true when it can
    // (false: it timed out). FrameGate::SwapChain.
    bool (*waitForSwapChain)(int64_t timeoutTicks) = nullptr;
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
// The longest the loop waits for its gate before it goes on regardless: a device that hangs or is
// lost must not stop the loop from taking Escape or the window's close from its queue.
constexpr double GateWaitLimitMilliseconds = 1000.0;

// Some swap chains open their gate when the previous frame's GPU work is done and make Present wait
// until that frame has reached the screen (DXVK presents on a thread of its own, and its Present
// waits for the previous frame's presentation): input read as the gate opens then grows stale
// inside Present. Behind the swap chain's gate the frame therefore starts late, so that it reaches
// Present about when Present can return:
// - Only after LateStartSamples frames that started at once, by the shortest Present among them
//   (one slow Present, such as the first, which compiles the first draw's shaders, decides
//   nothing), less LateStartMarginMilliseconds for the frame's own work.
// - Present's time can also be its own work, which no late start absorbs. A late start too long
//   shows in the time from the gate to Present's end: when the shortest of LateStartSamples late
//   frames exceeds the shortest of the prompt ones by more than LateStartToleranceMilliseconds,
//   every one of them was made longer by that much. What the late start did not absorb is then
//   counted as Present's own work and left out of the late start from then on (until the prompt
//   frames' shortest Present changes, when it is learned again).
// - Every LateStartProbeEvery frames one frame starts at once to see whether the wait is still
//   there: its input is read as without a late start, never earlier, and a wait that has gone
//   shows at once and ends the late start.
// Where Present returns at once, as the flip model's does on Windows, the late start is 0. The late
// start for the next frame, in ticks:
int64_t LateStartTicks(const FramePacingRecord& pacing);
constexpr double LateStartMarginMilliseconds = 1.0;
constexpr double LateStartToleranceMilliseconds = 0.5;
// After Present, which ran from presentStart to presentEnd and queued the frame (queued) or
// presented nothing (occluded, failed): what the next frame's late start is learned from, and
// whether the frame-latency waitable's count was given back.
void NoteFramePresented(FramePacingRecord& pacing, int64_t presentStart, int64_t presentEnd, bool queued);

// A frame that pacing did not hold back because no pacing is in force (the frame log's empty
// paced_ms); a paced frame's hold is 0 or more.
constexpr int64_t NotPaced = -1;

// Holds the frame back as the record says: first until its gate opens (LowLatency), then until the
// cap's time. Returns the ticks it held the frame back, NotPaced when no pacing is in force.
int64_t PaceFrame(FramePacingRecord& pacing, const PacingPlatform& platform);
