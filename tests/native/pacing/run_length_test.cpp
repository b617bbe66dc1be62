// The length of a timed run: wall time from the main loop's start, whatever the window does, so a
// run whose window starts minimised and never draws still ends on time; lengths the counter
// cannot time still end the run; without a length the run never ends.
#include "pacing/loop_wait.h"
#include "pacing/run_length.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr int64_t RunTestTicksPerSecond = 1000000;

TEST(RunLengthTest, CountsWallTimeFromTheLoopsStartWithoutAnyFrame)
{
    RunLengthRecord run;
    SetRunLength(run, 6.0, RunTestTicksPerSecond);
    EXPECT_EQ(RunTicksLeft(run, 5000000), -1);  // the loop has not started
    EXPECT_FALSE(RunLengthReached(run, 5000000));
    // The loop starts; the window is minimised and no frame is ever drawn. The run ends six
    // seconds after the start all the same (a run timed from its first frame would never end).
    StartRunLength(run, 1000000);
    EXPECT_EQ(RunTicksLeft(run, 1000000), 6000000);
    EXPECT_FALSE(RunLengthReached(run, 6999999));
    EXPECT_EQ(RunTicksLeft(run, 6999999), 1);
    EXPECT_TRUE(RunLengthReached(run, 7000000));
    EXPECT_EQ(RunTicksLeft(run, 60000000), 0);
}

// The minimised window's wait sleeps at most until the run's end: the wait a minimised start gets
// on its first pass through the loop has an end, not WaitWithoutEnd.
TEST(RunLengthTest, AMinimisedStartsFirstWaitEndsAtTheRunsEnd)
{
    RunLengthRecord run;
    SetRunLength(run, 3.0, RunTestTicksPerSecond);
    StartRunLength(run, 2000000);
    EXPECT_EQ(HiddenWaitMilliseconds(true, RunTicksLeft(run, 2000000), RunTestTicksPerSecond), 3000u);
    EXPECT_EQ(HiddenWaitMilliseconds(true, RunTicksLeft(run, 4999500), RunTestTicksPerSecond), 1u);
    EXPECT_EQ(HiddenWaitMilliseconds(true, RunTicksLeft(run, 5000000), RunTestTicksPerSecond), 0u);
    // Without a length it still sleeps until a message comes.
    RunLengthRecord untimed;
    SetRunLength(untimed, 0, RunTestTicksPerSecond);
    StartRunLength(untimed, 2000000);
    EXPECT_EQ(HiddenWaitMilliseconds(true, RunTicksLeft(untimed, 2000000), RunTestTicksPerSecond), WaitWithoutEnd);
}

// --seconds accepts any length above 0; one the counter cannot time rounds to 0 ticks, which must
// still end the run (not mean "no limit"), at once.
TEST(RunLengthTest, ALengthTheCounterCannotTimeEndsTheRunAtItsStart)
{
    struct Case {
        int64_t ticksPerSecond;
        double seconds;
    };
    for (const Case c : {Case{RunTestTicksPerSecond, 0.00000001}, Case{10000000, 0.00000001}, Case{1000, 0.0004},
                         Case{RunTestTicksPerSecond, 1e-30}}) {
        SCOPED_TRACE(::testing::Message() << c.seconds << " s at " << c.ticksPerSecond << " ticks per second");
        RunLengthRecord run;
        SetRunLength(run, c.seconds, c.ticksPerSecond);
        EXPECT_FALSE(RunLengthReached(run, 700));
        StartRunLength(run, 700);
        EXPECT_TRUE(RunLengthReached(run, 700));
    }
}

TEST(RunLengthTest, WithoutALengthTheRunNeverEnds)
{
    struct Case {
        const char* name;
        double seconds;
        int64_t ticksPerSecond;
    };
    const Case cases[] = {
        {"no --seconds", 0, RunTestTicksPerSecond},
        {"a negative length", -5, RunTestTicksPerSecond},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), RunTestTicksPerSecond},
        {"a counter without a frequency", 5, 0},
    };
    for (const Case& c : cases) {
        RunLengthRecord run;
        SetRunLength(run, c.seconds, c.ticksPerSecond);
        StartRunLength(run, 100);
        EXPECT_EQ(RunTicksLeft(run, 100), -1) << c.name;
        EXPECT_FALSE(RunLengthReached(run, int64_t{1} << 60)) << c.name;
    }
}

TEST(RunLengthTest, SettingALengthAgainForgetsTheEarlierStart)
{
    RunLengthRecord run;
    SetRunLength(run, 1.0, RunTestTicksPerSecond);
    StartRunLength(run, 0);
    SetRunLength(run, 1.0, RunTestTicksPerSecond);
    EXPECT_EQ(RunTicksLeft(run, 5000000), -1);
}

}  // namespace
