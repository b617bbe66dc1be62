// The CPU usage monitor: the share of the whole machine's processor time this process uses, as a
// whole percentage, measured at most once per 200 ms, with a short history for the overlay graph.
// Portable arithmetic; the platform's clocks come in through CpuTimeSource, which the Windows
// build fills from app/performance_sources_win32.cpp and tests replace with scripted ones.
#pragma once

#include <atomic>
#include <cstdint>

// Room for the history; historyLength (at most this) is the capacity the trimming rule uses.
inline constexpr uint8_t CpuHistoryCapacity = 100;

// The clamped samples, oldest first, in a fixed ring so that appending never allocates.
class CpuHistory {
public:
    // Appends value, then drops the oldest entries while more than limit are held.
    void Append(int16_t value, uint8_t limit);
    void Clear();
    uint32_t size() const { return count_; }
    // Entry i counted from the oldest (i below size()).
    int16_t operator[](uint32_t i) const { return entries_[(first_ + i) % CpuHistoryCapacity]; }
    int16_t newest() const { return count_ ? (*this)[count_ - 1] : int16_t{0}; }

private:
    int16_t entries_[CpuHistoryCapacity] = {};
    uint32_t first_ = 0;
    uint32_t count_ = 0;
};

struct CpuUsageMonitorRecord {
    int16_t usage = 0;                  // last sample clamped to 0..100
    CpuHistory history;                 // clamped samples, oldest first
    uint64_t previousSystemKernel = 0;  // 100-ns units; system kernel time includes idle time
    uint64_t previousSystemUser = 0;
    uint64_t previousProcessKernel = 0;
    uint64_t previousProcessUser = 0;
    int16_t lastMeasured = -1;         // unclamped; -1 until a measurement produced a value
    uint64_t lastSampleTick = 0;       // tick count of the last measurement; 0 = never measured
    std::atomic<int32_t> runCount{0};  // samplers inside the measuring section
    uint8_t historyLength = CpuHistoryCapacity;
};

extern CpuUsageMonitorRecord CpuUsageMonitor;

// The platform's clocks. A missing reader counts as a failed query.
struct CpuTimeSources {
    // Milliseconds since the system started, wrapping at 2^32.
    uint32_t (*readTickCount)() = nullptr;
    // Kernel (idle included) and user time of all processors together, 100-ns units.
    bool (*readSystemTimes)(uint64_t& kernel, uint64_t& user) = nullptr;
    // Kernel and user time of this process, 100-ns units.
    bool (*readProcessTimes)(uint64_t& kernel, uint64_t& user) = nullptr;
};

extern CpuTimeSources CpuTimeSource;

// Starts the history with historyLength - 1 zeros (99), so a full graph appears at once.
void InitCpuHistory();
// Measures when more than 200 ms passed since the last measurement, records the clamped value in
// usage and history, and returns the last measured value unclamped (-1 before the first value).
int16_t SampleCpuUsage();
