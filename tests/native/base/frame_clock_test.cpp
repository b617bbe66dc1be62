// Frame clock: time step from whole milliseconds, one-second counting intervals, stall catch-up.
#include "base/frame_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace {

class FrameClockTest : public ::testing::Test {
protected:
    void SetUp() override { FrameClock = FrameClockRecord{}; }
};

TEST_F(FrameClockTest, SteadySixteenMillisecondFramesCloseTheFirstSecondAtSixtyTwoAndAHalf)
{
    // 63 ticks at 16 ms: the last ends at 1008 ms, 8 ms (half a frame) past the boundary.
    for (int frame = 1; frame <= 62; ++frame) {
        TickFrameClockAt(16.0 * frame);
        EXPECT_EQ(FrameClock.framesInInterval, frame);
        EXPECT_EQ(FrameClock.maxFramesPerSecond, -1.0f);
    }
    TickFrameClockAt(16.0 * 63);
    EXPECT_DOUBLE_EQ(FrameClock.FrameTime, 0.016);
    EXPECT_EQ(FrameClock.framesPerSecond, 62.5f);
    EXPECT_EQ(FrameClock.maxFramesPerSecond, 62.5f);
    EXPECT_EQ(FrameClock.framesInInterval, 0);
    EXPECT_EQ(FrameClock.intervalMark, 1000.0);
}

TEST_F(FrameClockTest, FirstTickCoversStartUpAndClosesTheFirstIntervalWhenItTookASecond)
{
    TickFrameClockAt(1500);
    EXPECT_DOUBLE_EQ(FrameClock.FrameTime, 1.5);
    // One frame counted, of which (1500 - 1000) / 1500 lies beyond the boundary.
    EXPECT_FLOAT_EQ(FrameClock.framesPerSecond, 1.0f - static_cast<float>(500.0 / 1500.0));
    EXPECT_EQ(FrameClock.intervalMark, 1000.0);

    TickFrameClockAt(1516);
    EXPECT_EQ(FrameClock.framesInInterval, 1);
    EXPECT_EQ(FrameClock.intervalMark, 1000.0);
}

TEST_F(FrameClockTest, SubMillisecondFramesGetNoTimeStep)
{
    TickFrameClockAt(10);
    TickFrameClockAt(10);
    EXPECT_EQ(FrameClock.FrameTime, 0.0);
    EXPECT_EQ(FrameClock.framesInInterval, 2);
}

TEST_F(FrameClockTest, AfterAStallEachTickClosesOneFurtherIntervalUntilTheMarkCatchesUp)
{
    TickFrameClockAt(16);
    TickFrameClockAt(3500);  // closes [0, 1000)
    EXPECT_EQ(FrameClock.intervalMark, 1000.0);
    const float afterStall = FrameClock.framesPerSecond;
    EXPECT_FLOAT_EQ(afterStall, 2.0f - static_cast<float>(2500.0 / 3484.0));

    TickFrameClockAt(3516);  // closes [1000, 2000) with one frame and a large fraction
    EXPECT_EQ(FrameClock.intervalMark, 2000.0);
    EXPECT_FLOAT_EQ(FrameClock.framesPerSecond, 1.0f - static_cast<float>(1516.0 / 16.0));
    EXPECT_EQ(FrameClock.maxFramesPerSecond, afterStall);

    TickFrameClockAt(3532);  // closes [2000, 3000)
    EXPECT_EQ(FrameClock.intervalMark, 3000.0);
    TickFrameClockAt(3548);  // inside [3000, 4000): nothing closes
    EXPECT_EQ(FrameClock.intervalMark, 3000.0);
    EXPECT_EQ(FrameClock.framesInInterval, 1);
}

TEST_F(FrameClockTest, TwoTicksInOneMillisecondWhileCatchingUpKeepTheRateFinite)
{
    TickFrameClockAt(16);
    TickFrameClockAt(3500);
    TickFrameClockAt(3500);  // d = 0 while the interval [1000, 2000) still has to close
    EXPECT_EQ(FrameClock.intervalMark, 2000.0);
    EXPECT_TRUE(std::isfinite(FrameClock.framesPerSecond));
    EXPECT_TRUE(std::isfinite(FrameClock.maxFramesPerSecond));
    EXPECT_EQ(FrameClock.FrameTime, 0.0);
}

TEST_F(FrameClockTest, AWaitIsNeitherATimeStepNorPartOfTheFrameRate)
{
    // Half a second of 16 ms frames, five seconds of waiting, then 16 ms frames again: every step
    // is 16 ms, and the first second closes as it would have without the wait, at 62.5.
    for (int frame = 1; frame <= 31; ++frame) TickFrameClockAt(16.0 * frame);
    ResumeFrameClockAfterWait(5000);
    for (int frame = 32; frame <= 62; ++frame) {
        TickFrameClockAt(5000 + 16.0 * frame);
        EXPECT_DOUBLE_EQ(FrameClock.FrameTime, 0.016);
        EXPECT_EQ(FrameClock.framesInInterval, frame);
        EXPECT_EQ(FrameClock.maxFramesPerSecond, -1.0f);
    }
    TickFrameClockAt(5000 + 16.0 * 63);
    EXPECT_EQ(FrameClock.framesPerSecond, 62.5f);
    EXPECT_EQ(FrameClock.framesInInterval, 0);
    EXPECT_EQ(FrameClock.intervalMark, 6000.0);
}

TEST_F(FrameClockTest, AWaitOfAFractionOfAMillisecondStillLeavesAnOrdinaryStep)
{
    // The wait is measured more finely than the clock reads: the step is what is left, whole
    // milliseconds as always, and never the wait.
    TickFrameClockAt(496);
    ResumeFrameClockAfterWait(5227.9);
    TickFrameClockAt(5740);
    EXPECT_DOUBLE_EQ(FrameClock.FrameTime, 0.016);
    // Measured a little longer than the clock saw it: no negative step, no long one.
    ResumeFrameClockAfterWait(1000.6);
    TickFrameClockAt(6740);
    EXPECT_EQ(FrameClock.FrameTime, 0.0);
}

TEST_F(FrameClockTest, AWaitBeforeTheFirstFrameIsLeftOutOfTheStartUpStep)
{
    ResumeFrameClockAfterWait(3000);
    TickFrameClockAt(4500);
    EXPECT_DOUBLE_EQ(FrameClock.FrameTime, 1.5);
    EXPECT_FLOAT_EQ(FrameClock.framesPerSecond, 1.0f - static_cast<float>(500.0 / 1500.0));
    EXPECT_EQ(FrameClock.intervalMark, 4000.0);
}

TEST_F(FrameClockTest, NoWaitAtAllChangesNothing)
{
    TickFrameClockAt(100);
    const FrameClockRecord before = FrameClock;
    for (double waited : {0.0, -5.0, std::nan("")}) {
        ResumeFrameClockAfterWait(waited);
        EXPECT_EQ(FrameClock.currentReading, before.currentReading) << waited;
        EXPECT_EQ(FrameClock.intervalMark, before.intervalMark) << waited;
    }
}

TEST_F(FrameClockTest, TickReadsTheProcessClock)
{
    const double before = static_cast<double>(std::clock());
    TickFrameClock();
    const double after = static_cast<double>(std::clock());
    EXPECT_GE(FrameClock.currentReading, before);
    EXPECT_LE(FrameClock.currentReading, after);
}

}  // namespace
