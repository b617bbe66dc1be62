// Frame pacing: when the loop may start a frame's input. It holds the frame back (its hold, the
// frame log's paced_ms) for two independent choices:
// - LowLatency (on by default): the frame is held at its gate until the gate opens: the flip-model
//   swap chain's frame-latency waitable says the chain can take another frame or, where the chain
//   has none, the event query ended after the previous Present says that frame's GPU work is done.
//   Without it the driver queues up to a few frames, and a key read at the start of a frame
//   reaches the screen behind all of them.
// - MaxFrameRate (off by default): frames start no more often than the cap. The hold comes before
//   the frame reads its input, not after it draws, so the input is read as late as it can be.
// Every hold until a time (the cap's, the late start's) goes through WaitUntil, the one place a
// frame sleeps towards a deadline.
//
// The words: a frame is held (the pacing's hold); the gate opens or its hold times out; the
// loop's wait (pacing/loop_wait.h) is the time no frame is drawn at all.
//
// Portable: the decisions are here, the platform's calls (the frame-latency waitable, the event
// query, a high-resolution timer) arrive through PacingPlatform; pacing/frame_pacing_win32.cpp
// fills it.
#pragma once

#include <cstdint>
#include <string>

// Where LowLatency holds a frame before it reads its input, strongest first.
enum class FrameGate {
    None,                  // nothing: LowLatency off, or nothing to wait on
    FrameLatencyWaitable,  // the flip-model chain's frame-latency waitable object: it opens when the
                           // chain can take another frame, so no frame is queued anywhere when the
                           // input is read
    EventQuery,            // an event query ended after each Present: it opens when the previous
                           // frame's GPU work is done
};

// The gate's name in the summary and on the overlay: "frame-latency waitable", "event query",
// "nothing".
const char* FrameGateName(FrameGate gate);

// How many of the recent sleeps the sleep's margin is judged by.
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
    // The late start behind the frame-latency waitable (see LateStartTicks): when the gate last opened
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
// "Frame pacing: LowLatency=1 (gate: frame-latency waitable; held 950 of 1000 frames, 0 timed
// out), MaxFrameRate=60\n".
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
// The frame starts. arrived: the reading when the loop reached the cap's hold; now: when the hold
// ended. A frame that arrived early starts on its scheduled time (however late the platform woke
// it, as long as it woke within one period, so that the sleep's lateness does not add up); one
// that arrived late starts now and the schedule counts from it.
void BeginPacedFrame(FramePacingRecord& pacing, int64_t arrived, int64_t now);
// The sleep's margin: how long before a deadline WaitUntil stops sleeping and yields instead. A
// quarter more than the second-latest of the recent sleeps woke (one late wake, a pause of the
// whole process, is forgotten at once), at least the platform's margin, and with a cap at most
// half its period (so the cap always sleeps through most of its hold, and goes on learning how
// late its sleeps wake).
int64_t SleepMargin(const FramePacingRecord& pacing, int64_t platformMargin);

// What the pacing needs of the platform. Tests script it.
struct PacingPlatform {
    int64_t (*readCounter)() = nullptr;
    // True once the GPU has finished the work submitted up to the previous frame's Present (true
    // when nothing was submitted yet). FrameGate::EventQuery.
    bool (*previousFrameDone)() = nullptr;
    // Waits on the frame-latency waitable until the chain can take another frame, at most the ticks
    // given; true when it can (false: it timed out). FrameGate::FrameLatencyWaitable.
    bool (*waitOnFrameLatencyWaitable)(int64_t timeoutTicks) = nullptr;
    // Gives the processor to any other ready thread and comes back at once.
    void (*yield)() = nullptr;
    // Sleeps until about the counter reading; may wake a little late, never much early.
    void (*sleepUntil)(int64_t deadline) = nullptr;
    // The sleep's margin at least: the platform's sleeps wake up to about this late. Sleeps seen
    // waking later widen it (SleepMargin).
    int64_t sleepMarginTicks = 0;
};

// The longest the hold at the event query yields between polls without sleeping: by then the GPU
// has a longer piece of work in hand (a frame held back by VSync, a slow frame), and polling on
// costs a core for nothing.
constexpr double EventQueryYieldMilliseconds = 1.0;
// After that, how long the hold sleeps between polls of the event query: short enough that the
// frame starts within this much of the GPU finishing. (The one sleep not towards a deadline, so not
// through WaitUntil: a poll's pause has no time to meet, and WaitUntil's margin would turn it into
// yields.)
constexpr double EventQueryPollMilliseconds = 0.5;
// The longest a frame is held at its gate before the loop goes on regardless (the hold timed out):
// a device that hangs or is lost must not stop the loop from taking Escape or the window's close
// from its queue.
constexpr double GateHoldLimitMilliseconds = 1000.0;

// Some swap chains open their frame-latency waitable when the previous frame's GPU work is done and
// make Present wait until that frame has reached the screen (DXVK presents on a thread of its own,
// and its Present waits for the previous frame's presentation): input read as the gate opens then
// grows stale inside Present. Behind the frame-latency waitable the frame is therefore held a
// little longer (its late start, through WaitUntil), so that it reaches Present about when Present
// can return:
// - Only after LateStartSamples frames that started at once, by the shortest Present among them
//   (one slow Present, such as the first, which compiles the first draw's shaders, decides
//   nothing), less LateStartSlackMilliseconds for the frame's own work.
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
constexpr double LateStartSlackMilliseconds = 1.0;
constexpr double LateStartToleranceMilliseconds = 0.5;
// After Present, which ran from presentStart to presentEnd and queued the frame (queued) or
// presented nothing (occluded, failed): what the next frame's late start is learned from, and
// whether the frame-latency waitable's count was given back.
void NoteFramePresented(FramePacingRecord& pacing, int64_t presentStart, int64_t presentEnd, bool queued);

// A frame that pacing did not hold back because no pacing is in force (the frame log's empty
// paced_ms); a paced frame's hold is 0 or more.
constexpr int64_t NotPaced = -1;

// Holds the frame back until deadline (a counter reading): sleeps until the sleep's margin
// (SleepMargin) before it, learns how late that sleep woke, and yields the rest. The only place a
// frame sleeps towards a time. Returns the reading when it returned, at or after the deadline.
int64_t WaitUntil(FramePacingRecord& pacing, const PacingPlatform& platform, int64_t deadline);

// Holds the frame back as the record says: first at its gate until it opens (LowLatency), behind
// the frame-latency waitable then by the late start, then until the cap's time. Returns the ticks
// it held the frame back, NotPaced when no pacing is in force.
int64_t PaceFrame(FramePacingRecord& pacing, const PacingPlatform& platform);
