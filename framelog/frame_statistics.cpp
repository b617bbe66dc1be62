// The summary's figures in fixed memory (see frame_statistics.h). Portable.
#include "framelog/frame_statistics.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace {

constexpr double MillisecondsPerSecond = 1000;

// k = ceil(percent / 100 * n) in integers, at least 1: the 1-based rank of the percentile.
uint64_t NearestRank(uint64_t n, int percent)
{
    const uint64_t rank = (static_cast<uint64_t>(percent) * n + 99) / 100;
    return rank == 0 ? 1 : rank;
}

constexpr double MicrosecondsPerMillisecond = 1000;

// Below BinsPerDoubling microseconds one bin per microsecond; above, BinsPerDoubling bins between
// each power of two and the next, so a bin is never wider than 1/BinsPerDoubling of its values.
// From a power of two on, a double's exponent names the doubling and the top 7 bits of its
// fraction the bin within it: the writer pays a few integer operations per value.
uint32_t BinOf(double milliseconds)
{
    constexpr uint32_t PerDoubling = MillisecondHistogram::BinsPerDoubling;
    constexpr int FractionBits = 52, BinBits = 7, ExponentBias = 1023;
    static_assert(PerDoubling == 1u << BinBits);
    const double microseconds = milliseconds * MicrosecondsPerMillisecond;
    if (microseconds < PerDoubling) return static_cast<uint32_t>(microseconds);
    const auto bits = std::bit_cast<uint64_t>(microseconds);
    // microseconds lies in [PerDoubling * 2^doubling, 2 * PerDoubling * 2^doubling).
    const int doubling = static_cast<int>(bits >> FractionBits) - ExponentBias - BinBits;
    if (doubling >= static_cast<int>(MillisecondHistogram::Doublings)) return MillisecondHistogram::BinCount - 1;
    const auto within = static_cast<uint32_t>(bits >> (FractionBits - BinBits)) & (PerDoubling - 1);
    return PerDoubling * static_cast<uint32_t>(doubling + 1) + within;
}

}  // namespace

void MillisecondHistogram::Add(double milliseconds)
{
    if (!(milliseconds >= 0)) milliseconds = 0;
    if (milliseconds > TopMilliseconds) milliseconds = TopMilliseconds;
    const uint32_t bin = BinOf(milliseconds);
    ++counts_[bin];
    sums_[bin] += milliseconds;
    ++count_;
    sum_ += milliseconds;
}

void MillisecondHistogram::Clear()
{
    std::fill(std::begin(counts_), std::end(counts_), 0);
    std::fill(std::begin(sums_), std::end(sums_), 0.0);
    count_ = 0;
    sum_ = 0;
}

double MillisecondHistogram::Percentile(int percent) const
{
    if (count_ == 0) return 0;
    const uint64_t rank = NearestRank(count_, percent);
    uint64_t below = 0;
    for (uint32_t bin = 0; bin < BinCount; ++bin) {
        below += counts_[bin];
        if (below >= rank) return sums_[bin] / static_cast<double>(counts_[bin]);
    }
    return 0;  // not reached: the bins hold count_ values
}

double MillisecondHistogram::SumOfLargest(uint64_t count) const
{
    double total = 0;
    for (uint32_t bin = BinCount; bin-- > 0 && count > 0;) {
        const uint64_t inBin = counts_[bin];
        if (inBin == 0) continue;
        if (inBin <= count) {
            total += sums_[bin];
            count -= inBin;
        } else {
            total += sums_[bin] / static_cast<double>(inBin) * static_cast<double>(count);
            count = 0;
        }
    }
    return total;
}

void FrameSummaryAccumulator::AddFrame(double frameMilliseconds, double latencyMilliseconds, double gpuMilliseconds)
{
    frameTimes_.Add(frameMilliseconds);
    if (latencyMilliseconds >= 0) latencies_.Add(latencyMilliseconds);
    if (gpuMilliseconds >= 0) {
        gpuTimes_.Add(gpuMilliseconds);
        if (gpuMilliseconds >= GpuBoundShare * frameMilliseconds) ++gpuBound_;
    }
}

void FrameSummaryAccumulator::Clear()
{
    frameTimes_.Clear();
    latencies_.Clear();
    gpuTimes_.Clear();
    gpuBound_ = 0;
}

FrameSummary FrameSummaryAccumulator::Summarize() const
{
    FrameSummary summary;
    summary.frames = frameTimes_.Count();
    const double total = frameTimes_.Sum();
    summary.seconds = total / MillisecondsPerSecond;
    if (total > 0) summary.meanFramesPerSecond = static_cast<double>(summary.frames) / summary.seconds;
    summary.frameTimeP99 = frameTimes_.Percentile(99);
    const uint64_t slowest = (summary.frames + 99) / 100;
    const double slowestTotal = frameTimes_.SumOfLargest(slowest);
    if (slowestTotal > 0)
        summary.onePercentLowFramesPerSecond = static_cast<double>(slowest) * MillisecondsPerSecond / slowestTotal;
    summary.framesWithInput = latencies_.Count();
    summary.latencyMedian = latencies_.Percentile(50);
    summary.latencyP99 = latencies_.Percentile(99);
    summary.framesWithGpuTime = gpuTimes_.Count();
    summary.gpuTimeMedian = gpuTimes_.Percentile(50);
    summary.gpuTimeP99 = gpuTimes_.Percentile(99);
    summary.gpuBoundFrames = gpuBound_;
    return summary;
}
