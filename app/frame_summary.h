// The summary of a frame log as text. The figures come from frame_statistics.h. The loop's waits (minimised, covered) are in a
// column of their own, so they are no frame time here. Portable.
#pragma once

#include "app/frame_statistics.h"

#include <cstdio>
#include <string>

// The one summary line, ending in "\n", and a second line when frames were refused.
std::string FormatFrameSummary(const FrameSummary& summary);
