// The summary's figures computed exactly, from every value kept and sorted: the yardstick the
// fixed-memory figures (framelog/frame_statistics.h) are measured against. Same definitions.
#pragma once

#include "framelog/frame_statistics.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace exact_frame_figures {

// x(k) with k = ceil(percent / 100 * n), at least 1; 0 for no values.
inline double NearestRankPercentile(std::vector<double> values, int percent)
{
    if (values.empty()) return 0;
    std::size_t rank = (static_cast<std::size_t>(percent) * values.size() + 99) / 100;
    if (rank == 0) rank = 1;
    const auto nth = values.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

// The m = ceil(n / 100) longest frame times: m frames per their sum, in frames per second.
inline double OnePercentLow(std::vector<double> frameTimes)
{
    if (frameTimes.empty()) return 0;
    const std::size_t slowest = (frameTimes.size() + 99) / 100;
    std::nth_element(frameTimes.begin(), frameTimes.begin() + static_cast<std::ptrdiff_t>(slowest - 1),
                     frameTimes.end(), std::greater<double>());
    double total = 0;
    for (std::size_t i = 0; i < slowest; ++i) total += frameTimes[i];
    return total > 0 ? static_cast<double>(slowest) * 1000.0 / total : 0;
}

// The m-th longest frame time, the shortest of those the 1 % low is taken over.
inline double ShortestOfTheSlowest(std::vector<double> frameTimes)
{
    if (frameTimes.empty()) return 0;
    const std::size_t slowest = (frameTimes.size() + 99) / 100;
    const auto nth = frameTimes.begin() + static_cast<std::ptrdiff_t>(slowest - 1);
    std::nth_element(frameTimes.begin(), nth, frameTimes.end(), std::greater<double>());
    return *nth;
}

inline FrameSummary Summarize(const std::vector<double>& frameTimes, const std::vector<double>& latencies)
{
    FrameSummary summary;
    summary.frames = frameTimes.size();
    double total = 0;
    for (double t : frameTimes) total += t;
    summary.seconds = total / 1000.0;
    if (total > 0) summary.meanFramesPerSecond = static_cast<double>(frameTimes.size()) / summary.seconds;
    summary.frameTimeP99 = NearestRankPercentile(frameTimes, 99);
    summary.onePercentLowFramesPerSecond = OnePercentLow(frameTimes);
    summary.framesWithInput = latencies.size();
    summary.latencyMedian = NearestRankPercentile(latencies, 50);
    summary.latencyP99 = NearestRankPercentile(latencies, 99);
    return summary;
}

}  // namespace exact_frame_figures
