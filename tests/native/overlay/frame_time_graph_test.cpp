// The frame-time graph: the ring of frame times and waits (from counter readings, wrapping), the
// last second's 99th-percentile frame time and worst frame, the plot's geometry from scripted
// frame times, its text line, and its place in the overlay, clear of the panels at 1600 x 900.
#include "base/settings.h"
#include "bench/scripted_frame.h"
#include "framelog/frame_time_history.h"
#include "gfx/recording_draw_target.h"
#include "gfx/scene_matrices.h"
#include "hud/frame_time_graph.h"
#include "hud/performance_overlay.h"
#include "tests/native/hud/drawn_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int64_t TicksPerSecond = 10000000;  // the counter's usual frequency on Windows
constexpr int64_t TicksPerMillisecond = TicksPerSecond / 1000;
constexpr uint32_t Capacity = FrameTimeHistoryRecord::Capacity;

FrameTimeHistoryRecord Started()
{
    FrameTimeHistoryRecord history;
    StartFrameTimeHistory(history, TicksPerSecond);
    return history;
}

Color ColorOf(const ColorVertex& v)
{
    return Color{v.r, v.g, v.b, v.a};
}

std::vector<float> Durations(const FrameTimeHistoryRecord& history)
{
    std::vector<float> out;
    for (uint32_t i = 0; i < history.count; ++i) out.push_back(FrameTimeAt(history, i).milliseconds);
    return out;
}

// ---- The ring ----

TEST(FrameTimeHistoryTest, FramesRunFromOnePresentEndToTheNextAndTheFirstOnlySetsTheMark)
{
    FrameTimeHistoryRecord history = Started();
    int64_t now = 5 * TicksPerSecond;  // the counter does not start at 0
    RecordFrameEnd(history, now);
    EXPECT_EQ(history.count, 0u);
    for (int64_t step : {16 * TicksPerMillisecond, 20 * TicksPerMillisecond + TicksPerMillisecond / 2}) {
        now += step;
        RecordFrameEnd(history, now);
    }
    EXPECT_EQ(Durations(history), (std::vector<float>{16.0f, 20.5f}));
    EXPECT_FALSE(FrameTimeAt(history, 1).wait);
}

TEST(FrameTimeHistoryTest, AWaitIsKeptAsOneWaitAndTheNextFrameCountsFromItsEnd)
{
    FrameTimeHistoryRecord history = Started();
    int64_t now = 0;
    RecordFrameEnd(history, now);
    RecordFrameEnd(history, now += 10 * TicksPerMillisecond);
    // A minimised window wakes for each message: three wakes are still one wait of 900 ms.
    RecordFrameWait(history, now += 400 * TicksPerMillisecond);
    RecordFrameWait(history, now += 300 * TicksPerMillisecond);
    RecordFrameWait(history, now += 200 * TicksPerMillisecond);
    RecordFrameEnd(history, now += 12 * TicksPerMillisecond);
    RecordFrameWait(history, now += 50 * TicksPerMillisecond);
    ASSERT_EQ(history.count, 4u);
    EXPECT_EQ(Durations(history), (std::vector<float>{10.0f, 900.0f, 12.0f, 50.0f}));
    EXPECT_FALSE(FrameTimeAt(history, 0).wait);
    EXPECT_TRUE(FrameTimeAt(history, 1).wait);
    EXPECT_FALSE(FrameTimeAt(history, 2).wait);
    EXPECT_TRUE(FrameTimeAt(history, 3).wait);
    // The waits are no frames of the second being counted.
    EXPECT_EQ(history.countedFrames, 2u);
    EXPECT_DOUBLE_EQ(history.countedMilliseconds, 22.0);
}

TEST(FrameTimeHistoryTest, NothingIsRecordedBeforeTheHistoryIsStarted)
{
    FrameTimeHistoryRecord history;
    RecordFrameEnd(history, 100);
    RecordFrameEnd(history, 200000);
    RecordFrameWait(history, 300000);
    EXPECT_EQ(history.count, 0u);
    StartFrameTimeHistory(history, 0);  // a counter without a frequency
    RecordFrameEnd(history, 100);
    RecordFrameEnd(history, 200000);
    EXPECT_EQ(history.count, 0u);
}

TEST(FrameTimeHistoryTest, RingKeepsTheLatestEntriesOldestFirstAcrossTheWrap)
{
    FrameTimeHistoryRecord history = Started();
    constexpr uint32_t total = Capacity * 2 + 17;
    for (uint32_t i = 0; i < total; ++i) {
        if (i % 50 == 49) AddWaitTime(history, 1000.0 + i);
        else AddFrameTime(history, i);
    }
    ASSERT_EQ(history.count, Capacity);
    for (uint32_t i = 0; i < Capacity; ++i) {
        const uint32_t recorded = total - Capacity + i;
        SCOPED_TRACE(recorded);
        const FrameTimeEntry& entry = FrameTimeAt(history, i);
        EXPECT_EQ(entry.wait, recorded % 50 == 49);
        EXPECT_EQ(entry.milliseconds, static_cast<float>(entry.wait ? 1000.0 + recorded : recorded));
    }
}

TEST(FrameTimeHistoryTest, ACounterGoingBackwardsGivesNoNegativeFrame)
{
    FrameTimeHistoryRecord history = Started();
    RecordFrameEnd(history, 1000000);
    RecordFrameEnd(history, 900000);
    ASSERT_EQ(history.count, 1u);
    EXPECT_EQ(FrameTimeAt(history, 0).milliseconds, 0.0f);
}

// ---- The last second's figures ----

struct SecondCase {
    const char* name;
    // Runs of (count, milliseconds); a negative count is one wait of that length.
    std::vector<std::pair<int, double>> runs;
    float percentile99;  // -1: no second closed yet
    float worst;
};

void PrintTo(const SecondCase& c, std::ostream* os) { *os << c.name; }

class LastSecondFigures : public testing::TestWithParam<SecondCase> {};

TEST_P(LastSecondFigures, AreTheKthSlowestAndTheSlowestFrame)
{
    FrameTimeHistoryRecord history = Started();
    for (const auto& [count, milliseconds] : GetParam().runs) {
        if (count < 0) AddWaitTime(history, milliseconds);
        for (int i = 0; i < count; ++i) AddFrameTime(history, milliseconds);
    }
    EXPECT_FLOAT_EQ(history.percentile99Milliseconds, GetParam().percentile99);
    EXPECT_FLOAT_EQ(history.worstMilliseconds, GetParam().worst);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastSecondFigures,
    testing::Values(
        // 59 frames of 16.7 ms are 985.3 ms: the second has not closed.
        SecondCase{"NotYetASecond", {{59, 16.7}}, -1, -1},
        // 100 frames of 10 ms close it; one slow frame in a hundred is the worst one.
        SecondCase{"Steady", {{100, 10.0}}, 10, 10},
        SecondCase{"OneSpikeAt60Fps", {{31, 16.0}, {1, 48.0}, {29, 16.0}}, 48, 48},
        // The 400th frame closes the second: its 99th percentile, as the frame log's summary takes
        // it, is the 396th from the fastest, the 5th slowest (not the 4th: four frames in a
        // hundred lie above the 99th percentile of 400).
        SecondCase{"FourHundredFrames",
                   {{391, 2.445}, {1, 9.0}, {1, 7.0}, {1, 8.0}, {1, 6.0}, {1, 5.0}, {4, 2.445}},
                   5,
                   9},
        // 399 frames: the 396th from the fastest is the 4th slowest.
        SecondCase{"ThreeHundredNinetyNineFrames",
                   {{390, 2.45}, {1, 9.0}, {1, 7.0}, {1, 8.0}, {1, 6.0}, {1, 5.0}, {4, 2.45}},
                   6,
                   9},
        // A second of frames, not of wall time: the wait is no frame and does not close it.
        SecondCase{"WaitIsNoFrame", {{50, 10.0}, {-1, 5000.0}, {49, 10.0}}, -1, -1},
        SecondCase{"WaitThenTheRest", {{50, 10.0}, {-1, 5000.0}, {50, 10.0}}, 10, 10},
        // One frame longer than a second closes a second of its own.
        SecondCase{"OneLongFrame", {{1, 1500.0}}, 1500, 1500},
        // The figures are those of the latest closed second: the next one replaces them.
        SecondCase{"LatestSecondCounts", {{1, 1200.0}, {100, 10.0}}, 10, 10},
        // 12 557 frames: the 126th slowest, within the frames kept.
        SecondCase{"KeptFramesSuffice", {{2, 2.0}, {126, 1.0}, {12429, 0.07}}, 1, 2},
        // 21 138 frames: the 212th slowest is beyond the 128 kept, and the slowest kept (an upper
        // bound) stands for it, 0.0405 ms.
        SecondCase{"MoreFramesThanKept", {{150, 1.0}, {20988, 0.0405}}, 1, 1}),
    [](const testing::TestParamInfo<SecondCase>& info) { return info.param.name; });

// ---- The plot ----

constexpr float Left = 140.0f;
constexpr float Bottom = -76.0f;
constexpr float Top = Bottom + FrameGraphHeight;
constexpr float Step = FrameGraphWidth / static_cast<float>(Capacity - 1);

struct PlotPoint {
    uint32_t slot;  // of the ring's 240, newest at 239
    float y;        // above the plot's bottom
};

struct PlotCase {
    const char* name;
    std::vector<std::pair<int, double>> runs;  // as above
    std::vector<PlotPoint> points;             // the line's vertices, oldest first
    std::vector<uint32_t> segments;            // pairs of vertex numbers
    std::vector<uint32_t> markerSlots;         // frames beyond the scale
};

void PrintTo(const PlotCase& c, std::ostream* os) { *os << c.name; }

class FrameTimePlot : public testing::TestWithParam<PlotCase> {
protected:
    void Draw(const FrameTimeHistoryRecord& history)
    {
        BuildSceneMatrices(800, 600, 800.0f / 600.0f);
        list.Reset();
        list.SetDepthTest(false);
        list.SetProgram(ShaderProgramId::Plain);
        DrawFrameTimePlot(list, history, Left, Bottom);
        ASSERT_EQ(SubmitDrawList(list, recorder), 0);
    }
    DrawList list;
    RecordingDrawTarget recorder;
};

TEST_P(FrameTimePlot, DrawsTheGuidesTheLineAndTheMarkers)
{
    const PlotCase& c = GetParam();
    FrameTimeHistoryRecord history = Started();
    for (const auto& [count, milliseconds] : c.runs) {
        if (count < 0) AddWaitTime(history, milliseconds);
        for (int i = 0; i < count; ++i) AddFrameTime(history, milliseconds);
    }
    Draw(history);

    const size_t expectedDraws = 1 + (c.segments.empty() ? 0 : 1) + (c.markerSlots.empty() ? 0 : 1);
    ASSERT_EQ(recorder.draws.size(), expectedDraws);

    // The guides: two faint lines across the whole width at 60 and 30 frames per second.
    const RecordedDraw& guides = recorder.draws[0];
    EXPECT_EQ(guides.topology, Topology::LineList);
    const auto guideCorners = DrawnCorners(guides);
    ASSERT_EQ(guideCorners.size(), 4u);
    const float guideY[] = {Bottom + 100.0f / 3.0f, Bottom + 200.0f / 3.0f};
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(guideCorners[2 * i].x, Left);
        EXPECT_FLOAT_EQ(guideCorners[2 * i + 1].x, Left + FrameGraphWidth);
        EXPECT_NEAR(guideCorners[2 * i].y, guideY[i], 1e-4);
        EXPECT_NEAR(guideCorners[2 * i + 1].y, guideY[i], 1e-4);
    }
    EXPECT_TRUE(SameColor(ColorOf(guides.As<ColorVertex>(guides.vertices)[0]), FrameGraphGuideColor));

    if (!c.segments.empty()) {
        const RecordedDraw& line = recorder.draws[1];
        EXPECT_EQ(line.topology, Topology::LineList);
        const auto vertices = line.As<ColorVertex>(line.vertices);
        ASSERT_EQ(vertices.size(), c.points.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(vertices[i].x, Left + static_cast<float>(c.points[i].slot) * Step, 1e-3);
            EXPECT_NEAR(vertices[i].y, Bottom + c.points[i].y, 1e-3);
            EXPECT_TRUE(SameColor(ColorOf(vertices[i]), FrameGraphLineColor));
        }
        EXPECT_EQ(line.As<uint32_t>(line.indices), c.segments);
        // Nothing of the line leaves the plot.
        const PixelBounds bounds = DrawnBounds(line);
        EXPECT_GE(bounds.yFrom, Bottom);
        EXPECT_LE(bounds.yTo, Top);
        EXPECT_GE(bounds.xFrom, Left);
        EXPECT_LE(bounds.xTo, Left + FrameGraphWidth + 1e-3f);
    }

    if (!c.markerSlots.empty()) {
        const RecordedDraw& markers = recorder.draws.back();
        EXPECT_EQ(markers.topology, Topology::TriangleList);
        const auto corners = DrawnCorners(markers);
        ASSERT_EQ(corners.size(), 3 * c.markerSlots.size());
        for (size_t m = 0; m < c.markerSlots.size(); ++m) {
            SCOPED_TRACE(m);
            const float x = Left + static_cast<float>(c.markerSlots[m]) * Step;
            // A triangle pointing up, standing just above the top edge, centred on the frame.
            EXPECT_NEAR(corners[3 * m].x, x - 3.0f, 1e-3);
            EXPECT_NEAR(corners[3 * m + 1].x, x, 1e-3);
            EXPECT_NEAR(corners[3 * m + 2].x, x + 3.0f, 1e-3);
            EXPECT_FLOAT_EQ(corners[3 * m].y, Top + 1.5f);
            EXPECT_FLOAT_EQ(corners[3 * m + 1].y, Top + 7.5f);
            EXPECT_FLOAT_EQ(corners[3 * m + 2].y, Top + 1.5f);
        }
        for (float area : TriangleWindings(markers)) EXPECT_LT(area, 0.0f) << "clockwise, not culled";
        EXPECT_TRUE(SameColor(ColorOf(markers.As<ColorVertex>(markers.vertices)[0]), FrameGraphMarkerColor));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTimePlot,
    testing::Values(
        PlotCase{"Empty", {}, {}, {}, {}},
        PlotCase{"SingleFrameHasNoSegment", {{1, 10.0}}, {}, {}, {}},
        // Two pixels a millisecond: 16 ms stands 32 pixels high, newest at the right edge.
        PlotCase{"SteadyRun",
                 {{4, 16.0}},
                 {{236, 32}, {237, 32}, {238, 32}, {239, 32}},
                 {0, 1, 1, 2, 2, 3},
                 {}},
        PlotCase{"OneSpike",
                 {{2, 10.0}, {1, 40.0}, {2, 10.0}},
                 {{235, 20}, {236, 20}, {237, 80}, {238, 20}, {239, 20}},
                 {0, 1, 1, 2, 2, 3, 3, 4},
                 {}},
        // Exactly the top of the scale is drawn there and is not beyond it.
        PlotCase{"AtTheScale", {{1, 10.0}, {1, 50.0}}, {{238, 20}, {239, 100}}, {0, 1}, {}},
        // Beyond the scale: clipped at the top, with a marker above the frame.
        PlotCase{"BeyondTheScale",
                 {{1, 10.0}, {1, 80.0}, {1, 10.0}, {1, 1000.0}},
                 {{236, 20}, {237, 100}, {238, 20}, {239, 100}},
                 {0, 1, 1, 2, 2, 3},
                 {237, 239}},
        // A wait keeps its slot but is no frame: the line stops before it and starts after it.
        PlotCase{"Wait",
                 {{2, 10.0}, {-1, 5000.0}, {3, 12.0}},
                 {{234, 20}, {235, 20}, {237, 24}, {238, 24}, {239, 24}},
                 {0, 1, 2, 3, 3, 4},
                 {}},
        // A single frame between two waits has nothing to join.
        PlotCase{"LoneFrameBetweenWaits",
                 {{2, 10.0}, {-1, 700.0}, {1, 90.0}, {-1, 700.0}, {2, 10.0}},
                 {{233, 20}, {234, 20}, {236, 100}, {238, 20}, {239, 20}},
                 {0, 1, 3, 4},
                 {236}}),
    [](const testing::TestParamInfo<PlotCase>& info) { return info.param.name; });

TEST_F(FrameTimePlot, FullRingSpansTheWidthAfterWrapping)
{
    FrameTimeHistoryRecord history = Started();
    for (uint32_t i = 0; i < Capacity + 60; ++i) AddFrameTime(history, (i % 2) ? 10.0 : 20.0);
    Draw(history);
    ASSERT_EQ(recorder.draws.size(), 2u);
    const RecordedDraw& line = recorder.draws[1];
    const auto vertices = line.As<ColorVertex>(line.vertices);
    ASSERT_EQ(vertices.size(), Capacity);
    EXPECT_EQ(line.As<uint32_t>(line.indices).size(), 2 * (Capacity - 1));
    EXPECT_FLOAT_EQ(vertices.front().x, Left);
    EXPECT_NEAR(vertices.back().x, Left + FrameGraphWidth, 1e-3);
    // Frame 60 (20 ms) is the oldest kept, frame 299 (10 ms) the newest.
    EXPECT_FLOAT_EQ(vertices.front().y, Bottom + 40.0f);
    EXPECT_FLOAT_EQ(vertices.back().y, Bottom + 20.0f);
}

TEST_F(FrameTimePlot, EveryFrameBeyondTheScaleStillFitsOneFrameOfTheList)
{
    FrameTimeHistoryRecord history = Started();
    for (uint32_t i = 0; i < Capacity; ++i) AddFrameTime(history, 60.0);
    Draw(history);
    ASSERT_EQ(recorder.draws.size(), 3u);
    EXPECT_EQ(recorder.draws[2].As<ColorVertex>(recorder.draws[2].vertices).size(), 3 * Capacity);
    EXPECT_FALSE(list.Overflowed());
}

// The GPU's time goes into the same element as the frame line, before it, in its own colour and on
// the same scale: no draw more. It breaks at a wait and at a frame without a GPU time.
TEST_F(FrameTimePlot, TheGpuLineFollowsTheFramesThatHaveAGpuTimeInTheSameElement)
{
    FrameTimeHistoryRecord history = Started();
    // Six entries in slots 234 to 239: three frames of 20 ms, a wait (slot 237), two frames.
    for (int i = 0; i < 3; ++i) AddFrameTime(history, 20.0);
    AddWaitTime(history, 500.0);
    for (int i = 0; i < 2; ++i) AddFrameTime(history, 20.0);
    // Frame numbers: 0, 1, 2 before the wait, 3, 4 after it. Frame 1 has no GPU time; frame 4's
    // is beyond the scale and is clipped at the top like a frame.
    SetFrameGpuTime(history, 0, 5.0);
    SetFrameGpuTime(history, 2, 10.0);
    SetFrameGpuTime(history, 3, 12.5);
    SetFrameGpuTime(history, 4, 80.0);
    Draw(history);
    ASSERT_EQ(recorder.draws.size(), 2u);  // the guides, and one line element with both lines
    const RecordedDraw& line = recorder.draws[1];
    const auto vertices = line.As<ColorVertex>(line.vertices);
    ASSERT_EQ(vertices.size(), 4u + 5u);
    // The GPU line's points first, so that the frame line is drawn over it.
    const PlotPoint gpu[] = {{234, 10}, {236, 20}, {238, 25}, {239, 100}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const ColorVertex& v = vertices[i];
        EXPECT_TRUE(SameColor(ColorOf(v), FrameGraphGpuLineColor));
        EXPECT_NEAR(v.x, Left + static_cast<float>(gpu[i].slot) * Step, 1e-3);
        EXPECT_NEAR(v.y, Bottom + gpu[i].y, 1e-3);
    }
    for (size_t i = 4; i < 9; ++i) EXPECT_TRUE(SameColor(ColorOf(vertices[i]), FrameGraphLineColor)) << i;
    // The GPU line joins only frames 3 and 4 (0-1 would join frames 0 and 2 across frame 1, which
    // has no GPU time, and 1-2 across the wait); the frame line joins 0-1, 1-2 and 3-4.
    EXPECT_EQ(line.As<uint32_t>(line.indices), (std::vector<uint32_t>{2, 3, 4, 5, 5, 6, 7, 8}));
    EXPECT_NE(FrameGraphGpuLineColor.x, FrameGraphLineColor.x);
}

// The largest plot there is: every slot a frame beyond the scale, with its marker and a GPU time.
TEST_F(FrameTimePlot, AFullRingWithGpuTimesStillFitsOneFrameOfTheList)
{
    FrameTimeHistoryRecord history = Started();
    for (uint32_t i = 0; i < Capacity; ++i) {
        AddFrameTime(history, 60.0);
        SetFrameGpuTime(history, i, 30.0);
    }
    Draw(history);
    ASSERT_EQ(recorder.draws.size(), 3u);
    EXPECT_EQ(recorder.draws[1].As<ColorVertex>(recorder.draws[1].vertices).size(), 2 * Capacity);
    EXPECT_EQ(recorder.draws[1].As<uint32_t>(recorder.draws[1].indices).size(), 4 * (Capacity - 1));
    EXPECT_FALSE(list.Overflowed());
}

// ---- The text line ----

TEST(FrameTimeLineTest, ShowsDashesUntilASecondClosesThenItsFigures)
{
    wchar_t text[TextLineLength];
    FrameTimeHistoryRecord history = Started();
    FormatFrameTimeLine(text, TextLineLength, history);
    EXPECT_EQ(std::wstring(text), L"99th pct -- ms  worst -- ms");
    for (int i = 0; i < 60; ++i) AddFrameTime(history, i == 30 ? 33.34 : 16.7);
    FormatFrameTimeLine(text, TextLineLength, history);
    EXPECT_EQ(std::wstring(text), L"99th pct 33.3 ms  worst 33.3 ms");
    history.percentile99Milliseconds = 16.66f;
    history.worstMilliseconds = 123456.7f;
    FormatFrameTimeLine(text, TextLineLength, history);
    EXPECT_EQ(std::wstring(text), L"99th pct 16.7 ms  worst 123456.7 ms");
    // Nothing a float can hold overflows the line: past a quarter of an hour the figure stops.
    history.percentile99Milliseconds = history.worstMilliseconds = 3.4e38f;
    FormatFrameTimeLine(text, TextLineLength, history);
    EXPECT_EQ(std::wstring(text), L"99th pct 999999.9 ms  worst 999999.9 ms");
}

// ---- In the overlay ----

class FrameTimeGraphInTheFrame : public testing::Test {
protected:
    // A scripted frame at the window's size, its ring full of frames beyond the scale (so every
    // marker stands), with every element snapshotted.
    void RunFrame(int width, int height, bool graph)
    {
        frame.recorder.keepSnapshots = true;
        Settings.WindowWidth = width;
        Settings.WindowHeight = height;
        Settings.FrameTimeGraph = graph;
        DeriveWindowValues(Settings);
        BuildSceneMatrices(Settings.WindowWidth, Settings.WindowHeight, Settings.AspectRatio);
        for (uint32_t i = 0; i < Capacity; ++i) AddFrameTime(FrameTimeHistory, 75.0);
        frame.recorder.Clear();
        frame.Run();
        ASSERT_EQ(frame.lastSubmit, 0);
    }
    void TearDown() override { Settings = SettingsRecord{}; }
    scripted_frame::ScriptedFrame frame;
};

// The scene draws 9 elements and the panels 109 before the overlay.
constexpr size_t FirstPanelDraw = 9;
constexpr size_t FirstOverlayDraw = FirstPanelDraw + 109;
// The graph's panel: shade, guides, line, markers, four outline edges.
constexpr size_t GraphDraws = 8;

bool Overlaps(const PixelBounds& a, const PixelBounds& b)
{
    return a.xFrom < b.xTo && b.xFrom < a.xTo && a.yFrom < b.yTo && b.yFrom < a.yTo;
}

TEST_F(FrameTimeGraphInTheFrame, StandsAboveTheOverlayInTheBottomRightCornerClearOfThePanelsAt1600x900)
{
    RunFrame(1600, 900, true);
    const auto& draws = frame.recorder.draws;
    ASSERT_GT(draws.size(), FirstOverlayDraw + GraphDraws);
    const float ox = 800.0f, oy = -450.0f;

    // The shade: 200 x 100 from (Ox - 260, Oy + 224), in the overlay's translucent black.
    const PixelBounds shade = DrawnBounds(draws[FirstOverlayDraw]);
    EXPECT_FLOAT_EQ(shade.xFrom, ox - 260);
    EXPECT_FLOAT_EQ(shade.xTo, ox - 60);
    EXPECT_FLOAT_EQ(shade.yFrom, oy + 224);
    EXPECT_FLOAT_EQ(shade.yTo, oy + 324);
    EXPECT_TRUE(SameColor(ColorOf(draws[FirstOverlayDraw].As<ColorVertex>(draws[FirstOverlayDraw].vertices)[0]),
                          OverlayShade));
    // Then the plot, and the outline in the overlay's frame colour.
    EXPECT_EQ(draws[FirstOverlayDraw + 1].topology, Topology::LineList);
    EXPECT_EQ(draws[FirstOverlayDraw + 2].topology, Topology::LineList);
    EXPECT_EQ(draws[FirstOverlayDraw + 3].topology, Topology::TriangleList);
    for (size_t e = 4; e < GraphDraws; ++e)
        EXPECT_TRUE(SameColor(ColorOf(draws[FirstOverlayDraw + e].As<ColorVertex>(draws[FirstOverlayDraw + e].vertices)[0]),
                              OverlayFrame));

    // Everything of the graph, markers and outline included, and its text line (window pixels
    // 218 to 204 above the bottom, 200 wide), against every element of the three panels.
    PixelBounds graph = DrawnBounds(draws[FirstOverlayDraw]);
    for (size_t d = FirstOverlayDraw; d < FirstOverlayDraw + GraphDraws; ++d) {
        const PixelBounds b = DrawnBounds(draws[d]);
        graph = PixelBounds{std::min(graph.xFrom, b.xFrom), std::max(graph.xTo, b.xTo),
                            std::min(graph.yFrom, b.yFrom), std::max(graph.yTo, b.yTo)};
    }
    EXPECT_FLOAT_EQ(graph.yTo, oy + 324 + 1.5f + 6.0f);  // the markers' tips
    const PixelBounds textLine{ox - 260, ox - 60, oy + 204, oy + 218};
    ASSERT_EQ(frame.recorder.texts.size(), 7u);
    EXPECT_EQ(frame.recorder.texts[5].x, 1600.0f - 260);
    EXPECT_EQ(frame.recorder.texts[5].y, 900.0f - 218);
    EXPECT_EQ(frame.recorder.texts[5].text, L"99th pct 75.0 ms  worst 75.0 ms");
    // The legend stands above the plot and clear of its markers (window pixels 346 to 334 above
    // the bottom, the text line's height), as wide as the panel at most.
    EXPECT_EQ(frame.recorder.texts[6].x, 1600.0f - 260);
    EXPECT_EQ(frame.recorder.texts[6].y, 900.0f - 346);
    EXPECT_EQ(frame.recorder.texts[6].text, FrameGraphLegend);
    const PixelBounds legend{ox - 260, ox - 60, oy + 334, oy + 346};
    EXPECT_GE(legend.yFrom, graph.yTo);  // above the markers' tips
    // The overlay's own first line stays below the graph's text.
    EXPECT_GE(frame.recorder.texts[0].y, 900.0f - 200);

    for (size_t d = FirstPanelDraw; d < FirstOverlayDraw; ++d) {
        SCOPED_TRACE(d);
        const PixelBounds panel = DrawnBounds(draws[d]);
        EXPECT_FALSE(Overlaps(panel, graph)) << panel.xFrom << ".." << panel.xTo << ", " << panel.yFrom << ".." << panel.yTo;
        EXPECT_FALSE(Overlaps(panel, textLine));
        EXPECT_FALSE(Overlaps(panel, legend));
    }
}

TEST_F(FrameTimeGraphInTheFrame, OffDrawsNothingOfItAndLeavesTheRingAlone)
{
    RunFrame(1600, 900, false);
    // The overlay starts with its frame-rate bar, as it always has.
    const RecordedDraw& first = frame.recorder.draws.at(FirstOverlayDraw);
    EXPECT_FLOAT_EQ(DrawnBounds(first).yFrom, -450.0f + 174);
    for (const RecordedDraw& draw : frame.recorder.draws) {
        const Color color = ColorOf(draw.As<ColorVertex>(draw.vertices).at(0));
        EXPECT_FALSE(SameColor(color, FrameGraphLineColor) || SameColor(color, FrameGraphGuideColor) ||
                     SameColor(color, FrameGraphMarkerColor));
    }
    EXPECT_EQ(frame.recorder.texts.size(), 5u);
    for (const RecordedText& t : frame.recorder.texts) EXPECT_EQ(t.text.find(L"worst"), std::wstring::npos);
    // The scripted frames record no frame times while the graph is off.
    EXPECT_EQ(FrameTimeHistory.count, Capacity);
    EXPECT_EQ(FrameTimeAt(FrameTimeHistory, Capacity - 1).milliseconds, 75.0f);
}

}  // namespace
