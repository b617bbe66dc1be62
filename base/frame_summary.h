// The summary of a frame log as text, and the log read back from its file. The figures come from
// frame_statistics.h. The loop's waits (minimised, covered) are in a
// column of their own, so they are no frame time here. Portable.
#pragma once

#include "base/frame_statistics.h"

#include <cstdio>
#include <string>
#include <vector>

// The frame-time and latency columns of a frame log, read from its CSV text. The program never
// reads its log back; tests do, to check the file.
struct FrameLogColumns {
    std::vector<double> frameTimes;
    std::vector<double> latencies;  // only the frames with input
    bool wellFormed = false;        // header as written and every row readable
};
FrameLogColumns ReadFrameLogColumns(std::FILE* file);

// The one summary line, ending in "\n", and a second line when frames were refused.
std::string FormatFrameSummary(const FrameSummary& summary);
