// The summary of a frame log: mean frame rate, 1 % low, 99th-percentile frame time and the
// median and 99th-percentile input-to-present latency, with the log read back from its file.
// Portable.
//
// Definitions, for n values sorted from smallest to largest, x(1) ... x(n):
// - The p-th percentile (0 < p <= 100) is the nearest-rank percentile: x(k) with
//   k = ceil(p / 100 * n), and k = 1 when that is 0. It is always one of the values; the median
//   is the 50th percentile, so of an even number of values it is the lower middle one.
// - The mean frame rate is the number of frames divided by the sum of their frame times.
// - The 1 % low is the frame rate over the slowest 1 % of the frames: with the m = ceil(n / 100)
//   longest frame times, m divided by their sum. It answers "how fast does it run when it is
//   slowest", and it lies at or below the frame rate of the 99th-percentile frame time.
// Frame times and latencies are in milliseconds, frame rates in frames per second. The loop's
// waits (minimised, covered) are in a column of their own, so they are no frame time here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct FrameSummary {
    uint64_t frames = 0;
    double seconds = 0;              // sum of the frame times
    double meanFramesPerSecond = 0;
    double onePercentLowFramesPerSecond = 0;
    double frameTimeP99 = 0;         // ms
    uint64_t framesWithInput = 0;
    double latencyMedian = 0;        // ms; 0 when no frame had input
    double latencyP99 = 0;           // ms
};

// The nearest-rank percentile of values (reordered on the way); 0 for no values.
double NearestRankPercentile(std::vector<double>& values, int percent);
// The 1 % low of frame times in milliseconds (reordered on the way); 0 for no frames.
double OnePercentLow(std::vector<double>& frameTimes);
// Everything above from one run's frame times and the latencies of its frames with input.
FrameSummary SummarizeFrames(std::vector<double> frameTimes, std::vector<double> latencies);

// The frame-time and latency columns of a frame log, read from its CSV text.
struct FrameLogColumns {
    std::vector<double> frameTimes;
    std::vector<double> latencies;  // only the frames with input
    bool wellFormed = false;        // header as written and every row readable
};
FrameLogColumns ReadFrameLogColumns(std::FILE* file);

// The one summary line, ending in "\n".
std::string FormatFrameSummary(const FrameSummary& summary);
