// Windows clocks for the CPU usage monitor, the performance overlay's memory readers and its
// frame-time graph. Windows-only.
#pragma once

#include <cstdint>

// Points CpuTimeSource at GetTickCount, GetSystemTimes and GetProcessTimes, and the overlay's
// working-set reader at K32GetProcessMemoryInfo; with FrameTimeGraph on, starts the frame-time
// history with the high-resolution counter's frequency. Call it after LoadSettings.
void ConnectPerformanceSources();

// The frame-time graph's readings of the high-resolution counter, whether or not a frame log is
// written; both do nothing while FrameTimeGraph is off. A frame's Present has just returned:
void MarkFrameTimeGraphFrame();
// A wait of the loop ended at counter reading waitEnd: the time from the last frame to it is kept
// as a wait, not a frame, and the next frame counts from it (as the frame clock and log count).
void MarkFrameTimeGraphWait(int64_t waitEnd);
