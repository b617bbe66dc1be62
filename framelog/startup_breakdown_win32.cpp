// The start-up breakdown's counter readings on Windows (see startup_breakdown_win32.h).
#include "framelog/startup_breakdown_win32.h"

#include "base/high_resolution_counter_win32.h"

#include <windows.h>

namespace {

StartupBreakdown Breakdown;

int64_t FromFileTime(const FILETIME& time)
{
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// The counter reading at which the process was created: its creation time is system time (100 ns
// units), so the distance from it to now is measured there and taken off the counter's now.
bool ReadProcessStart(int64_t counterNow, int64_t ticksPerSecond, int64_t& processStart)
{
    FILETIME creation, exitTime, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exitTime, &kernel, &user)) return false;
    GetSystemTimePreciseAsFileTime(&now);
    const int64_t sinceCreation = FromFileTime(now) - FromFileTime(creation);  // 100 ns units
    constexpr int64_t FileTimeUnitsPerSecond = 10'000'000;
    // A creation time in the future, or more than a minute back, is not this launch's.
    if (sinceCreation < 0 || sinceCreation > 60 * FileTimeUnitsPerSecond) return false;
    processStart = counterNow - static_cast<int64_t>(static_cast<double>(sinceCreation) *
                                                     static_cast<double>(ticksPerSecond) / FileTimeUnitsPerSecond);
    return true;
}

}  // namespace

void MarkStartupStep(StartupStep step)
{
    const int64_t now = ReadHighResolutionCounter();
    if (step == StartupStep::Launch) {
        Breakdown.ticksPerSecond = HighResolutionCounterFrequency();
        Breakdown.processStartKnown = ReadProcessStart(now, Breakdown.ticksPerSecond, Breakdown.processStart);
    }
    MarkStartupStepEnd(Breakdown, step, now);
}

void MarkFirstFramePresented(int64_t now) { MarkStartupStepEnd(Breakdown, StartupStep::FirstFrame, now); }

std::string DescribeStartup() { return FormatStartupBreakdown(Breakdown); }
