// The frame-time graph's plot, legend and text line, drawn by the performance overlay when
// FrameTimeGraph is on: one line through the durations of the ring's frames, newest on the right,
// on a fixed scale of 0 to 50 ms, with faint guide lines at 16.7 and 33.3 ms (60 and 30 frames per
// second), and a second line, in another colour, through the GPU's time of the same frames where
// it is known (framelog/gpu_frame_timer.h). A frame beyond the scale is drawn at the top, with a
// marker above it; a wait of the loop is no frame, so both lines break there, and the GPU line
// also breaks at a frame without a GPU time. Both lines are one element of the draw list, drawn
// in one run with the guides: the GPU line costs vertices, not draws or buffer writes. The overlay
// draws the panel's shade and outline around the plot. Portable: the shapes go to the frame's
// draw list.
#pragma once

#include "framelog/frame_time_history.h"
#include "gfx/draw_list.h"
#include "gfx/vector_math.h"

#include <cstddef>
#include <cstdint>

inline constexpr float FrameGraphWidth = 200.0f;
inline constexpr float FrameGraphHeight = 100.0f;
inline constexpr float FrameGraphScaleMilliseconds = 50.0f;  // the top of the plot
// The guide lines: one frame at 60 and at 30 frames per second.
inline constexpr float FrameGraphGuideMilliseconds[2] = {1000.0f / 60.0f, 1000.0f / 30.0f};

inline constexpr Color FrameGraphLineColor{0.45f, 1.0f, 0.45f, 1.0f};
inline constexpr Color FrameGraphGuideColor{1.0f, 1.0f, 1.0f, 0.3f};
inline constexpr Color FrameGraphMarkerColor{1.0f, 0.45f, 0.1f, 1.0f};
inline constexpr Color FrameGraphGpuLineColor{0.4f, 0.7f, 1.0f, 1.0f};

// The legend, one text line above the plot, naming the two lines by their colours.
inline constexpr const wchar_t* FrameGraphLegend = L"green: frame time   blue: GPU time";

// A frame beyond the scale: a small triangle pointing up, standing just above the plot's top edge
// (clear of the panel's outline) at the frame's x.
inline constexpr float FrameGraphMarkerGap = 1.5f;
inline constexpr float FrameGraphMarkerHalfWidth = 3.0f;
inline constexpr float FrameGraphMarkerHeight = 6.0f;

// Where entry i of the ring is drawn, for a plot whose bottom-left corner is at (left, bottom) in
// screen space: the ring's slots are spread over the width, the newest at the right edge, so a
// ring that is not yet full fills in from the right.
float FrameGraphPointX(const FrameTimeHistoryRecord& history, uint32_t i, float left);
// Height of a duration on the scale, clipped at the top.
float FrameGraphPointY(float milliseconds, float bottom);

// Draws the guide lines, the line through the frames and the markers of the frames beyond the
// scale, for a plot with its bottom-left corner at (left, bottom): two runs of shapes at most.
void DrawFrameTimePlot(DrawList& list, const FrameTimeHistoryRecord& history, float left, float bottom);

// The text line under the graph: the last closed second's 99th-percentile frame time and worst
// frame, in milliseconds like the plot, or dashes before a second has closed. "1 % low" is the
// frame log summary's frame rate over the slowest frames; this line shows no such figure.
void FormatFrameTimeLine(wchar_t* text, size_t length, const FrameTimeHistoryRecord& history);
