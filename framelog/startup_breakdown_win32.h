// The start-up breakdown on Windows: each start-up step closed by one reading of the
// high-resolution counter, the launch taken from the process's creation time, and the line the
// frame log's summary ends with. Windows-only; the bookkeeping and the line are portable
// (framelog/startup_breakdown.cpp).
#pragma once

#include "framelog/startup_breakdown.h"

#include <cstdint>
#include <string>

// Closes step now. Launch, the first thing the entry function does, also takes the process's
// creation time, so that the time before the entry function counts too.
void MarkStartupStep(StartupStep step);
// The first frame's Present returned at counter reading now; every later frame's call is ignored.
void MarkFirstFramePresented(int64_t now);
// The breakdown's line for the frame log's summary (see FormatStartupBreakdown).
std::string DescribeStartup();
