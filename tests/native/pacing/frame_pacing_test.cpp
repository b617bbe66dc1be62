// Frame pacing's decisions through its platform seam: the gate holds the frame's input back until
// the frame-latency waitable opens (the chain can take a frame) or the event query says the previous
// frame's GPU work is done (that hold yields before it sleeps between polls), and a hold that
// reaches its limit is counted as timed out; behind the frame-latency waitable the frame starts as
// late as Present would make it wait, learned from several prompt frames, without Present's own
// work, and probed again; the cap's schedule counts from the previous frame's start, keeps its grid
// over a long run however late the sleeps wake, does not pay a late frame back with short ones, and
// forgets a single late wake; the summary says what is in force.
#include "pacing/frame_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The tests' counter runs at ten million ticks per second, as Windows' usually does.
constexpr int64_t CounterFrequency = 10000000;
constexpr int64_t Millisecond = CounterFrequency / 1000;

// A scripted platform: a clock that moves only when the pacing sleeps or yields (or a frame's work
// is simulated), a GPU that finishes after so many polls, and sleeps that wake a set time late.
struct ScriptedPlatform {
    static inline int64_t now = 0;
    static inline int pollsUntilDone = 0;
    static inline int polls = 0;
    static inline int yields = 0;
    static inline std::vector<int64_t> sleeps;  // how long each sleep was asked to last
    static inline int64_t sleepLateness = 0;
    static inline int64_t yieldTicks = 0;                // how long a yield takes
    static inline int64_t chainReadyAt = 0;              // the swap chain takes a frame from this reading on
    static inline std::vector<int64_t> chainWaits;       // the time-out of each wait on the swap chain
    static inline std::vector<int64_t> sleepLatenesses;  // per sleep, in order; then sleepLateness

    static void Reset()
    {
        now = 1000 * Millisecond;
        pollsUntilDone = 0;
        polls = 0;
        yields = 0;
        sleeps.clear();
        sleepLateness = 0;
        yieldTicks = Millisecond / 100;
        chainReadyAt = 0;
        chainWaits.clear();
        sleepLatenesses.clear();
    }
    static int64_t ReadCounter() { return now; }
    static bool PreviousFrameDone() { return ++polls > pollsUntilDone; }
    static void Yield()
    {
        ++yields;
        now += yieldTicks;
    }
    static void SleepUntil(int64_t deadline)
    {
        const std::size_t index = sleeps.size();
        sleeps.push_back(deadline - now);
        if (deadline > now) now = deadline;
        now += index < sleepLatenesses.size() ? sleepLatenesses[index] : sleepLateness;
    }
    static bool WaitOnFrameLatencyWaitable(int64_t timeout)
    {
        chainWaits.push_back(timeout);
        if (now >= chainReadyAt) return true;
        if (chainReadyAt - now > timeout) {
            now += timeout;
            return false;
        }
        now = chainReadyAt;
        return true;
    }
    static PacingPlatform Platform()
    {
        PacingPlatform p;
        p.readCounter = ReadCounter;
        p.previousFrameDone = PreviousFrameDone;
        p.yield = Yield;
        p.sleepUntil = SleepUntil;
        p.waitOnFrameLatencyWaitable = WaitOnFrameLatencyWaitable;
        p.sleepMarginTicks = Millisecond;
        return p;
    }
};

class FramePacingTest : public ::testing::Test {
protected:
    void SetUp() override { ScriptedPlatform::Reset(); }
    // The settings' two keys, with the gate the platform offers LowLatency.
    void Configure(int32_t maxFrameRate, bool lowLatency, FrameGate gate = FrameGate::EventQuery)
    {
        ConfigureFramePacing(pacing, CounterFrequency, maxFrameRate, lowLatency, gate);
    }
    FramePacingRecord pacing;
    const PacingPlatform platform = ScriptedPlatform::Platform();
};

TEST_F(FramePacingTest, OffHoldsNothingBackAndAsksNothing)
{
    Configure(0, false);
    EXPECT_FALSE(FramePacingEnabled(pacing));
    ScriptedPlatform::pollsUntilDone = 5;
    EXPECT_EQ(PaceFrame(pacing, platform), NotPaced);
    EXPECT_EQ(ScriptedPlatform::polls, 0);
    EXPECT_EQ(ScriptedPlatform::now, 1000 * Millisecond);
}

TEST_F(FramePacingTest, AGpuStillBusyHoldsTheInputBackUntilItIsDone)
{
    Configure(0, true);
    ScriptedPlatform::pollsUntilDone = 30;
    const int64_t start = ScriptedPlatform::now;
    const int64_t held = PaceFrame(pacing, platform);
    // It returned only once the query said done, and says how long that took.
    EXPECT_EQ(ScriptedPlatform::polls, 31);
    EXPECT_EQ(held, ScriptedPlatform::now - start);
    EXPECT_GT(held, 0);
}

TEST_F(FramePacingTest, TheEventQueryHoldYieldsFirstThenSleepsInShortSlices)
{
    Configure(0, true);
    ScriptedPlatform::yieldTicks = Millisecond / 10;
    ScriptedPlatform::pollsUntilDone = 40;  // 10 yields make the first millisecond
    PaceFrame(pacing, platform);
    EXPECT_EQ(ScriptedPlatform::yields, 10);
    ASSERT_EQ(ScriptedPlatform::sleeps.size(), 30u);
    for (const int64_t sleep : ScriptedPlatform::sleeps) EXPECT_EQ(sleep, Millisecond / 2);
}

TEST_F(FramePacingTest, AGpuThatNeverFinishesIsNotWaitedForBeyondTheLimit)
{
    Configure(0, true);
    ScriptedPlatform::pollsUntilDone = 1 << 30;
    const int64_t held = PaceFrame(pacing, platform);
    EXPECT_GE(held, static_cast<int64_t>(GateHoldLimitMilliseconds) * Millisecond);
    EXPECT_LT(held, static_cast<int64_t>(GateHoldLimitMilliseconds + 1) * Millisecond);
    // A time-out, not a hold: the gate never opened.
    EXPECT_EQ(pacing.heldFrames, 0);
    EXPECT_EQ(pacing.timedOutFrames, 1);
}

TEST_F(FramePacingTest, AGpuAlreadyDoneCostsOnePoll)
{
    Configure(0, true);
    EXPECT_EQ(PaceFrame(pacing, platform), 0);
    EXPECT_EQ(ScriptedPlatform::polls, 1);
    EXPECT_EQ(ScriptedPlatform::yields, 0);
}

// Runs frames of the given work length under the cap; returns each frame's start.
std::vector<int64_t> RunCappedFrames(FramePacingRecord& pacing, const PacingPlatform& platform, int frames,
                                     int64_t work)
{
    std::vector<int64_t> starts;
    for (int i = 0; i < frames; ++i) {
        PaceFrame(pacing, platform);
        starts.push_back(ScriptedPlatform::now);
        ScriptedPlatform::now += work;
    }
    return starts;
}

TEST_F(FramePacingTest, TheCapsFirstFrameStartsAtOnceAndTheNextOnePeriodAfterIt)
{
    Configure(100, false);
    const std::vector<int64_t> starts = RunCappedFrames(pacing, platform, 2, 3 * Millisecond);
    EXPECT_EQ(starts[0], 1000 * Millisecond);
    // The deadline counts from the previous frame's start, not from the end of its work.
    EXPECT_EQ(starts[1], starts[0] + 10 * Millisecond);
    // The bulk was slept, the last millisecond yielded.
    ASSERT_EQ(ScriptedPlatform::sleeps.size(), 1u);
    EXPECT_EQ(ScriptedPlatform::sleeps[0], 6 * Millisecond);
}

TEST_F(FramePacingTest, TheCapKeepsItsGridOverAThousandFramesThoughEverySleepWakesLate)
{
    // 60 a second does not divide the counter's frequency: a rounded period would drift.
    Configure(60, false);
    ScriptedPlatform::sleepLateness = Millisecond * 3 / 2;  // later than the margin allows for
    const std::vector<int64_t> starts = RunCappedFrames(pacing, platform, 1001, 5 * Millisecond);
    // Frame k is due k / 60 s after the first, never started before it. The first sleeps overshoot
    // by what the margin did not yet know (half a millisecond); once two of them have shown how
    // late they wake, every start is within one yield of its time. A period rounded to whole
    // ticks would drift by a third of a tick a frame, more than a yield by the thousandth.
    for (int k = 0; k <= 1000; ++k) {
        const int64_t due = starts[0] + k * CounterFrequency / 60;
        ASSERT_GE(starts[k], due) << "frame " << k;
        ASSERT_LE(starts[k], due + (k < 3 ? Millisecond / 2 : ScriptedPlatform::yieldTicks)) << "frame " << k;
    }
}

TEST_F(FramePacingTest, SleepsThatWakeLateWidenTheYieldedStretchSoFramesStartOnTime)
{
    Configure(60, false);
    ScriptedPlatform::sleepLateness = 3 * Millisecond;  // three times the platform's stated margin
    const std::vector<int64_t> starts = RunCappedFrames(pacing, platform, 200, 2 * Millisecond);
    // The first sleeps wake late; from then on the pacing sleeps that much earlier and yields the
    // rest, so every start is within a yield's step of its time.
    for (int k = 3; k < 200; ++k) {
        const int64_t due = starts[0] + k * CounterFrequency / 60;
        ASSERT_GE(starts[k], due) << "frame " << k;
        ASSERT_LE(starts[k], due + ScriptedPlatform::yieldTicks) << "frame " << k;
    }
}

TEST_F(FramePacingTest, ALateFrameIsNotPaidBackByShortOnes)
{
    Configure(100, false);
    PaceFrame(pacing, platform);
    const int64_t first = ScriptedPlatform::now;
    ScriptedPlatform::now += 35 * Millisecond;  // a hitch: three and a half periods of work
    PaceFrame(pacing, platform);
    const int64_t late = ScriptedPlatform::now;
    EXPECT_EQ(late, first + 35 * Millisecond);  // it starts at once
    std::vector<int64_t> starts = {late};
    for (int i = 0; i < 5; ++i) {
        ScriptedPlatform::now += 2 * Millisecond;
        PaceFrame(pacing, platform);
        starts.push_back(ScriptedPlatform::now);
    }
    // Every frame after it keeps the full period; none is cut short to catch up with the old grid.
    for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], 10 * Millisecond);
}

TEST_F(FramePacingTest, BothWaitsTheGpuFirstThenTheCap)
{
    Configure(100, true);
    PaceFrame(pacing, platform);
    const int64_t first = ScriptedPlatform::now;
    ScriptedPlatform::now += 2 * Millisecond;
    ScriptedPlatform::pollsUntilDone = ScriptedPlatform::polls + 50;  // half a millisecond of yields
    const int64_t held = PaceFrame(pacing, platform);
    EXPECT_EQ(ScriptedPlatform::now, first + 10 * Millisecond);
    EXPECT_EQ(held, 8 * Millisecond);
}

TEST_F(FramePacingTest, CapsTheCounterCannotTimeAreNoCap)
{
    const int32_t rates[] = {0, -60, static_cast<int32_t>(CounterFrequency + 1), INT32_MAX};
    for (const int32_t rate : rates) {
        Configure(rate, false);
        EXPECT_FALSE(FramePacingEnabled(pacing)) << rate;
        EXPECT_EQ(NextFrameStart(pacing, 42), 42) << rate;
    }
}

TEST_F(FramePacingTest, LowLatencyWithNothingToWaitOnHoldsNothing)
{
    Configure(0, true, FrameGate::None);
    EXPECT_FALSE(FramePacingEnabled(pacing));
    EXPECT_EQ(PaceFrame(pacing, platform), NotPaced);
    EXPECT_EQ(ScriptedPlatform::polls, 0);
    EXPECT_TRUE(ScriptedPlatform::chainWaits.empty());
}

TEST_F(FramePacingTest, TheFrameLatencyWaitableHoldsTheInputBackUntilTheChainTakesAFrame)
{
    Configure(0, true, FrameGate::FrameLatencyWaitable);
    // Ready at once: one look, not counted as held.
    EXPECT_EQ(PaceFrame(pacing, platform), 0);
    EXPECT_EQ(ScriptedPlatform::chainWaits, std::vector<int64_t>{0});
    // Not ready: a look, then one wait with the limit as its time-out, which ends when the chain is.
    NoteFramePresented(pacing, ScriptedPlatform::now, ScriptedPlatform::now, true);
    ScriptedPlatform::chainWaits.clear();
    ScriptedPlatform::chainReadyAt = ScriptedPlatform::now + 7 * Millisecond;
    EXPECT_EQ(PaceFrame(pacing, platform), 7 * Millisecond);
    const int64_t limit = static_cast<int64_t>(GateHoldLimitMilliseconds) * Millisecond;
    EXPECT_EQ(ScriptedPlatform::chainWaits, (std::vector<int64_t>{0, limit}));
    EXPECT_EQ(pacing.gatedFrames, 2);
    EXPECT_EQ(pacing.heldFrames, 1);
    // A chain that never becomes ready is not waited for beyond the limit.
    NoteFramePresented(pacing, ScriptedPlatform::now, ScriptedPlatform::now, true);
    ScriptedPlatform::chainReadyAt = ScriptedPlatform::now + 10 * limit;
    EXPECT_EQ(PaceFrame(pacing, platform), limit);
    // That frame timed out: it is counted apart from the frames the gate held until it opened.
    EXPECT_EQ(pacing.gatedFrames, 3);
    EXPECT_EQ(pacing.heldFrames, 1);
    EXPECT_EQ(pacing.timedOutFrames, 1);
}

TEST_F(FramePacingTest, AFrameWhosePresentPresentedNothingGoesAheadOnTheCountItHolds)
{
    // The frame-latency waitable is a semaphore that each Present releases once. A Present that
    // presented nothing (occluded) released nothing: the next frame must not wait for a release that
    // is not coming, while a frame after a Present that queued its frame waits as usual.
    Configure(0, true, FrameGate::FrameLatencyWaitable);
    const int64_t limit = static_cast<int64_t>(GateHoldLimitMilliseconds) * Millisecond;
    EXPECT_EQ(PaceFrame(pacing, platform), 0);
    NoteFramePresented(pacing, ScriptedPlatform::now, ScriptedPlatform::now, false);
    ScriptedPlatform::chainReadyAt = ScriptedPlatform::now + 10 * limit;  // no release is coming
    ScriptedPlatform::chainWaits.clear();
    EXPECT_EQ(PaceFrame(pacing, platform), 0);
    EXPECT_TRUE(ScriptedPlatform::chainWaits.empty());
    // That frame's Present queued it: the one after it waits at the gate again.
    NoteFramePresented(pacing, ScriptedPlatform::now, ScriptedPlatform::now, true);
    ScriptedPlatform::chainReadyAt = ScriptedPlatform::now + 3 * Millisecond;
    EXPECT_EQ(PaceFrame(pacing, platform), 3 * Millisecond);
    EXPECT_EQ(ScriptedPlatform::chainWaits, (std::vector<int64_t>{0, limit}));
    EXPECT_EQ(pacing.timedOutFrames, 0);
}

// Frames behind the frame-latency waitable. Present waits until readyAfter after the gate opened (the
// previous frame reaching the screen), and then, or at once when that has passed, takes presentWork
// of its own. The frame's own work between the drain and Present takes work. Per frame: when the
// gate opened, when the input was read (the end of PaceFrame), when Present returned, and when it
// would have returned had the frame started at once.
struct ChainFrame {
    int64_t gateOpened, inputRead, presentEnd, promptEnd;
    bool Prompt() const { return inputRead == gateOpened; }
    // How much longer than a prompt frame this one took from its gate to Present's end.
    int64_t Lengthened() const { return presentEnd - promptEnd; }
};
struct ChainStep {
    int64_t readyAfter, presentWork;
};
constexpr int64_t ChainWork = Millisecond / 5;
// Runs frames whose Present the script describes, frame by frame.
template <typename Script>
std::vector<ChainFrame> RunChainFrames(FramePacingRecord& pacing, const PacingPlatform& platform, int frames,
                                       Script script)
{
    std::vector<ChainFrame> run;
    for (int i = 0; i < frames; ++i) {
        const ChainStep step = script(i);
        PaceFrame(pacing, platform);
        const int64_t inputRead = ScriptedPlatform::now;
        const int64_t gateOpened = pacing.gateOpened;
        ScriptedPlatform::now += ChainWork;
        const int64_t presentStart = ScriptedPlatform::now;
        const int64_t presentEnd = std::max(presentStart, gateOpened + step.readyAfter) + step.presentWork;
        const int64_t promptEnd = std::max(gateOpened + ChainWork, gateOpened + step.readyAfter) + step.presentWork;
        ScriptedPlatform::now = presentEnd;
        NoteFramePresented(pacing, presentStart, presentEnd, true);
        run.push_back({gateOpened, inputRead, presentEnd, promptEnd});
        // The next frame's gate opens a little after this Present.
        ScriptedPlatform::chainReadyAt = presentEnd + Millisecond;
    }
    return run;
}
std::vector<ChainFrame> RunChainFrames(FramePacingRecord& pacing, const PacingPlatform& platform, int frames,
                                       int64_t readyAfter, int64_t presentWork)
{
    return RunChainFrames(pacing, platform, frames, [=](int) { return ChainStep{readyAfter, presentWork}; });
}

constexpr int64_t LateStartSlack = static_cast<int64_t>(LateStartSlackMilliseconds * Millisecond);

// Every run of LateStartProbeEvery frames from `from` on holds a prompt frame.
void ExpectAProbeInEveryInterval(const std::vector<ChainFrame>& run, std::size_t from)
{
    std::size_t lastPrompt = from;
    for (std::size_t i = from; i < run.size(); ++i) {
        if (run[i].Prompt()) lastPrompt = i;
        ASSERT_LT(i - lastPrompt, static_cast<std::size_t>(LateStartProbeEvery)) << "no probe up to frame " << i;
    }
}

TEST_F(FramePacingTest, BehindTheSwapChainTheFrameStartsAsLateAsPresentWouldMakeItWait)
{
    Configure(0, true, FrameGate::FrameLatencyWaitable);
    const int64_t presentWork = Millisecond / 10;
    const std::vector<ChainFrame> run = RunChainFrames(pacing, platform, 200, 6 * Millisecond, presentWork);
    // The first LateStartSamples frames start at once; from then on the input is read the margin
    // before the time Present would return, and the frames keep their length: Present still
    // returns when the previous frame is on the screen, never later. One probe in every
    // LateStartProbeEvery frames starts at once again.
    int prompt = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        EXPECT_EQ(run[i].Lengthened(), 0) << i;
        if (i < static_cast<std::size_t>(LateStartSamples)) EXPECT_TRUE(run[i].Prompt()) << i;
        if (run[i].Prompt()) {
            ++prompt;
            continue;
        }
        EXPECT_EQ(run[i].inputRead, run[i].gateOpened + 6 * Millisecond - ChainWork + presentWork - LateStartSlack)
            << i;
    }
    EXPECT_LE(prompt, LateStartSamples + static_cast<int>(run.size()) / LateStartProbeEvery);
    ExpectAProbeInEveryInterval(run, LateStartSamples);
}

TEST_F(FramePacingTest, OneSlowFirstPresentDoesNotStartTheFramesAfterItLate)
{
    // The first Present takes 100 ms (the first draw's shaders are compiled); every later one waits
    // 6 ms from the gate. No frame may start late by what the first one took: none is longer than
    // it would be had it started at once, and the late start still comes, by the later frames.
    Configure(0, true, FrameGate::FrameLatencyWaitable);
    const int64_t presentWork = Millisecond / 10;
    const std::vector<ChainFrame> run = RunChainFrames(pacing, platform, 100, [=](int frame) {
        return ChainStep{frame == 0 ? 100 * Millisecond : 6 * Millisecond, presentWork};
    });
    for (std::size_t i = 0; i < run.size(); ++i) EXPECT_EQ(run[i].Lengthened(), 0) << i;
    for (std::size_t i = LateStartSamples; i < run.size(); ++i) {
        if (run[i].Prompt()) continue;
        EXPECT_EQ(run[i].inputRead, run[i].gateOpened + 6 * Millisecond - ChainWork + presentWork - LateStartSlack)
            << i;
    }
    EXPECT_GT(LateStartTicks(pacing), 0);
}

TEST_F(FramePacingTest, APresentThatWaitsAndWorksIsStartedLateByItsWaitOnly)
{
    // Present waits 6 ms from the gate and then works 3 ms of its own, which no late start can
    // absorb. Started late by the whole Present, each frame would be 2 ms longer. After the
    // LateStartSamples late frames that show it, the late start leaves the work out: the frames keep
    // the length they have when they start at once, and still read their input late.
    Configure(0, true, FrameGate::FrameLatencyWaitable);
    const std::vector<ChainFrame> run = RunChainFrames(pacing, platform, 300, 6 * Millisecond, 3 * Millisecond);
    int lengthened = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        lengthened += run[i].Lengthened() > 0 ? 1 : 0;
        EXPECT_LE(run[i].Lengthened(), 3 * Millisecond - LateStartSlack) << i;
    }
    EXPECT_LE(lengthened, LateStartSamples);
    const std::size_t learned = 2 * LateStartSamples;
    for (std::size_t i = learned; i < run.size(); ++i) {
        EXPECT_EQ(run[i].Lengthened(), 0) << i;
        if (run[i].Prompt()) continue;
        EXPECT_EQ(run[i].inputRead, run[i].gateOpened + 6 * Millisecond - ChainWork - LateStartSlack) << i;
    }
    ExpectAProbeInEveryInterval(run, LateStartSamples);
}

TEST_F(FramePacingTest, WhenPresentsWaitEndsTheFramesStartAtOnceAgainWithinAProbeInterval)
{
    // Present waits 6 ms for 100 frames, then returns at once (say the window moved to a display
    // where presenting no longer waits). Started late with nothing to absorb it, every frame would
    // be longer by the late start: the next probe must see it and end the late start.
    Configure(0, true, FrameGate::FrameLatencyWaitable);
    constexpr int WaitEnds = 100;
    const std::vector<ChainFrame> run = RunChainFrames(pacing, platform, 300, [](int frame) {
        return ChainStep{frame < WaitEnds ? 6 * Millisecond : 0, Millisecond / 10};
    });
    // The late start was on as the wait ended.
    ASSERT_FALSE(run[WaitEnds - 2].Prompt() && run[WaitEnds - 1].Prompt());
    for (std::size_t i = WaitEnds + LateStartProbeEvery; i < run.size(); ++i) {
        EXPECT_TRUE(run[i].Prompt()) << i;
        EXPECT_EQ(run[i].Lengthened(), 0) << i;
    }
    EXPECT_EQ(LateStartTicks(pacing), 0);
}

TEST_F(FramePacingTest, TheLateStartSleepsThroughWaitUntilAndItsLearnedMargin)
{
    // Every sleep wakes 3 ms late. The late start sleeps as the cap does, through WaitUntil: once
    // two late starts have shown it, its sleeps end early enough that the input is read on time,
    // within one yield, and the frames keep their length.
    Configure(0, true, FrameGate::FrameLatencyWaitable);
    ScriptedPlatform::sleepLateness = 3 * Millisecond;
    const int64_t presentWork = Millisecond / 10;
    const std::vector<ChainFrame> run = RunChainFrames(pacing, platform, 100, 10 * Millisecond, presentWork);
    const int64_t late = 10 * Millisecond - ChainWork + presentWork - LateStartSlack;
    int lateFrames = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        if (run[i].Prompt()) continue;
        if (++lateFrames <= 2) continue;  // the margin is still learning
        EXPECT_GE(run[i].inputRead, run[i].gateOpened + late) << i;
        EXPECT_LE(run[i].inputRead, run[i].gateOpened + late + ScriptedPlatform::yieldTicks) << i;
        EXPECT_EQ(run[i].Lengthened(), 0) << i;
    }
    EXPECT_GT(lateFrames, 50);
}

TEST_F(FramePacingTest, BehindASwapChainWhosePresentReturnsAtOnceTheFrameStartsAtOnce)
{
    Configure(0, true, FrameGate::FrameLatencyWaitable);
    const std::vector<ChainFrame> run = RunChainFrames(pacing, platform, 40, 0, Millisecond / 10);
    for (const ChainFrame& frame : run) EXPECT_TRUE(frame.Prompt());
    EXPECT_EQ(LateStartTicks(pacing), 0);
}

TEST_F(FramePacingTest, APresentThatWorksRatherThanWaitsTurnsTheLateStartOff)
{
    // Present takes 4 ms of its own work and never waits: starting late would only make every
    // frame longer. After the LateStartSamples late frames that show it, the frames start at once
    // for good (the probes show the same Present).
    Configure(0, true, FrameGate::FrameLatencyWaitable);
    const std::vector<ChainFrame> run = RunChainFrames(pacing, platform, 300, 0, 4 * Millisecond);
    int late = 0;
    for (const ChainFrame& frame : run) late += frame.Prompt() ? 0 : 1;
    EXPECT_LE(late, LateStartSamples);
    EXPECT_EQ(LateStartTicks(pacing), 0);
}

TEST_F(FramePacingTest, TheEventQueryGateNeverStartsLate)
{
    Configure(0, true, FrameGate::EventQuery);
    for (int i = 0; i < 20; ++i) {
        PaceFrame(pacing, platform);
        NoteFramePresented(pacing, ScriptedPlatform::now, ScriptedPlatform::now + 8 * Millisecond, true);
    }
    EXPECT_EQ(LateStartTicks(pacing), 0);
}

TEST_F(FramePacingTest, OneSleepThatWakesFarTooLateIsForgottenAtOnce)
{
    // A pause of the whole process (a debugger, a busy machine) makes one sleep wake 50 ms late.
    // The cap must go on sleeping through its waits rather than yield a whole period away for good.
    Configure(60, false);
    ScriptedPlatform::sleepLatenesses = {0, 0, 0, 50 * Millisecond};
    ScriptedPlatform::sleepLateness = Millisecond / 10;
    RunCappedFrames(pacing, platform, 6, 2 * Millisecond);
    // Right after it the late wake is already forgotten: the margin is the platform's again.
    EXPECT_EQ(SleepMargin(pacing, Millisecond), Millisecond);
    RunCappedFrames(pacing, platform, 194, 2 * Millisecond);
    // Every capped frame after the first slept: the late wake did not stop the sleeping.
    EXPECT_GE(ScriptedPlatform::sleeps.size(), 198u);
    // And the stretch yielded before each frame's time is back to the platform's margin.
    EXPECT_EQ(SleepMargin(pacing, Millisecond), Millisecond);
    EXPECT_LT(ScriptedPlatform::yields, 200 * (Millisecond + Millisecond / 2) / ScriptedPlatform::yieldTicks);
}

TEST_F(FramePacingTest, TheYieldedStretchNeverExceedsHalfAPeriod)
{
    Configure(60, false);
    // Every sleep wakes 12 ms late, more than half the period: the cap still sleeps through most of
    // each wait rather than yield it away.
    ScriptedPlatform::sleepLateness = 12 * Millisecond;
    RunCappedFrames(pacing, platform, 50, Millisecond);
    EXPECT_EQ(SleepMargin(pacing, Millisecond), CounterFrequency / 60 / 2);
    EXPECT_GE(ScriptedPlatform::sleeps.size(), 48u);
}

TEST(FramePacingSummaryTest, SaysWhatIsInForceAndWhatWasAskedFor)
{
    struct Case {
        int32_t maxFrameRate;
        bool lowLatency;
        FrameGate gate;
        const char* line;
    };
    const Case cases[] = {
        {0, false, FrameGate::FrameLatencyWaitable, "Frame pacing: LowLatency=0, MaxFrameRate=0 (no cap)\n"},
        {0, true, FrameGate::FrameLatencyWaitable,
         "Frame pacing: LowLatency=1 (gate: frame-latency waitable; held 0 of 0 frames, 0 timed out), MaxFrameRate=0 (no cap)\n"},
        {144, true, FrameGate::EventQuery,
         "Frame pacing: LowLatency=1 (gate: event query; held 0 of 0 frames, 0 timed out), MaxFrameRate=144\n"},
        {60, true, FrameGate::None,
         "Frame pacing: LowLatency=0 (asked for, but nothing to wait on), MaxFrameRate=60\n"},
        {-5, false, FrameGate::None, "Frame pacing: LowLatency=0, MaxFrameRate=0 (no cap)\n"},
        {static_cast<int32_t>(CounterFrequency + 1), false, FrameGate::None,
         "Frame pacing: LowLatency=0, MaxFrameRate=0 (no cap: 10000001 is beyond the counter)\n"},
    };
    for (const Case& c : cases) {
        FramePacingRecord pacing;
        ConfigureFramePacing(pacing, CounterFrequency, c.maxFrameRate, c.lowLatency, c.gate);
        EXPECT_EQ(DescribeFramePacing(pacing), c.line);
    }
}

TEST(FramePacingSummaryTest, CountsTheFramesTheGateHeld)
{
    FramePacingRecord pacing;
    ConfigureFramePacing(pacing, CounterFrequency, 0, true, FrameGate::EventQuery);
    ScriptedPlatform::Reset();
    const PacingPlatform platform = ScriptedPlatform::Platform();
    ScriptedPlatform::pollsUntilDone = 0;
    PaceFrame(pacing, platform);  // done at once
    ScriptedPlatform::pollsUntilDone = ScriptedPlatform::polls + 3;
    PaceFrame(pacing, platform);  // held for three polls
    ScriptedPlatform::pollsUntilDone = 1 << 30;
    PaceFrame(pacing, platform);  // held for the whole limit: the GPU never finished
    EXPECT_EQ(DescribeFramePacing(pacing), "Frame pacing: LowLatency=1 (gate: event query; held 1 of 3 frames, 1 "
                                           "timed out), MaxFrameRate=0 (no cap)\n");
}

}  // namespace
