// Frame pacing's decisions through its platform seam: the GPU wait holds the frame's input back
// until the previous frame is done, and yields before it sleeps; the cap's schedule counts from
// the previous frame's start, keeps its grid over a long run however late the sleeps wake, and
// does not pay a late frame back with short ones.
#include "timing/frame_pacing.h"

#include <gtest/gtest.h>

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
    static inline int64_t yieldTicks = 0;  // how long a yield takes

    static void Reset()
    {
        now = 1000 * Millisecond;
        pollsUntilDone = 0;
        polls = 0;
        yields = 0;
        sleeps.clear();
        sleepLateness = 0;
        yieldTicks = Millisecond / 100;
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
        sleeps.push_back(deadline - now);
        if (deadline > now) now = deadline;
        now += sleepLateness;
    }
    static PacingPlatform Platform()
    {
        PacingPlatform p;
        p.readCounter = ReadCounter;
        p.previousFrameDone = PreviousFrameDone;
        p.yield = Yield;
        p.sleepUntil = SleepUntil;
        p.sleepMarginTicks = Millisecond;
        return p;
    }
};

class FramePacingTest : public ::testing::Test {
protected:
    void SetUp() override { ScriptedPlatform::Reset(); }
    FramePacingRecord pacing;
    const PacingPlatform platform = ScriptedPlatform::Platform();
};

TEST_F(FramePacingTest, OffHoldsNothingBackAndAsksNothing)
{
    StartFramePacing(pacing, CounterFrequency, 0, false);
    EXPECT_FALSE(FramePacingEnabled(pacing));
    ScriptedPlatform::pollsUntilDone = 5;
    EXPECT_EQ(PaceFrame(pacing, platform), 0);
    EXPECT_EQ(ScriptedPlatform::polls, 0);
    EXPECT_EQ(ScriptedPlatform::now, 1000 * Millisecond);
}

TEST_F(FramePacingTest, AGpuStillBusyHoldsTheInputBackUntilItIsDone)
{
    StartFramePacing(pacing, CounterFrequency, 0, true);
    ScriptedPlatform::pollsUntilDone = 30;
    const int64_t start = ScriptedPlatform::now;
    const int64_t held = PaceFrame(pacing, platform);
    // It returned only once the query said done, and says how long that took.
    EXPECT_EQ(ScriptedPlatform::polls, 31);
    EXPECT_EQ(held, ScriptedPlatform::now - start);
    EXPECT_GT(held, 0);
}

TEST_F(FramePacingTest, TheGpuWaitYieldsFirstThenSleepsInShortSlices)
{
    StartFramePacing(pacing, CounterFrequency, 0, true);
    ScriptedPlatform::yieldTicks = Millisecond / 10;
    ScriptedPlatform::pollsUntilDone = 40;  // 10 yields make the first millisecond
    PaceFrame(pacing, platform);
    EXPECT_EQ(ScriptedPlatform::yields, 10);
    ASSERT_EQ(ScriptedPlatform::sleeps.size(), 30u);
    for (const int64_t sleep : ScriptedPlatform::sleeps) EXPECT_EQ(sleep, Millisecond / 2);
}

TEST_F(FramePacingTest, AGpuThatNeverFinishesIsNotWaitedForBeyondTheLimit)
{
    StartFramePacing(pacing, CounterFrequency, 0, true);
    ScriptedPlatform::pollsUntilDone = 1 << 30;
    const int64_t held = PaceFrame(pacing, platform);
    EXPECT_GE(held, static_cast<int64_t>(GpuWaitLimitMilliseconds) * Millisecond);
    EXPECT_LT(held, static_cast<int64_t>(GpuWaitLimitMilliseconds + 1) * Millisecond);
}

TEST_F(FramePacingTest, AGpuAlreadyDoneCostsOnePoll)
{
    StartFramePacing(pacing, CounterFrequency, 0, true);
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
    StartFramePacing(pacing, CounterFrequency, 100, false);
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
    StartFramePacing(pacing, CounterFrequency, 60, false);
    ScriptedPlatform::sleepLateness = Millisecond * 3 / 2;  // later than the margin allows for
    const std::vector<int64_t> starts = RunCappedFrames(pacing, platform, 1001, 5 * Millisecond);
    // Frame k is due k / 60 s after the first. Each start is at most the yield's step after its time,
    // or half a millisecond where the sleep itself overshot, and never before it.
    for (int k = 0; k <= 1000; ++k) {
        const int64_t due = starts[0] + k * CounterFrequency / 60;
        ASSERT_GE(starts[k], due) << "frame " << k;
        ASSERT_LE(starts[k], due + Millisecond / 2) << "frame " << k;
    }
}

TEST_F(FramePacingTest, SleepsThatWakeLateWidenTheYieldedStretchSoFramesStartOnTime)
{
    StartFramePacing(pacing, CounterFrequency, 60, false);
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
    StartFramePacing(pacing, CounterFrequency, 100, false);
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
    StartFramePacing(pacing, CounterFrequency, 100, true);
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
        StartFramePacing(pacing, CounterFrequency, rate, false);
        EXPECT_FALSE(FramePacingEnabled(pacing)) << rate;
        EXPECT_EQ(NextFrameStart(pacing, 42), 42) << rate;
    }
}

TEST(FramePacingSummaryTest, NamesBothKeys)
{
    EXPECT_EQ(DescribeFramePacing(false, 0), "Frame pacing: LowLatency=0, MaxFrameRate=0 (no cap)\n");
    EXPECT_EQ(DescribeFramePacing(true, 144), "Frame pacing: LowLatency=1, MaxFrameRate=144\n");
    EXPECT_EQ(DescribeFramePacing(false, -5), "Frame pacing: LowLatency=0, MaxFrameRate=-5 (no cap)\n");
}

}  // namespace
