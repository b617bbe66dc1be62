// Frame pacing on Windows: the GPU's event query that tells when the previous frame's work is done,
// the high-resolution timer the cap sleeps on, and the driver's own frame queue, for LowLatency
// and MaxFrameRate. Windows-only; the decisions are portable (timing/frame_pacing.cpp).
#pragma once

#include <d3d11.h>

#include <cstdint>

// With LowLatency or MaxFrameRate set: prepares what the pacing waits on, on the program's device
// and immediate context (handed in: the graphics sit beside this folder, not below it). Call it
// after the device stage. With LowLatency, also asks DXGI to queue at most one frame, where the
// driver honours it. Nothing is reported: without a query or a timer the pacing does what it
// still can.
void StartFramePacingOnDevice(ID3D11Device* device, ID3D11DeviceContext* context);
// Holds the frame back before it reads its input, as the settings say; the ticks it held it back,
// or -1 when pacing is off (the frame log's "not paced").
int64_t HoldFrameBack();
// After Present: the GPU's work up to here is what the next HoldFrameBack waits for (LowLatency).
void MarkFrameSubmitted();
// Releases the query, the context and the timer; before the graphics are released.
void StopFramePacing();
