// The frame-time graph's geometry and text line (see frame_time_graph.h). Portable.
#include "hud/frame_time_graph.h"

#include "gfx/colors.h"
#include "gfx/scene_matrices.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr uint32_t Capacity = FrameTimeHistoryRecord::Capacity;
constexpr float PixelsPerMillisecond = FrameGraphHeight / FrameGraphScaleMilliseconds;
// The ring's slots are spread over the width: Capacity points, Capacity - 1 steps.
constexpr float SlotStep = FrameGraphWidth / static_cast<float>(Capacity - 1);
constexpr double LongestShown = 999999.9;  // milliseconds, in the text line

// Room for the whole ring in the worst case: every slot a frame with a GPU time, every frame
// beyond the scale. Program-wide so that a frame neither allocates nor puts 40 KB on the stack.
struct PlotScratch {
    ColorVertex lineVertices[2 * Capacity];  // the frame line's, then the GPU line's
    uint32_t lineIndices[2 * 2 * (Capacity - 1)];
    ColorVertex markerVertices[3 * Capacity];
    uint32_t markerIndices[3 * Capacity];
};
PlotScratch Scratch;

ColorVertex Vertex(float x, float y, Color color)
{
    return ColorVertex{x, y, 0.0f, color.x, color.y, color.z, color.w};
}

void DrawGuides(DrawList& list, float left, float bottom)
{
    constexpr uint32_t indices[4] = {0, 1, 2, 3};
    ColorVertex vertices[4];
    for (size_t i = 0; i < 2; ++i) {
        const float y = FrameGraphPointY(FrameGraphGuideMilliseconds[i], bottom);
        vertices[2 * i] = Vertex(left, y, FrameGraphGuideColor);
        vertices[2 * i + 1] = Vertex(left + FrameGraphWidth, y, FrameGraphGuideColor);
    }
    list.AddElement(Topology::LineList, vertices, 4, indices, 4, SceneWorld, ScreenView, ScreenProjection, White);
}

}  // namespace

float FrameGraphPointX(const FrameTimeHistoryRecord& history, uint32_t i, float left)
{
    const uint32_t slot = Capacity - history.count + i;
    return left + static_cast<float>(slot) * SlotStep;
}

float FrameGraphPointY(float milliseconds, float bottom)
{
    return bottom + std::min(milliseconds, FrameGraphScaleMilliseconds) * PixelsPerMillisecond;
}

void DrawFrameTimePlot(DrawList& list, const FrameTimeHistoryRecord& history, float left, float bottom)
{
    DrawGuides(list, left, bottom);

    PlotScratch& s = Scratch;
    const float top = bottom + FrameGraphHeight;
    uint32_t lineVertexCount = 0, lineIndexCount = 0, markerVertexCount = 0;
    // The GPU line first, in the same element, so that the frame line is drawn over it where the
    // two meet (a stall stops the GPU's clock with the frame's): a segment joins two neighbouring
    // frames that both have a GPU time.
    bool previousHasGpu = false;
    for (uint32_t i = 0; i < history.count; ++i) {
        const FrameTimeEntry& entry = FrameTimeAt(history, i);
        if (entry.wait || entry.gpuMilliseconds < 0) {
            previousHasGpu = false;
            continue;
        }
        if (previousHasGpu) {
            s.lineIndices[lineIndexCount++] = lineVertexCount - 1;
            s.lineIndices[lineIndexCount++] = lineVertexCount;
        }
        s.lineVertices[lineVertexCount++] = Vertex(FrameGraphPointX(history, i, left),
                                                   FrameGraphPointY(entry.gpuMilliseconds, bottom), FrameGraphGpuLineColor);
        previousHasGpu = true;
    }

    bool previousIsFrame = false;
    for (uint32_t i = 0; i < history.count; ++i) {
        const FrameTimeEntry& entry = FrameTimeAt(history, i);
        if (entry.wait) {
            // The line stops before a wait and starts again after it.
            previousIsFrame = false;
            continue;
        }
        const float x = FrameGraphPointX(history, i, left);
        if (previousIsFrame) {
            s.lineIndices[lineIndexCount++] = lineVertexCount - 1;
            s.lineIndices[lineIndexCount++] = lineVertexCount;
        }
        s.lineVertices[lineVertexCount++] = Vertex(x, FrameGraphPointY(entry.milliseconds, bottom), FrameGraphLineColor);
        previousIsFrame = true;

        if (entry.milliseconds > FrameGraphScaleMilliseconds) {
            const float base = top + FrameGraphMarkerGap;
            // Left foot, tip, right foot: clockwise on screen, the front-facing winding.
            s.markerVertices[markerVertexCount] = Vertex(x - FrameGraphMarkerHalfWidth, base, FrameGraphMarkerColor);
            s.markerVertices[markerVertexCount + 1] = Vertex(x, base + FrameGraphMarkerHeight, FrameGraphMarkerColor);
            s.markerVertices[markerVertexCount + 2] = Vertex(x + FrameGraphMarkerHalfWidth, base, FrameGraphMarkerColor);
            for (uint32_t v = 0; v < 3; ++v) s.markerIndices[markerVertexCount + v] = markerVertexCount + v;
            markerVertexCount += 3;
        }
    }

    if (lineIndexCount > 0)
        list.AddElement(Topology::LineList, s.lineVertices, lineVertexCount, s.lineIndices, lineIndexCount,
                        SceneWorld, ScreenView, ScreenProjection, White);
    if (markerVertexCount > 0)
        list.AddElement(Topology::TriangleList, s.markerVertices, markerVertexCount, s.markerIndices,
                        markerVertexCount, SceneWorld, ScreenView, ScreenProjection, White);
}

void FormatFrameTimeLine(wchar_t* text, size_t length, const FrameTimeHistoryRecord& history)
{
    if (history.worstMilliseconds < 0) {
        std::swprintf(text, length, L"99th pct -- ms  worst -- ms");
        return;
    }
    // A frame of more than a quarter of an hour shows as that: longer figures would not fit the
    // line (a float can hold 39 digits).
    const auto shown = [](float milliseconds) { return std::min(static_cast<double>(milliseconds), LongestShown); };
    std::swprintf(text, length, L"99th pct %.1f ms  worst %.1f ms", shown(history.percentile99Milliseconds),
                  shown(history.worstMilliseconds));
}
