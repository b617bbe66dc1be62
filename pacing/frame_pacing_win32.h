// Frame pacing on Windows: the gate a frame is held at before it reads its input (the flip-model
// swap chain's frame-latency waitable, or an event query ended after each Present), and the
// high-resolution timer WaitUntil sleeps on, for LowLatency and MaxFrameRate. Windows-only; the
// decisions are portable (pacing/frame_pacing.cpp).
#pragma once

#include <windows.h>

#include <d3d11.h>

#include <cstdint>

// Prepares the gate, as the settings ask, after the device stage: the swap chain's frame-latency
// waitable when the device stage made one (frameLatencyWaitable, null when not), otherwise an
// event query on the program's device and immediate context (handed in: the graphics sit beside
// this folder, not below it). Nothing is reported: without an object, a query or a timer the
// pacing does what it still can, and the frame log's summary says what is in force.
void StartFramePacing(ID3D11Device* device, ID3D11DeviceContext* context, HANDLE frameLatencyWaitable);
// Holds the frame back before it reads its input, as the pacing in force says; the ticks it held it
// back, or NotPaced when no pacing is in force (the frame log's empty paced_ms).
int64_t PaceFrame();
// After Present, which ran from presentStart to presentEnd (counter readings) and queued the frame
// (queued; false: occluded or failed, nothing presented): with the event query as the gate, the
// GPU's work up to here is what the next frame is held for; behind the frame-latency waitable,
// Present's time is what the next frame's late start is learned from.
void EndPacedFrame(int64_t presentStart, int64_t presentEnd, bool queued);
// Releases the query, the context and the timer; before the graphics are released.
void StopFramePacing();
