// Windows clocks for the CPU usage monitor, the performance overlay's memory readers and its
// frame-time graph. Windows-only.
#pragma once

#include <cstdint>

// Points CpuTimeSource at GetTickCount, GetSystemTimes and GetProcessTimes, the overlay's
// working-set reader at K32GetProcessMemoryInfo and the process clock of the frame clock and the
// press times at the high-resolution counter; with FrameTimeGraph on, starts the frame-time
// history with the counter's frequency. Call it after LoadSettings.
void ConnectPerformanceSources();

// A frame's Present returned at counter reading now: the frame-time graph measures it, whether or
// not a frame log is written. Nothing while FrameTimeGraph is off. The loop's waits reach the graph
// through HandOverLoopWait (pacing/loop_wait.h), with the clock and the log.
void MarkFrameTimeGraphFrame(int64_t now);
