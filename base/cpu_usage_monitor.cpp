// The CPU usage monitor's arithmetic and history. Portable: the clocks come from CpuTimeSource.
#include "base/cpu_usage_monitor.h"

#include <algorithm>

CpuUsageMonitorRecord CpuUsageMonitor;
CpuTimeSources CpuTimeSource;

namespace {

// Sampling every frame costs only a tick read: the platform's times are queried at most this often.
constexpr uint64_t MeasuringPeriodMilliseconds = 200;

constexpr int16_t UsageFloor = 0;
constexpr int16_t UsageCeiling = 100;

// Takes one measurement; false when a clock could not be read (nothing changes then).
bool MeasureCpuUsage(CpuUsageMonitorRecord& monitor)
{
    uint64_t systemKernel = 0, systemUser = 0, processKernel = 0, processUser = 0;
    if (!CpuTimeSource.readSystemTimes || !CpuTimeSource.readSystemTimes(systemKernel, systemUser))
        return false;
    if (!CpuTimeSource.readProcessTimes ||
        !CpuTimeSource.readProcessTimes(processKernel, processUser))
        return false;

    if (monitor.lastSampleTick != 0) {
        // Unsigned 64-bit differences, as the platform's counters are.
        const uint64_t system = (systemKernel - monitor.previousSystemKernel) +
                                (systemUser - monitor.previousSystemUser);
        if (system != 0) {
            const uint64_t process = (processKernel - monitor.previousProcessKernel) +
                                     (processUser - monitor.previousProcessUser);
            const double percent =
                100.0 * static_cast<double>(process) / static_cast<double>(system);
            // A stored value that does not fit 16 bits would be meaningless; the counters of
            // one 200 ms period cannot produce one, but a clock that jumps could.
            const double bounded = std::clamp(percent, -32768.0, 32767.0);
            monitor.lastMeasured = static_cast<int16_t>(bounded);
        }
    }
    monitor.previousSystemKernel = systemKernel;
    monitor.previousSystemUser = systemUser;
    monitor.previousProcessKernel = processKernel;
    monitor.previousProcessUser = processUser;
    monitor.lastSampleTick = CpuTimeSource.readTickCount();
    return true;
}

}  // namespace

void CpuHistory::Append(int16_t value, uint8_t limit)
{
    const uint32_t kept = std::min<uint32_t>(limit, CpuHistoryCapacity);
    if (count_ < CpuHistoryCapacity) {
        entries_[(first_ + count_) % CpuHistoryCapacity] = value;
        ++count_;
    } else {
        // Full ring: the new entry takes the place of the oldest.
        entries_[first_] = value;
        first_ = (first_ + 1) % CpuHistoryCapacity;
    }
    while (count_ > kept) {
        first_ = (first_ + 1) % CpuHistoryCapacity;
        --count_;
    }
}

void CpuHistory::Clear()
{
    first_ = 0;
    count_ = 0;
}

void InitCpuHistory()
{
    CpuUsageMonitorRecord& monitor = CpuUsageMonitor;
    monitor.historyLength = CpuHistoryCapacity;
    monitor.history.Clear();
    for (uint32_t i = 1; i < monitor.historyLength; ++i) monitor.history.Append(0, monitor.historyLength);
}

int16_t SampleCpuUsage()
{
    CpuUsageMonitorRecord& monitor = CpuUsageMonitor;
    int16_t result = monitor.lastMeasured;

    // The first sampler in measures; one that finds another inside takes the last value.
    if (monitor.runCount.fetch_add(1) == 0) {
        if (!CpuTimeSource.readTickCount) {
            monitor.runCount.fetch_sub(1);
            return result;
        }
        const uint64_t now = CpuTimeSource.readTickCount();
        // After the tick counter wraps the difference is huge, and a measurement follows.
        if (now - monitor.lastSampleTick <= MeasuringPeriodMilliseconds ||
            !MeasureCpuUsage(monitor)) {
            monitor.runCount.fetch_sub(1);
            return result;
        }
        result = monitor.lastMeasured;
    }
    monitor.runCount.fetch_sub(1);

    monitor.usage = std::clamp(result, UsageFloor, UsageCeiling);
    monitor.history.Append(monitor.usage, monitor.historyLength);
    return result;
}
