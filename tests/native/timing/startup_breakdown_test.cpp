// The start-up breakdown's line from counter readings: shares between consecutive readings, the
// launch before the entry function, steps not reached, and readings out of order.
#include "timing/startup_breakdown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

// A counter of 10 MHz, as Windows' high-resolution counter usually runs: 10000 ticks a millisecond.
constexpr int64_t CounterTicksPerSecond = 10'000'000;
constexpr int64_t TicksPerMs = CounterTicksPerSecond / 1000;

// A breakdown whose steps end at the given milliseconds after a counter reading of 5 s.
StartupBreakdown Readings(std::initializer_list<std::pair<StartupStep, double>> ends, double processStartMs = -1)
{
    StartupBreakdown b;
    b.ticksPerSecond = CounterTicksPerSecond;
    constexpr int64_t FirstReading = 5 * CounterTicksPerSecond;
    if (processStartMs >= 0) {
        b.processStart = FirstReading + std::llround(processStartMs * TicksPerMs);
        b.processStartKnown = true;
    }
    for (const auto& [step, ms] : ends) MarkStartupStepEnd(b, step, FirstReading + std::llround(ms * TicksPerMs));
    return b;
}

TEST(StartupBreakdown, NamesEveryStepWithItsShareAndTheFirstFrame)
{
    const StartupBreakdown b = Readings({{StartupStep::Launch, 300},
                                         {StartupStep::Settings, 303},
                                         {StartupStep::Window, 343},
                                         {StartupStep::Hardware, 463},
                                         {StartupStep::Device, 773},
                                         {StartupStep::Input, 863},
                                         {StartupStep::Shaders, 1073},
                                         {StartupStep::Fonts, 1133},
                                         {StartupStep::Scene, 1148},
                                         {StartupStep::FirstFrame, 1412}},
                                        0);
    EXPECT_EQ(FormatStartupBreakdown(b),
              "Start-up: 1412 ms to the first frame: launch 300, settings 3, window 40, hardware 120, device 310, "
              "input 90, shaders 210, fonts 60, scene 15; first frame 264 ms\n");
}

TEST(StartupBreakdown, CountsFromTheEntryWhenTheLaunchIsUnknown)
{
    // Without the process's launch time the total starts at the Launch reading, and no launch
    // share is given; a launch time after the entry (a clock that disagrees) is treated the same.
    for (const double processStart : {-1.0, 301.0}) {
        const StartupBreakdown b = Readings({{StartupStep::Launch, 300},
                                             {StartupStep::Settings, 310},
                                             {StartupStep::Window, 320},
                                             {StartupStep::Hardware, 330},
                                             {StartupStep::Device, 340},
                                             {StartupStep::Input, 350},
                                             {StartupStep::Shaders, 360},
                                             {StartupStep::Fonts, 370},
                                             {StartupStep::Scene, 380},
                                             {StartupStep::FirstFrame, 400}},
                                            processStart);
        EXPECT_EQ(FormatStartupBreakdown(b),
                  "Start-up: 100 ms to the first frame: settings 10, window 10, hardware 10, device 10, input 10, "
                  "shaders 10, fonts 10, scene 10; first frame 20 ms\n")
            << processStart;
    }
}

TEST(StartupBreakdown, RoundsEachShareToTheNearestMillisecond)
{
    const StartupBreakdown b = Readings({{StartupStep::Launch, 10.4},
                                         {StartupStep::Settings, 10.9},
                                         {StartupStep::Window, 12.4},
                                         {StartupStep::Hardware, 12.5},
                                         {StartupStep::Device, 13.5},
                                         {StartupStep::Input, 13.5},
                                         {StartupStep::Shaders, 15},
                                         {StartupStep::Fonts, 15.2},
                                         {StartupStep::Scene, 15.7},
                                         {StartupStep::FirstFrame, 16.2}},
                                        0);
    EXPECT_EQ(FormatStartupBreakdown(b),
              "Start-up: 16 ms to the first frame: launch 10, settings 1, window 2, hardware 0, device 1, input 0, "
              "shaders 2, fonts 0, scene 1; first frame 1 ms\n");
}

TEST(StartupBreakdown, KeepsTheLaterReadingOfAStageButTheFirstFrameOfTheRun)
{
    StartupBreakdown b = Readings({{StartupStep::Launch, 0},
                                   {StartupStep::Settings, 1},
                                   {StartupStep::Window, 2},
                                   {StartupStep::Hardware, 3},
                                   {StartupStep::Device, 4},
                                   {StartupStep::Input, 5},
                                   {StartupStep::Shaders, 6},
                                   {StartupStep::Fonts, 7},
                                   {StartupStep::Scene, 8},
                                   {StartupStep::Scene, 9},
                                   {StartupStep::FirstFrame, 20}});
    // Every later frame marks too; only the first one counts.
    MarkStartupStepEnd(b, StartupStep::FirstFrame, b.ends[0] + 900 * TicksPerMs);
    EXPECT_EQ(FormatStartupBreakdown(b),
              "Start-up: 20 ms to the first frame: settings 1, window 1, hardware 1, device 1, input 1, shaders 1, "
              "fonts 1, scene 2; first frame 11 ms\n");
}

TEST(StartupBreakdown, SaysHowFarAStartUpCameThatPresentedNothing)
{
    // A stage failed (or the run ended before a frame): the stages after it were never reached.
    const StartupBreakdown b = Readings({{StartupStep::Launch, 50},
                                         {StartupStep::Settings, 52},
                                         {StartupStep::Window, 60},
                                         {StartupStep::Hardware, 70},
                                         {StartupStep::Device, 170}},
                                        0);
    EXPECT_EQ(FormatStartupBreakdown(b),
              "Start-up: no frame was presented; 170 ms until the last step: launch 50, settings 2, window 8, "
              "hardware 10, device 100\n");
}

TEST(StartupBreakdown, ReadingsOutOfOrderGiveZeroSharesNotNegativeOnes)
{
    const StartupBreakdown b = Readings({{StartupStep::Launch, 100},
                                         {StartupStep::Settings, 90},
                                         {StartupStep::Window, 120},
                                         {StartupStep::Hardware, 130},
                                         {StartupStep::Device, 140},
                                         {StartupStep::Input, 150},
                                         {StartupStep::Shaders, 160},
                                         {StartupStep::Fonts, 170},
                                         {StartupStep::Scene, 180},
                                         {StartupStep::FirstFrame, 200}});
    EXPECT_EQ(FormatStartupBreakdown(b),
              "Start-up: 100 ms to the first frame: settings 0, window 30, hardware 10, device 10, input 10, "
              "shaders 10, fonts 10, scene 10; first frame 20 ms\n");
}

TEST(StartupBreakdown, IsEmptyWithoutACounterOrAnEntryReading)
{
    StartupBreakdown noCounter = Readings({{StartupStep::Launch, 1}, {StartupStep::FirstFrame, 2}});
    noCounter.ticksPerSecond = 0;
    EXPECT_EQ(FormatStartupBreakdown(noCounter), "");
    const StartupBreakdown noEntry = Readings({{StartupStep::Settings, 1}, {StartupStep::FirstFrame, 2}});
    EXPECT_EQ(FormatStartupBreakdown(noEntry), "");
}

}  // namespace
