// The process clock of the frame clock and the press times on Windows: read from the
// high-resolution counter, not from the C runtime's clock(), whose msvcrt.dll reads the system
// time and so moves in steps of the system timer (15.6 ms by default) on Windows. Wine's clock()
// reads a fine clock, so only the first test here would notice a return to it on Windows: over
// spans of a few milliseconds a stepping clock mostly stands still.
#include "app/performance_sources_win32.h"
#include "base/frame_clock.h"
#include "base/high_resolution_counter_win32.h"
#include "input/control_states.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

double MillisecondsOf(int64_t ticks)
{
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(HighResolutionCounterFrequency());
}

TEST(ProcessClockFromCounter, MovesWithTheCounterMillisecondByMillisecond)
{
    const int64_t ticksPerSecond = HighResolutionCounterFrequency();
    ASSERT_GT(ticksPerSecond, 0);
    const int64_t spanTicks = ticksPerSecond * 25 / 10000;  // 2.5 ms
    for (int span = 0; span < 20; ++span) {
        const int64_t beforeFirst = ReadHighResolutionCounter();
        const int64_t first = ReadProcessClockFromCounter();
        const int64_t afterFirst = ReadHighResolutionCounter();
        while (ReadHighResolutionCounter() - afterFirst < spanTicks) {
        }
        const int64_t beforeSecond = ReadHighResolutionCounter();
        const int64_t second = ReadProcessClockFromCounter();
        const int64_t afterSecond = ReadHighResolutionCounter();
        // Between the two readings lay at least the inner and at most the outer counter span; two
        // whole-millisecond readings differ by less than one more than that and more than one less.
        const double shortest = MillisecondsOf(beforeSecond - afterFirst);
        const double longest = MillisecondsOf(afterSecond - beforeFirst);
        const double step = static_cast<double>(second - first);
        EXPECT_GT(step, shortest - 1.0) << "span " << span << ": " << first << " then " << second;
        EXPECT_LT(step, longest + 1.0) << "span " << span << ": " << first << " then " << second;
    }
}

TEST(ProcessClockFromCounter, CountsFromBeforeTheProgramRan)
{
    // The process's age by the system time, which is coarse: one of its steps is allowed for.
    FILETIME created{}, exited{}, kernel{}, user{}, now{};
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
    const int64_t reading = ReadProcessClockFromCounter();
    GetSystemTimeAsFileTime(&now);
    const auto join = [](const FILETIME& t) {
        return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    const int64_t ageMilliseconds = (join(now) - join(created)) / 10'000;
    constexpr int64_t SystemTimeStep = 16;
    EXPECT_GE(reading, 0);
    EXPECT_LE(reading, ageMilliseconds + SystemTimeStep);
}

TEST(ProcessClockFromCounter, IsWhatTheProgramConnectsForTheFrameClockAndThePressTimes)
{
    const ProcessClockFunction saved = ReadProcessClock;
    ConnectPerformanceSources();
    EXPECT_EQ(ReadProcessClock, &ReadProcessClockFromCounter);
    EXPECT_EQ(ReadPressClock, &ReadPressClockFromProcessClock);

    const int64_t before = ReadProcessClockFromCounter();
    TickFrameClockAt(0);
    TickFrameClock();
    InputControl record;
    PressControl(record);
    const int64_t after = ReadProcessClockFromCounter();
    const double tick = FrameClock.currentReading;
    ReadProcessClock = saved;
    FrameClock = FrameClockRecord{};

    EXPECT_GE(tick, static_cast<double>(before));
    EXPECT_LE(tick, static_cast<double>(after));
    EXPECT_GE(record.pressTime, before);
    EXPECT_LE(record.pressTime, after);
}

}  // namespace
