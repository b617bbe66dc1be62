// The figures of a frame log's summary: mean frame rate, 1 % low, 99th-percentile frame time, the
// median and 99th-percentile input-to-present latency, and the median and 99th-percentile GPU time
// with the share of GPU-bound frames. The frame log adds every presented
// frame to a FrameSummaryAccumulator, whose size is fixed, so a run of any length is summarised in
// the same memory and nothing is read back from the file. Portable, and free of the log itself.
//
// Definitions, for n values sorted from smallest to largest, x(1) ... x(n):
// - The p-th percentile (0 < p <= 100) is the nearest-rank percentile: x(k) with
//   k = ceil(p / 100 * n), and k = 1 when that is 0. The median is the 50th percentile, so of an
//   even number of values it is the lower middle one.
// - The mean frame rate is the number of frames divided by the sum of their frame times.
// - The 1 % low is the frame rate over the slowest 1 % of the frames: with the m = ceil(n / 100)
//   longest frame times, m divided by their sum. It answers "how fast does it run when it is
//   slowest", and it lies at or below the frame rate of the 99th-percentile frame time.
// - A frame is GPU-bound when its GPU time is at least GpuBoundShare (90 %) of its frame time: the
//   GPU was busy with it for nearly all of it, so a faster CPU side would not have made it
//   shorter. The share is counted over the frames that have a GPU time.
// Frame times, latencies and GPU times are in milliseconds, frame rates in frames per second.
//
// How close the figures are: the frame count, the total time and the mean frame rate are exact.
// Every value is counted in a bin of a MillisecondHistogram, which keeps each bin's count and the
// sum of its values. A percentile is the mean of the values in the bin that holds x(k); the 1 % low
// takes whole bins from the top with their exact sums and the last bin's share at its mean. A bin
// is 1 microsecond wide below 0.128 ms and 1/128 of its lower edge above, so a percentile is within
// 1 microsecond or 1/128 (0.8 %) of the exact one, whichever is larger, and with frames longer than
// 0.128 ms the 1 % low is within 1/127 (0.8 %). When every value in that bin is the same (a steady
// frame time), the figure is that value, but for the rounding of the bin's sum.
#pragma once

#include <cstdint>

// A frame whose GPU time is at least this share of its frame time is GPU-bound.
inline constexpr double GpuBoundShare = 0.9;

struct FrameSummary {
    uint64_t frames = 0;
    double seconds = 0;  // sum of the frame times
    double meanFramesPerSecond = 0;
    double onePercentLowFramesPerSecond = 0;
    double frameTimeP99 = 0;  // ms
    uint64_t framesWithInput = 0;
    double latencyMedian = 0;  // ms; 0 when no frame had input
    double latencyP99 = 0;     // ms
    uint64_t framesWithGpuTime = 0;
    double gpuTimeMedian = 0;     // ms; 0 when no frame has a GPU time
    double gpuTimeP99 = 0;        // ms
    uint64_t gpuBoundFrames = 0;  // of framesWithGpuTime: GPU time >= GpuBoundShare x frame time
    uint64_t refusedFrames = 0;   // frames that did not fit the draw list and drew nothing
    uint64_t unwrittenRows = 0;   // frames whose log row found no room in the queue (counted above)
};

// Counts of millisecond values in fixed bins: 1 microsecond wide below 0.128 ms, then 128 bins
// for every doubling up to 0.128 ms doubled 34 times (about 25 days). Each bin also keeps the sum
// of its values. Adding never allocates; the size is the same whatever was added.
class MillisecondHistogram {
public:
    static constexpr uint32_t BinsPerDoubling = 128;
    static constexpr uint32_t Doublings = 34;
    static constexpr uint32_t BinCount = BinsPerDoubling * (Doublings + 1);
    // Values above this (and infinities) are counted as this; negative values and NaN as 0.
    static constexpr double TopMilliseconds = 0.128 * static_cast<double>(1ull << Doublings);

    void Add(double milliseconds);
    void Clear();

    uint64_t Count() const { return count_; }
    double Sum() const { return sum_; }
    // The nearest-rank percentile, as the mean of the values in its bin; 0 for no values.
    double Percentile(int percent) const;
    // The sum of the count largest values: whole bins from the top, the last bin's share at its
    // mean.
    double SumOfLargest(uint64_t count) const;

private:
    uint64_t counts_[BinCount] = {};
    double sums_[BinCount] = {};
    uint64_t count_ = 0;
    double sum_ = 0;
};

// Everything the summary needs from a run's frames, in a fixed size.
class FrameSummaryAccumulator {
public:
    // One frame: its time, for a frame with input its input-to-present time (negative: the frame
    // had no input), and its GPU time (negative: none).
    void AddFrame(double frameMilliseconds, double latencyMilliseconds, double gpuMilliseconds = -1);
    void Clear();
    // The figures of every frame added since the last Clear (refusedFrames and unwrittenRows stay
    // 0: the frame log counts those).
    FrameSummary Summarize() const;

private:
    MillisecondHistogram frameTimes_;
    MillisecondHistogram latencies_;
    MillisecondHistogram gpuTimes_;
    uint64_t gpuBound_ = 0;
};
