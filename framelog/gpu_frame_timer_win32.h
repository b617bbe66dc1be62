// The GPU's time of each frame on Windows: Direct3D 11 timestamp queries issued around the frame's
// GPU work and read a few frames later without flushing, so the loop never waits for the GPU.
// Windows-only; the ring's decisions and the tick conversion are portable
// (framelog/gpu_frame_timer.cpp). The figures go to the frame log (gpu_ms, the summary's GPU time)
// and, with FrameTimeGraph on, to the frame-time graph's second line.
#pragma once

#include <d3d11.h>

// Creates the ring's queries on the program's device and context (handed in: the graphics sit
// beside this folder, not below it), when something shows the figures: the frame log is open
// (--frame-log) or FrameTimeGraph is on. Call it after the device stage and after the log was
// opened. A device that cannot create them leaves the timing off: the log's gpu_ms stays empty and
// the summary says "not available".
void StartGpuFrameTiming(ID3D11Device* device, ID3D11DeviceContext* context);
// At the start of a frame's work, before its first GPU work (the clear): hands on the figures of
// earlier frames that are in, then writes this frame's first timestamp.
void MarkGpuFrameStart();
// After the frame's last draw, before Present: writes its last timestamp.
void MarkGpuFrameEnd();
// After the loop, before the graphics are released: waits a little (at most a few hundred
// milliseconds) for the last frames' figures, hands them on, and releases the queries.
void FinishGpuFrameTiming();
