// The loop's wait: one span from the previous Present's end to the last wait's end, which the
// frame clock, the frame log and the frame-time graph all leave out of the frame after it; and the
// hidden window's sleeps, which never outlast a timed run.
#include "base/frame_clock.h"
#include "framelog/frame_log.h"
#include "framelog/frame_time_history.h"
#include "pacing/loop_wait.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t WaitTestTicksPerSecond = 1000000;  // a tick is a microsecond

class LoopWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameClock = FrameClockRecord{};
        StartFrameTiming(WaitTestTicksPerSecond);
        StartFrameTimeHistory(FrameTimeHistory, WaitTestTicksPerSecond);
    }
    void TearDown() override
    {
        FrameTiming = FrameTimingRecord{};
        FrameTimeHistory = FrameTimeHistoryRecord{};
        FrameClock = FrameClockRecord{};
    }
    // One frame as the loop runs it: the wait handed over, the tick, the work, Present.
    static void Frame(const LoopWait& wait, double clockMilliseconds, int64_t workStart, int64_t presentEnd)
    {
        HandOverLoopWait(wait);
        NoteFrameWorkStart(workStart);
        TickFrameClockAt(clockMilliseconds);
        NotePresentStart(presentEnd - 100);
        NotePresentEnd(presentEnd);
        RecordFrameEnd(FrameTimeHistory, presentEnd);
    }
};

TEST_F(LoopWaitTest, TheClockTheLogAndTheGraphAgreeOnTheFrameAfterAWait)
{
    Frame(LoopWait{}, 100, 100000, 110000);
    LoopWait wait = LoopWaitAfterFrame(110000, WaitTestTicksPerSecond);
    // Two sleeps with a drain between them, from 0.5 ms after the Present to 2.5 s after it.
    ExtendLoopWait(wait, 110500, 1110000, WaitTestTicksPerSecond);
    ExtendLoopWait(wait, 1110200, 2610000, WaitTestTicksPerSecond);
    ASSERT_TRUE(wait.waited);
    EXPECT_EQ(wait.Ticks(), 2500000);  // from the Present's end, drains included

    const double clockBefore = FrameClock.currentReading;
    Frame(wait, 2626, 2610100, 2622000);

    // The log: the wait, and a frame from the wait's end to its Present's end.
    EXPECT_EQ(FrameTiming.lastRow.waitedTicks, 2500000);
    EXPECT_EQ(FrameTiming.lastRow.frameTicks, 12000);
    // The graph (whose first Present only set its mark): the same wait and the same frame.
    ASSERT_EQ(FrameTimeHistory.count, 2u);
    EXPECT_TRUE(FrameTimeAt(FrameTimeHistory, 0).wait);
    EXPECT_FLOAT_EQ(FrameTimeAt(FrameTimeHistory, 0).milliseconds, 2500.0f);
    EXPECT_FALSE(FrameTimeAt(FrameTimeHistory, 1).wait);
    EXPECT_FLOAT_EQ(FrameTimeAt(FrameTimeHistory, 1).milliseconds, 12.0f);
    // The clock: its step leaves out the same 2500 ms (2626 - 100 - 2500 = 26 ms).
    EXPECT_DOUBLE_EQ(FrameClock.previousReading, clockBefore + 2500.0);
    EXPECT_DOUBLE_EQ(FrameClock.FrameTime, 0.026);
}

TEST_F(LoopWaitTest, BeforeTheFirstFrameAWaitStartsWhereItsFirstSleepStarted)
{
    LoopWait wait;
    ExtendLoopWait(wait, 5000, 8000, WaitTestTicksPerSecond);
    ExtendLoopWait(wait, 8100, 9000, WaitTestTicksPerSecond);
    EXPECT_EQ(wait.start, 5000);
    EXPECT_EQ(wait.Ticks(), 4000);
    EXPECT_DOUBLE_EQ(wait.Milliseconds(), 4.0);
}

TEST_F(LoopWaitTest, NoWaitChangesNothing)
{
    Frame(LoopWait{}, 100, 100000, 110000);
    Frame(LoopWaitAfterFrame(110000, WaitTestTicksPerSecond), 117, 110100, 117000);
    EXPECT_EQ(FrameTiming.lastRow.waitedTicks, -1);
    EXPECT_EQ(FrameTiming.lastRow.frameTicks, 7000);
    EXPECT_DOUBLE_EQ(FrameClock.FrameTime, 0.017);
}

TEST(HiddenWaitTest, SleepsNoLongerThanTheRunHasLeft)
{
    struct Case {
        const char* name;
        bool minimised;
        int64_t ticksLeft;
        uint32_t expected;
    };
    const Case cases[] = {
        {"minimised, no run length: until a message", true, -1, WaitWithoutEnd},
        {"covered, no run length: until the next check", false, -1, OccludedCheckMilliseconds},
        {"minimised, 4 s left: until the run's end", true, 4 * WaitTestTicksPerSecond, 4000},
        {"covered, 4 s left: the check comes first", false, 4 * WaitTestTicksPerSecond, OccludedCheckMilliseconds},
        {"covered, 30 ms left", false, 30000, 30},
        {"a part of a millisecond is rounded up, not slept as 0 and spun", true, 2500, 3},
        {"the run is over: no sleep at all", true, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HiddenWaitMilliseconds(c.minimised, c.ticksLeft, WaitTestTicksPerSecond), c.expected) << c.name;
    }
}

}  // namespace
