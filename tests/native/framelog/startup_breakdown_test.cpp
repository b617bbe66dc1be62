// The start-up breakdown's line from counter readings, one table of readings and the lines they
// give: shares between consecutive readings, the launch before the entry function, steps not
// reached, steps closed twice, and readings out of order.
#include "framelog/startup_breakdown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A counter of 10 MHz, as Windows' high-resolution counter usually runs: 10000 ticks a millisecond.
constexpr int64_t CounterTicksPerSecond = 10'000'000;

using Reading = std::pair<StartupStep, double>;  // a step closed at this many ms after a first reading

// Readings that close every stage, 10 ms apart from 300 ms, and the first frame at 400 ms.
const std::vector<Reading> EveryStage = {
    {StartupStep::Launch, 300}, {StartupStep::Settings, 310}, {StartupStep::Window, 320}, {StartupStep::Hardware, 330}, {StartupStep::Device, 340}, {StartupStep::Input, 350}, {StartupStep::Shaders, 360}, {StartupStep::Fonts, 370}, {StartupStep::Scene, 380}, {StartupStep::FirstFrame, 400}};

// One start-up: its readings in the order they were taken (a step may be closed twice), the
// process's launch in ms after the first reading (none when below 0), the counter's frequency,
// and the line expected.
struct BreakdownCase {
    const char* name;
    std::vector<Reading> readings;
    double processStartMs;
    int64_t ticksPerSecond;
    std::string expected;
};

void PrintTo(const BreakdownCase& c, std::ostream* os) { *os << c.name; }

const BreakdownCase BreakdownCases[] = {
    {"NamesEveryStepWithItsShareAndTheFirstFrame",
     {{StartupStep::Launch, 300},
      {StartupStep::Settings, 303},
      {StartupStep::Window, 343},
      {StartupStep::Hardware, 463},
      {StartupStep::Device, 773},
      {StartupStep::Input, 863},
      {StartupStep::Shaders, 1073},
      {StartupStep::Fonts, 1133},
      {StartupStep::Scene, 1148},
      {StartupStep::FirstFrame, 1412}},
     0,
     CounterTicksPerSecond,
     "Start-up: 1412 ms to the first frame: launch 300, settings 3, window 40, hardware 120, device 310, "
     "input 90, shaders 210, fonts 60, scene 15; first frame 264 ms\n"},
    // Without the process's launch time the total starts at the Launch reading, and no launch
    // share is given; a launch time after the entry (a clock that disagrees) is treated the same.
    {"CountsFromTheEntryWhenTheLaunchIsUnknown", EveryStage, -1, CounterTicksPerSecond,
     "Start-up: 100 ms to the first frame: settings 10, window 10, hardware 10, device 10, input 10, "
     "shaders 10, fonts 10, scene 10; first frame 20 ms\n"},
    {"CountsFromTheEntryWhenTheLaunchComesAfterIt", EveryStage, 301, CounterTicksPerSecond,
     "Start-up: 100 ms to the first frame: settings 10, window 10, hardware 10, device 10, input 10, "
     "shaders 10, fonts 10, scene 10; first frame 20 ms\n"},
    {"CountsFromTheLaunchWhenItComesAtTheEntry", EveryStage, 300, CounterTicksPerSecond,
     "Start-up: 100 ms to the first frame: launch 0, settings 10, window 10, hardware 10, device 10, input 10, "
     "shaders 10, fonts 10, scene 10; first frame 20 ms\n"},
    {"RoundsEachShareToTheNearestMillisecond",
     {{StartupStep::Launch, 10.4},
      {StartupStep::Settings, 10.9},
      {StartupStep::Window, 12.4},
      {StartupStep::Hardware, 12.5},
      {StartupStep::Device, 13.5},
      {StartupStep::Input, 13.5},
      {StartupStep::Shaders, 15},
      {StartupStep::Fonts, 15.2},
      {StartupStep::Scene, 15.7},
      {StartupStep::FirstFrame, 16.2}},
     0,
     CounterTicksPerSecond,
     "Start-up: 16 ms to the first frame: launch 10, settings 1, window 2, hardware 0, device 1, input 0, "
     "shaders 2, fonts 0, scene 1; first frame 1 ms\n"},
    // A stage that runs in two parts keeps its later reading; every later frame marks too, but
    // only the run's first frame counts.
    {"KeepsTheLaterReadingOfAStageButTheFirstFrameOfTheRun",
     {{StartupStep::Launch, 0},
      {StartupStep::Settings, 1},
      {StartupStep::Window, 2},
      {StartupStep::Hardware, 3},
      {StartupStep::Device, 4},
      {StartupStep::Input, 5},
      {StartupStep::Shaders, 6},
      {StartupStep::Fonts, 7},
      {StartupStep::Scene, 8},
      {StartupStep::Scene, 9},
      {StartupStep::FirstFrame, 20},
      {StartupStep::FirstFrame, 900}},
     -1,
     CounterTicksPerSecond,
     "Start-up: 20 ms to the first frame: settings 1, window 1, hardware 1, device 1, input 1, shaders 1, "
     "fonts 1, scene 2; first frame 11 ms\n"},
    // A stage failed (or the run ended before a frame): the stages after it were never reached.
    {"SaysHowFarAStartUpCameThatPresentedNothing",
     {{StartupStep::Launch, 50},
      {StartupStep::Settings, 52},
      {StartupStep::Window, 60},
      {StartupStep::Hardware, 70},
      {StartupStep::Device, 170}},
     0,
     CounterTicksPerSecond,
     "Start-up: no frame was presented; 170 ms until the last step: launch 50, settings 2, window 8, "
     "hardware 10, device 100\n"},
    {"ReadingsOutOfOrderGiveZeroSharesNotNegativeOnes",
     {{StartupStep::Launch, 100},
      {StartupStep::Settings, 90},
      {StartupStep::Window, 120},
      {StartupStep::Hardware, 130},
      {StartupStep::Device, 140},
      {StartupStep::Input, 150},
      {StartupStep::Shaders, 160},
      {StartupStep::Fonts, 170},
      {StartupStep::Scene, 180},
      {StartupStep::FirstFrame, 200}},
     -1,
     CounterTicksPerSecond,
     "Start-up: 100 ms to the first frame: settings 0, window 30, hardware 10, device 10, input 10, "
     "shaders 10, fonts 10, scene 10; first frame 20 ms\n"},
    // Another counter frequency gives the same milliseconds.
    {"AnyCounterFrequency", EveryStage, 0, 3'579'545,
     "Start-up: 400 ms to the first frame: launch 300, settings 10, window 10, hardware 10, device 10, input 10, "
     "shaders 10, fonts 10, scene 10; first frame 20 ms\n"},
    {"IsEmptyWithoutACounter", {{StartupStep::Launch, 1}, {StartupStep::FirstFrame, 2}}, -1, 0, ""},
    {"IsEmptyWithoutAnEntryReading", {{StartupStep::Settings, 1}, {StartupStep::FirstFrame, 2}}, -1, CounterTicksPerSecond, ""},
};

class StartupBreakdownTest : public ::testing::TestWithParam<BreakdownCase> {};

TEST_P(StartupBreakdownTest, GivesItsLine)
{
    const BreakdownCase& c = GetParam();
    StartupBreakdown b;
    b.ticksPerSecond = c.ticksPerSecond;
    // The readings count from a counter reading of 5 s, in ticks of the case's counter.
    const double ticksPerMs = static_cast<double>(c.ticksPerSecond > 0 ? c.ticksPerSecond : CounterTicksPerSecond) / 1000;
    const int64_t firstReading = 5 * CounterTicksPerSecond;
    if (c.processStartMs >= 0) {
        b.processStart = firstReading + std::llround(c.processStartMs * ticksPerMs);
        b.processStartKnown = true;
    }
    for (const auto& [step, ms] : c.readings) MarkStartupStepEnd(b, step, firstReading + std::llround(ms * ticksPerMs));
    EXPECT_EQ(FormatStartupBreakdown(b), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupBreakdownTest, ::testing::ValuesIn(BreakdownCases),
                         [](const ::testing::TestParamInfo<BreakdownCase>& info) { return info.param.name; });

}  // namespace
