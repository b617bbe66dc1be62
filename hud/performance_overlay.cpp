// The performance overlay's shapes, colours and text lines. Portable: shapes and text lines go to
// the frame's draw list.
#include "hud/performance_overlay.h"

#include "base/cpu_usage_monitor.h"
#include "base/frame_clock.h"
#include "base/settings.h"
#include "framelog/frame_time_history.h"
#include "gfx/colors.h"
#include "gfx/display_info.h"
#include "gfx/primitives.h"
#include "gfx/scene_matrices.h"
#include "hud/frame_time_graph.h"
#include "pacing/frame_pacing.h"

#include <cmath>
#include <cwchar>

OverlaySources OverlaySource;
wchar_t OverlayText[OverlayTextLength];

namespace {

// Every shape is laid out from the left edge of the panel, 260 pixels left of the origin.
constexpr double PanelLeft = 260.0;
constexpr float PanelWidth = 200.0f;

// Frame-rate bar: 200 pixels for 255 frames; the colour ramp's two halves meet at 255 frames.
constexpr double FrameBarScale = 0.7843;
constexpr double FrameBarFullLength = 200.7808;  // the length for 256 frames
constexpr int32_t ColorRampFrames = 255;
constexpr float FrameBarBottom = 174.0f;
constexpr float FrameBarCentre = 179.0f;
constexpr float FrameBarTop = 184.0f;
constexpr float BarHeight = 10.0f;
constexpr float BarLineWidth = 10.0f;
// Ticks at 10, 30, 60, 100 and 200 frames on the bar's scale.
constexpr double FrameBarTicks[] = {252.157, 236.471, 212.942, 181.57, 103.14};

// CPU graph: 100 % is 50 pixels tall.
constexpr float GraphBottom = 98.0f;
constexpr float GraphHeight = 54.0f;
constexpr float GraphBaseline = 100.0f;
constexpr float GraphValueScale = 0.5f;
constexpr float GraphSpan = 100.0f;  // half the graph's width, spread over historyLength - 1 steps

// CPU bar: 1.945 pixel per percent, starting 2 pixels in.
constexpr float CpuBarBottom = 83.0f;
constexpr float CpuBarCentre = 88.0f;
constexpr double CpuBarScale = 1.945;
constexpr double CpuBarStart = 258.0;

// Frame-time graph (FrameTimeGraph on): a panel of the same width stacked above the frame-rate
// line, with its own text line between the two.
constexpr float FrameGraphBottom = 224.0f;
static_assert(FrameGraphWidth == PanelWidth);
constexpr int64_t FrameGraphTextAbove = 218;  // the text line's top, from the window's bottom
// The legend's top: its line (about 12 pixels) stands clear above the markers, whose tips reach
// 331.5 pixels above the bottom.
constexpr int64_t FrameGraphLegendAbove = 346;

// Text lines, from the window's top-left corner (+y down).
constexpr float TextSize = 10.0f;
constexpr uint32_t TextColor = 0xFFFFFFFF;
constexpr uint32_t TextFlags = 0;

struct MemoryFigures {
    uint64_t workingSetBytes = 0;
    bool queried = false;  // whether the counters have been asked for since the start
    double queriedAt = 0;  // frame-clock reading of the last query, milliseconds
};
// The last successful reading; a failed query leaves it as it is.
MemoryFigures Memory;

// The first frame asks, then one frame every MemoryQueryPeriodMilliseconds; a clock that went
// back asks at once rather than wait for it to catch up.
bool MemoryQueryDue(double now)
{
    return !Memory.queried || now - Memory.queriedAt >= MemoryQueryPeriodMilliseconds ||
           now < Memory.queriedAt;
}

float OffsetFromOrigin(float origin, double offset)
{
    return static_cast<float>(static_cast<double>(origin) + offset);
}

constexpr uint32_t SegmentIndices[2] = {0, 1};

// One line segment of the graph: two vertices, drawn as a line.
void DrawGraphSegment(DrawList& list, float x1, float y1, float x2, float y2)
{
    const ColorVertex segment[2] = {
        {x1, y1, 0.0f, OverlayPink.x, OverlayPink.y, OverlayPink.z, OverlayPink.w},
        {x2, y2, 0.0f, OverlayPink.x, OverlayPink.y, OverlayPink.z, OverlayPink.w},
    };
    list.AddElement(Topology::LineList, segment, 2, SegmentIndices, 2, SceneWorld, ScreenView,
                    ScreenProjection, White);
}

void DrawCpuGraph(DrawList& list, float originX, float originY)
{
    const float left = OffsetFromOrigin(originX, -PanelLeft);
    FillRect(list, PanelWidth, GraphHeight, left, originY + GraphBottom, OverlayShade, White);

    const CpuUsageMonitorRecord& monitor = CpuUsageMonitor;
    // A history of fewer than two entries has no segment (and no step to space them by).
    if (monitor.historyLength >= 2) {
        const float step = GraphSpan / static_cast<float>(monitor.historyLength - 1);
        auto pointX = [&](uint32_t i) {
            return static_cast<float>(2 * i) * step + originX - static_cast<float>(PanelLeft);
        };
        auto pointY = [&](uint32_t i) {
            return static_cast<float>(monitor.history[i]) * GraphValueScale + originY +
                   GraphBaseline;
        };
        for (uint32_t i = 1; i < monitor.history.size(); ++i)
            DrawGraphSegment(list, pointX(i - 1), pointY(i - 1), pointX(i), pointY(i));
    }

    OutlineRect(list, PanelWidth, GraphHeight, left, originY + GraphBottom, 1.0f, OverlayFrame, White);
}

void DrawFrameTimePanel(DrawList& list, float originX, float originY)
{
    const float left = OffsetFromOrigin(originX, -PanelLeft);
    const float bottom = originY + FrameGraphBottom;
    FillRect(list, PanelWidth, FrameGraphHeight, left, bottom, OverlayShade, White);
    DrawFrameTimePlot(list, FrameTimeHistory, left, bottom);
    OutlineRect(list, PanelWidth, FrameGraphHeight, left, bottom, 1.0f, OverlayFrame, White);
}

void DrawOverlayLine(DrawList& list, int64_t x, int64_t y)
{
    list.AddText(OverlayText, TextSize, static_cast<float>(x), static_cast<float>(y), TextColor,
                 TextFlags);
}

}  // namespace

Color FrameCountColor(int32_t frames)
{
    constexpr float ramp = static_cast<float>(ColorRampFrames);
    // 64-bit differences: no frame count, however absurd, overflows them.
    const int64_t c = frames;
    if (c <= ColorRampFrames)
        return Color{static_cast<float>(ColorRampFrames - c) / ramp, static_cast<float>(c) / ramp,
                     0.0f, 1.0f};
    // Past 510 frames the components leave 0..1 and are passed on as they are.
    return Color{0.0f, static_cast<float>(2 * int64_t{ColorRampFrames} - c) / ramp,
                 static_cast<float>(c - ColorRampFrames) / ramp, 1.0f};
}

float FrameBarEnd(int32_t c, float originX)
{
    const double end = c <= ColorRampFrames
                           ? c * FrameBarScale + static_cast<double>(originX) - PanelLeft
                           : static_cast<double>(originX) + FrameBarFullLength - PanelLeft;
    return static_cast<float>(std::trunc(end));
}

bool FormatPacingMarker(wchar_t* text, size_t length, const FramePacingRecord& pacing, int line)
{
    const bool gated = pacing.gate != FrameGate::None;
    const bool capped = pacing.maxFrameRate > 0;
    if (line == 0 && gated) {
        // The gate's name as the frame log's summary writes it (plain ASCII, widened).
        const char* const name = FrameGateName(pacing.gate);
        size_t i = 0;
        for (; name[i] != '\0' && i + 1 < length; ++i) text[i] = static_cast<wchar_t>(name[i]);
        text[i] = L'\0';
    } else if ((line == 0 && capped && !gated) || (line == 1 && capped && gated)) {
        std::swprintf(text, length, L"Cap: %d FPS", static_cast<int>(pacing.maxFrameRate));
    } else {
        return false;
    }
    return true;
}

void ForgetOverlayMemory()
{
    Memory = MemoryFigures{};
}

void DrawPerformanceOverlay(DrawList& list, float originX, float originY)
{
    const int16_t cpu = SampleCpuUsage();

    const double now = FrameClock.currentReading;
    if (MemoryQueryDue(now)) {
        Memory.queried = true;
        Memory.queriedAt = now;
        uint64_t workingSet = 0;
        if (OverlaySource.readWorkingSetSize && OverlaySource.readWorkingSetSize(workingSet))
            Memory.workingSetBytes = workingSet;
    }
    const uint64_t physicalTotal = DisplayInfo.physicalMemory;
    const double allocationMegabytes = static_cast<double>(Memory.workingSetBytes) / 1000000.0;
    // An unknown total shows 0 % rather than an infinite share.
    const double memorySharePercent =
        physicalTotal == 0 ? 0.0
                           : static_cast<double>(Memory.workingSetBytes) /
                                 static_cast<double>(physicalTotal) * 100.0;

    const int32_t frames = FrameClock.framesInInterval;
    const Color frameColor = FrameCountColor(frames);
    const float barEnd = FrameBarEnd(frames, originX);
    const float left = OffsetFromOrigin(originX, -PanelLeft);

    if (Settings.FrameTimeGraph) DrawFrameTimePanel(list, originX, originY);

    // Frame-rate bar; the thick line is centred on the shaded rectangle and covers its height.
    const float frameBarMiddle = originY + FrameBarCentre;
    FillRect(list, PanelWidth, BarHeight, left, originY + FrameBarBottom, OverlayShade, White);
    DrawThickLine(list, BarLineWidth, left, frameBarMiddle, barEnd, frameBarMiddle, frameColor,
                  frameColor, White);
    OutlineRect(list, PanelWidth, BarHeight, left, originY + FrameBarBottom, 1.0f, OverlayFrame,
                White);
    for (double tick : FrameBarTicks) {
        const float x = OffsetFromOrigin(originX, -tick);
        DrawThickLine(list, 1.0f, x, originY + FrameBarBottom, x, originY + FrameBarTop,
                      OverlayFrame, OverlayFrame, White);
    }

    DrawCpuGraph(list, originX, originY);

    // CPU bar: 2 pixels at 0 %, 196.5 at 100 %; -1 before the first measurement is drawn as is.
    const float cpuBarMiddle = originY + CpuBarCentre;
    const float cpuBarEnd =
        static_cast<float>(cpu * CpuBarScale + static_cast<double>(originX) - CpuBarStart);
    FillRect(list, PanelWidth, BarHeight, left, originY + CpuBarBottom, OverlayShade, White);
    DrawThickLine(list, BarLineWidth, left, cpuBarMiddle, cpuBarEnd, cpuBarMiddle, OverlayPink,
                  OverlayPink, White);
    OutlineRect(list, PanelWidth, BarHeight, left, originY + CpuBarBottom, 1.0f, OverlayFrame,
                White);

    // The text lines are placed in window pixels from the top-left corner (64-bit, so that no
    // configured size overflows the offsets).
    const int64_t w = Settings.WindowWidth;
    const int64_t h = Settings.WindowHeight;
    std::swprintf(OverlayText, OverlayTextLength, L"FPS: %.2f (%i)",
                  static_cast<double>(FrameClock.framesPerSecond), frames);
    DrawOverlayLine(list, w - 260, h - 200);
    std::swprintf(OverlayText, OverlayTextLength, L"Max: %.2f",
                  static_cast<double>(FrameClock.maxFramesPerSecond));
    DrawOverlayLine(list, w - 125, h - 200);
    std::swprintf(OverlayText, OverlayTextLength, L"CPU usage: %d%%", static_cast<int>(cpu));
    DrawOverlayLine(list, w - 260, h - 78);
    std::swprintf(OverlayText, OverlayTextLength, L"RAM usage: %.2f%%", memorySharePercent);
    DrawOverlayLine(list, w - 260, h - 64);
    std::swprintf(OverlayText, OverlayTextLength, L"Alloc.: %.3f MB", allocationMegabytes);
    DrawOverlayLine(list, w - 260, h - 50);
    // Beside the CPU and RAM lines, where nothing else stands: which pacing holds the frames back,
    // if any. They start 140 pixels from the right edge: the longest, "frame-latency waitable",
    // takes 132 at the overlay's text size, and the CPU and RAM lines end before 150.
    if (FormatPacingMarker(OverlayText, OverlayTextLength, FramePacing, 0)) DrawOverlayLine(list, w - 140, h - 78);
    if (FormatPacingMarker(OverlayText, OverlayTextLength, FramePacing, 1)) DrawOverlayLine(list, w - 140, h - 64);
    // After the other lines, so that all of them are drawn in one batch.
    if (Settings.FrameTimeGraph) {
        FormatFrameTimeLine(OverlayText, OverlayTextLength, FrameTimeHistory);
        DrawOverlayLine(list, w - 260, h - FrameGraphTextAbove);
        std::swprintf(OverlayText, OverlayTextLength, L"%ls", FrameGraphLegend);
        DrawOverlayLine(list, w - 260, h - FrameGraphLegendAbove);
    }
}
