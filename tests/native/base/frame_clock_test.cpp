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
    struct ScriptedProcessClock {
        static int64_t Read() { return 2718; }
    };
    const ProcessClockFunction saved = ReadProcessClock;
    ReadProcessClock = ScriptedProcessClock::Read;
    TickFrameClock();
    ReadProcessClock = saved;
    EXPECT_EQ(FrameClock.currentReading, 2718.0);
    EXPECT_DOUBLE_EQ(FrameClock.FrameTime, 2.718);
}

TEST_F(FrameClockTest, TheProcessClockIsTheRuntimesClockInMillisecondsUntilThePlatformConnectsAnother)
{
    ASSERT_EQ(ReadProcessClock, &ReadRuntimeClockMilliseconds);
    const int64_t before = static_cast<int64_t>(std::clock()) * 1000 / CLOCKS_PER_SEC;
    const int64_t reading = ReadProcessClock();
    const int64_t after = static_cast<int64_t>(std::clock()) * 1000 / CLOCKS_PER_SEC;
    EXPECT_GE(reading, before);
    EXPECT_LE(reading, after);
}

TEST(WholeMillisecondsFromTicks, TruncatesToWholeMillisecondsAtAnyFrequencyAndLength)
{
    constexpr int64_t TenMegahertz = 10'000'000;       // the usual counter of Windows 10 and later
    constexpr int64_t AcpiTimer = 3'579'545;           // older machines' counter
    constexpr int64_t ThreeGigahertz = 3'000'000'000;  // a processor's time-stamp counter
    const struct {
        int64_t ticks, ticksPerSecond, milliseconds;
    } cases[] = {
        {0, TenMegahertz, 0},
        {9'999, TenMegahertz, 0},  // just short of a millisecond
        {10'000, TenMegahertz, 1},
        {16'666'667, TenMegahertz, 1666},
        {AcpiTimer - 1, AcpiTimer, 999},
        {AcpiTimer, AcpiTimer, 1000},
        {2 * AcpiTimer + 3'580, AcpiTimer, 2001},
        {2'999'999, ThreeGigahertz, 0},
        {3'000'000, ThreeGigahertz, 1},
        // 40 days at 3 GHz: ticks * 1000 would overflow 64 bits, seconds and rest do not.
        {40LL * 86'400 * ThreeGigahertz + 5'999'999, ThreeGigahertz, 40LL * 86'400'000 + 1},
        // The largest count the counter can hold, at 10 MHz (29 227 years).
        {INT64_MAX, TenMegahertz, INT64_MAX / TenMegahertz * 1000 + INT64_MAX % TenMegahertz * 1000 / TenMegahertz},
        {12'345, 0, -1},  // no frequency, no reading
    };
    for (const auto& c : cases)
        EXPECT_EQ(WholeMillisecondsFromTicks(c.ticks, c.ticksPerSecond), c.milliseconds)
            << c.ticks << " ticks at " << c.ticksPerSecond << " per second";
}

}  // namespace
