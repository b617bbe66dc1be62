// The summary of a frame log as text. The figures come from frame_statistics.h. The loop's waits
// (minimised, covered, putting full screen back) are in a column of their own, so they are no
// frame time here. Portable.
#pragma once

#include "framelog/frame_statistics.h"

#include <cstdio>
#include <string>

// The one summary line, ending in "\n"; the GPU time's line ("GPU time: median ..., GPU-bound
// frames ...", or "GPU time: not available" when no frame had a figure); then a line when frames
// were refused, and one when rows of the log were not written because the disk fell behind (their
// frames are in the figures).
std::string FormatFrameSummary(const FrameSummary& summary);
