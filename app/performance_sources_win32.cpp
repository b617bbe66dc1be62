// Windows clocks for the CPU usage monitor (tick count, system and process times), the process
// memory counters the performance overlay shows, and the high-resolution counter readings of its
// frame-time graph. Windows-only; the arithmetic that uses them is portable
// (base/cpu_usage_monitor.cpp, framelog/frame_time_history.cpp, hud/performance_overlay.cpp). It
// lives in app/ because it connects the overlay's readers as well as the monitor's clocks.
#include "app/performance_sources_win32.h"

#include "base/cpu_usage_monitor.h"
#include "base/high_resolution_counter_win32.h"
#include "base/settings.h"
#include "framelog/frame_time_history.h"
#include "hud/performance_overlay.h"

#include <windows.h>

#include <psapi.h>

namespace {

uint64_t JoinFileTime(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

uint32_t ReadSystemTickCount()
{
    return GetTickCount();
}

bool ReadSystemTimes(uint64_t& kernel, uint64_t& user)
{
    FILETIME idle{}, kernelTime{}, userTime{};
    if (!GetSystemTimes(&idle, &kernelTime, &userTime)) return false;
    kernel = JoinFileTime(kernelTime);
    user = JoinFileTime(userTime);
    return true;
}

bool ReadProcessTimes(uint64_t& kernel, uint64_t& user)
{
    FILETIME creation{}, exitTime{}, kernelTime{}, userTime{};
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exitTime, &kernelTime, &userTime))
        return false;
    kernel = JoinFileTime(kernelTime);
    user = JoinFileTime(userTime);
    return true;
}

// The process memory counters, one program-wide record overwritten on every read.
PROCESS_MEMORY_COUNTERS ProcessMemoryCounters{};

bool ReadWorkingSetSize(uint64_t& workingSetBytes)
{
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &ProcessMemoryCounters,
                                 sizeof(ProcessMemoryCounters)))
        return false;
    workingSetBytes = ProcessMemoryCounters.WorkingSetSize;
    return true;
}

}  // namespace

void ConnectPerformanceSources()
{
    CpuTimeSource.readTickCount = ReadSystemTickCount;
    CpuTimeSource.readSystemTimes = ReadSystemTimes;
    CpuTimeSource.readProcessTimes = ReadProcessTimes;
    OverlaySource.readWorkingSetSize = ReadWorkingSetSize;
    ConnectProcessClock();
    if (Settings.FrameTimeGraph) {
        StartFrameTimeHistory(FrameTimeHistory, HighResolutionCounterFrequency());
    }
}

void MarkFrameTimeGraphFrame(int64_t now)
{
    if (Settings.FrameTimeGraph) RecordFrameEnd(FrameTimeHistory, now);
}
