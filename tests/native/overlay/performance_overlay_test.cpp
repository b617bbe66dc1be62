// The performance overlay's shapes, colours and text lines, read back from a recording target.
#include "base/cpu_usage_monitor.h"
#include "base/frame_clock.h"
#include "base/settings.h"
#include "gfx/display_info.h"
#include "gfx/primitives.h"
#include "gfx/recording_draw_target.h"
#include "gfx/scene_matrices.h"
#include "hud/performance_overlay.h"
#include "pacing/frame_pacing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;

// Shapes are placed in screen space with the origin at the window's centre and y pointing up, so
// the corner is half the width and minus half the height. The text lines checked further down use
// window pixels from the top left instead: the same left edge is Ox - 260 = 140 for a shape and
// 540 for a text.
constexpr float Ox = 400.0f;  // 800 x 600 window: bottom-right corner in screen space
constexpr float Oy = -300.0f;

// A thick line as the primitive recorded it: start point, length and angle from the world matrix,
// the end colours from the quad's vertices.
struct LineShape {
    // The position is in screen space, the length in pixels and the angle in radians from the x
    // axis.
    float x1, y1, length, angle;
    Color start, end;
};

// The quad lies along its local x axis, starting at x = 0, with vertices 0 and 1 at the near end
// and vertex 2 at the far end. The far vertex's x is therefore the length, which holds as long as
// the world matrix carries no scale.
LineShape ReadLine(const RecordedDraw& draw)
{
    const auto vertices = draw.As<ColorVertex>(draw.vertices);
    const auto constants = draw.As<ObjectConstants>(draw.constants);
    // The constants hold the matrix transposed. Undoing that puts the translation in row 3 and the
    // turned x axis in row 0, which the start point and the angle are read from.
    const Matrix world = MatrixTranspose(constants.at(0).world);
    const ColorVertex& first = vertices.at(0);
    const ColorVertex& last = vertices.at(2);
    return LineShape{world.r[3].x, world.r[3].y, last.x, std::atan2(world.r[0].y, world.r[0].x),
                     Color{first.r, first.g, first.b, first.a}, Color{last.r, last.g, last.b, last.a}};
}

// Compares all four components, alpha included. The default tolerance of 0 asks for exactly equal
// values, which suits colours passed through unchanged; computed colours need a tolerance.
bool ColorNear(Color a, Color b, float tolerance = 0.0f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance && std::fabs(a.w - b.w) <= tolerance;
}

// Draws the overlay by itself from global records that each test sets first. Tests find a shape by
// its index in the recorder's draws, so a change in draw order or in the number of shapes shifts
// the index constants below.
class PerformanceOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These records are globals shared by the whole test program, so each test starts by
        // putting them back to their defaults. Settings comes before the matrices, which are built
        // from its window size.
        Settings = SettingsRecord{};
        BuildSceneMatrices(Settings.WindowWidth, Settings.WindowHeight, Settings.AspectRatio);
        FrameClock = FrameClockRecord{};
        DisplayInfo = DisplayInfoRecord{};
        // No clocks: the monitor hands back lastMeasured and records nothing.
        CpuTimeSource = CpuTimeSources{};
        // -1 is the value before a first measurement. With no clocks to measure by, whatever a
        // test stores here is what the overlay shows.
        CpuUsageMonitor.lastMeasured = -1;
        CpuUsageMonitor.lastSampleTick = 0;
        CpuUsageMonitor.runCount = 0;
        InitCpuHistory();
        WorkingSet = 0;
        WorkingSetReadable = true;
        WorkingSetReads = 0;
        // From here on the overlay's memory question is answered by the fixture's own numbers
        // rather than by the process.
        OverlaySource.readWorkingSetSize = ReadWorkingSet;
        // The overlay keeps its last memory figures and the time it asked for them between draws.
        // Without this, a test's first draw could show the previous test's figures and not ask at
        // all.
        ForgetOverlayMemory();
    }
    // Takes the fixture's reader out again, so that tests of other suites do not read their memory
    // figure from it.
    void TearDown() override { OverlaySource = OverlaySources{}; }

    // The overlay alone in a frame's draw list, submitted to the recorder.
    void Draw(float originX, float originY)
    {
        // The list and the recorder are emptied for each call, so indices count from 0 in every
        // draw. The overlay's remembered memory figures are not cleared, which the tests that draw
        // twice depend on.
        list.Reset();
        DrawPerformanceOverlay(list, originX, originY);
        recorder.Clear();
        EXPECT_EQ(SubmitDrawList(list, recorder), 0);
    }

    // Counts the call and writes the bytes even when it reports failure, so a caller that used the
    // value of a failed query would show it.
    static bool ReadWorkingSet(uint64_t& bytes)
    {
        ++WorkingSetReads;
        bytes = WorkingSet;
        return WorkingSetReadable;
    }

    // The texts in the order drawn: FPS, maximum, CPU, RAM, allocation. Tests index the result by
    // that order.
    std::vector<std::wstring> Lines() const
    {
        std::vector<std::wstring> out;
        for (const RecordedText& t : recorder.texts) out.push_back(t.text);
        return out;
    }

    // Draw order: frame bar (fill, bar, 4 outline edges, 5 ticks), graph (fill, segments,
    // 4 edges), CPU bar (fill, bar, 4 edges).
    static constexpr size_t FrameBarLine = 1;
    // Fill 0, bar 1 and edges 2 to 5 come before the ticks.
    static constexpr size_t FirstTick = 6;
    // The ticks take 6 to 10 and the graph's fill is 11.
    static constexpr size_t FirstSegment = 12;
    // Depends on the history's length, because n entries give n - 1 segments. With the 99 starting
    // entries the bar is 12 + 98 + 4 + 1 = 115, with four entries 20. Ask for it while the history
    // is the one that was drawn.
    size_t CpuBarLine() const { return FirstSegment + (CpuUsageMonitor.history.size() - 1) + 4 + 1; }

    // Static because the reader is a static function with no fixture object to reach; SetUp
    // therefore has to reset them for each test.
    static inline uint64_t WorkingSet = 0;
    static inline bool WorkingSetReadable = true;
    static inline int WorkingSetReads = 0;
    DrawList list;
    RecordingDrawTarget recorder;
};

// Each step of the ramp is 255 frames long: red gives way to green, then green to blue. At 300
// frames, 45 past the middle, blue is 45 / 255 = 0.176 and green 0.824.
TEST(FrameCountColorTest, RampsRedToGreenToBlue)
{
    struct Case {
        int32_t frames;
        Color expected;
    };
    const Case cases[] = {
        {0, {1, 0, 0, 1}},
        {30, {0.882f, 0.118f, 0, 1}},
        {255, {0, 1, 0, 1}},
        {300, {0, 0.824f, 0.176f, 1}},
        {510, {0, 0, 1, 1}},
        {765, {0, -1, 2, 1}},  // beyond 510 the components leave 0..1 as computed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        // The expected values are rounded to three decimals, which leaves them up to 0.0005 off.
        EXPECT_TRUE(ColorNear(FrameCountColor(c.frames), c.expected, 0.0005f));
    }
}

// The end is originX - 260 plus 0.7843 pixels a frame, with the count held at 256 and the sum
// truncated. For 30 frames that is 140 + 23.529 = 163.529, so 163.
TEST(FrameBarEndTest, GrowsWithFramesUpTo256AndIsWhole)
{
    struct Case {
        int32_t frames;
        float originX;
        float expected;
    };
    const Case cases[] = {
        {0, 400, 140},
        {30, 400, 163},   // 163.529: at the second tick mark, truncated
        {255, 400, 339},  // 339.9965
        {256, 400, 340},  // 340.7808, the full length
        {300, 400, 340},
        {100000, 400, 340},
        {10, 100, -152},  // -152.157 truncates towards zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(FrameBarEnd(c.frames, c.originX), c.expected);
    }
}

// With 99 entries the frame bar and ticks take draws 0 to 10, the graph 11 to 113 and the CPU bar
// 114 to 119, 120 in all.
TEST_F(PerformanceOverlayTest, DrawsEveryShapeInOrder)
{
    Draw(Ox, Oy);
    // 98 segments for the 99 starting zeros.
    ASSERT_EQ(recorder.draws.size(), 11u + 5u + 98u + 6u);
    EXPECT_EQ(recorder.texts.size(), 5u);
    // The fills stand at 0, 11 and 114. Each is a quad with its corner in the world matrix and its
    // size in vertex 2, the opposite corner.
    for (size_t i : {size_t{0}, FirstSegment - 1, CpuBarLine() - 1}) {
        SCOPED_TRACE(i);
        const RecordedDraw& fill = recorder.draws[i];
        const auto corner = fill.As<ObjectConstants>(fill.constants).at(0).world;
        const auto vertices = fill.As<ColorVertex>(fill.vertices);
        EXPECT_TRUE(ColorNear(Color{vertices[0].r, vertices[0].g, vertices[0].b, vertices[0].a},
                              OverlayShade));
        EXPECT_EQ(vertices[2].x, 200.0f);
        EXPECT_EQ(MatrixTranspose(corner).r[3].x, Ox - 260);
    }
    // The graph's shade runs from 98 to 152 above the corner. Values of 0 to 100 are plotted from
    // 100 to 150, which leaves two pixels free at the top and bottom.
    const float shadeBottoms[] = {Oy + 174, Oy + 98, Oy + 83};
    const float shadeHeights[] = {10, 54, 10};
    const size_t fills[] = {0, FirstSegment - 1, CpuBarLine() - 1};
    for (int k = 0; k < 3; ++k) {
        const RecordedDraw& fill = recorder.draws[fills[k]];
        EXPECT_EQ(MatrixTranspose(fill.As<ObjectConstants>(fill.constants).at(0).world).r[3].y,
                  shadeBottoms[k]);
        EXPECT_EQ(fill.As<ColorVertex>(fill.vertices).at(2).y, shadeHeights[k]);
    }
    // Outlines: four frame-coloured edges after each bar and after the graph's segments.
    for (size_t first : {size_t{2}, FirstSegment + 98, CpuBarLine() + 1}) {
        // The three groups of edges start at 2, 110 and 116.
        for (size_t e = 0; e < 4; ++e) {
            SCOPED_TRACE(first + e);
            const LineShape edge = ReadLine(recorder.draws[first + e]);
            EXPECT_TRUE(ColorNear(edge.start, OverlayFrame));
        }
    }
}

TEST_F(PerformanceOverlayTest, FrameBarAt30FramesReachesTheSecondTickInItsColour)
{
    FrameClock.framesInInterval = 30;
    Draw(Ox, Oy);
    const LineShape bar = ReadLine(recorder.draws[FrameBarLine]);
    EXPECT_EQ(bar.x1, Ox - 260);
    // A thick line is placed by its centre: 179 is halfway up the shade, which spans 174 to 184.
    EXPECT_EQ(bar.y1, Oy + 179);
    EXPECT_EQ(bar.length, 163.0f - 140.0f);
    EXPECT_TRUE(ColorNear(bar.start, Color{0.882f, 0.118f, 0, 1}, 0.0005f));
    EXPECT_TRUE(ColorNear(bar.end, bar.start));
    const auto vertices = recorder.draws[FrameBarLine].As<ColorVertex>(recorder.draws[FrameBarLine].vertices);
    EXPECT_EQ(vertices[1].y - vertices[0].y, 10.0f);  // covers the shaded height
}

// The length stops at 256 frames, 200 pixels or the shade's full width, but the colour goes on
// from the real count. At 256 it would still be almost pure green.
TEST_F(PerformanceOverlayTest, FrameBarAt300FramesStopsAtItsLimitInGreenBlue)
{
    FrameClock.framesInInterval = 300;
    Draw(Ox, Oy);
    const LineShape bar = ReadLine(recorder.draws[FrameBarLine]);
    EXPECT_EQ(bar.length, FrameBarEnd(256, Ox) - (Ox - 260));
    EXPECT_TRUE(ColorNear(bar.start, Color{0, 0.824f, 0.176f, 1}, 0.0005f));
}

TEST_F(PerformanceOverlayTest, TickMarksStandAtTheirFrameCounts)
{
    Draw(Ox, Oy);
    // Distances left of the corner. At 0.7843 pixels a frame from the bar's start at 260, they
    // mark 10, 30, 60, 100 and 200 frames: 260 - 236.471 = 23.529 = 30 x 0.7843.
    const double offsets[] = {252.157, 236.471, 212.942, 181.57, 103.14};
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const RecordedDraw& draw = recorder.draws[FirstTick + k];
        const LineShape tick = ReadLine(draw);
        // The subtraction is done in double and rounded once to float; the comparison is exact, so
        // doing it in float could miss by the last bit.
        EXPECT_EQ(tick.x1, static_cast<float>(400.0 - offsets[k]));
        EXPECT_EQ(tick.y1, Oy + 174);
        EXPECT_EQ(tick.length, 10.0f);
        // A quarter turn: the tick is a line drawn upwards from the shade's bottom.
        EXPECT_THAT(tick.angle, FloatNear(1.5707964f, 1e-6f));
        EXPECT_TRUE(ColorNear(tick.start, OverlayFrame));
        const auto vertices = draw.As<ColorVertex>(draw.vertices);
        EXPECT_EQ(vertices[1].y - vertices[0].y, 1.0f);
    }
}

TEST_F(PerformanceOverlayTest, CpuBarIsBarelyVisibleBeforeTheFirstValue)
{
    Draw(Ox, Oy);
    const LineShape bar = ReadLine(recorder.draws[CpuBarLine()]);
    EXPECT_EQ(bar.x1, Ox - 260);
    EXPECT_EQ(bar.y1, Oy + 88);
    // The length is 2 + 1.945 pixels per percent, so the starting value of -1 gives 2 - 1.945 =
    // 0.055, still above zero.
    EXPECT_THAT(bar.length, FloatNear(0.055f, 1e-4f));
    EXPECT_TRUE(ColorNear(bar.start, OverlayPink));
}

TEST_F(PerformanceOverlayTest, CpuBarLengthFollowsTheSampledValue)
{
    struct Case {
        int16_t cpu;
        float length;
    };
    // Nothing holds the bar inside the 200-pixel shade: 150 percent gives 2 + 150 x 1.945 =
    // 293.75.
    for (Case c : {Case{0, 2.0f}, Case{100, 196.5f}, Case{150, 293.75f}}) {
        SCOPED_TRACE(c.cpu);
        recorder.Clear();
        CpuUsageMonitor.lastMeasured = c.cpu;
        Draw(Ox, Oy);
        EXPECT_THAT(ReadLine(recorder.draws[CpuBarLine()]).length, FloatNear(c.length, 1e-4f));
    }
}

TEST_F(PerformanceOverlayTest, GraphDrawsOneLineSegmentPerNeighbouringPair)
{
    // Drops the starting zeros, so that the four values are the whole history and make three
    // segments.
    CpuUsageMonitor.history.Clear();
    const int16_t values[] = {0, 100, 50, 25};
    for (int16_t v : values) CpuUsageMonitor.history.Append(v, CpuUsageMonitor.historyLength);
    Draw(Ox, Oy);
    ASSERT_EQ(recorder.draws.size(), 11u + 5u + 3u + 6u);

    // Entries stand two steps, about 2.02 pixels, apart, so that a hundred of them span 200
    // pixels.
    const float step = 100.0f / 99.0f;
    for (size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        const RecordedDraw& segment = recorder.draws[FirstSegment + i - 1];
        EXPECT_EQ(segment.topology, Topology::LineList);
        EXPECT_EQ(segment.count, 2u);
        EXPECT_EQ(segment.start, 0u);
        const auto vertices = segment.As<ColorVertex>(segment.vertices);
        ASSERT_EQ(vertices.size(), 2u);
        // The comparison is exact, so the order of these float operations matters. For i = 2 the
        // segment runs from x 142.02 to 144.04, and from y -150 (value 100) to -175 (value 50).
        const float x0 = static_cast<float>(2 * (i - 1)) * step + Ox - 260.0f;
        const float x1 = static_cast<float>(2 * i) * step + Ox - 260.0f;
        EXPECT_EQ(vertices[0].x, x0);
        EXPECT_EQ(vertices[1].x, x1);
        EXPECT_EQ(vertices[0].y, values[i - 1] * 0.5f + Oy + 100.0f);
        EXPECT_EQ(vertices[1].y, values[i] * 0.5f + Oy + 100.0f);
        EXPECT_EQ(vertices[0].z, 0.0f);
        EXPECT_TRUE(ColorNear(Color{vertices[1].r, vertices[1].g, vertices[1].b, vertices[1].a},
                              OverlayPink));
        const ObjectConstants constants = segment.As<ObjectConstants>(segment.constants).at(0);
        // The vertices already hold screen positions, so the segment must be drawn with the
        // scene's own world matrix and not be moved again.
        EXPECT_EQ(std::memcmp(&constants.world, &SceneWorld, sizeof(Matrix)), 0);  // identity
        EXPECT_TRUE(ColorNear(constants.tint, Color{1, 1, 1, 1}));
    }
}

TEST_F(PerformanceOverlayTest, FullHistorySpansTheWholeWidth)
{
    for (int k = 0; k < 100; ++k) CpuUsageMonitor.history.Append(100, CpuUsageMonitor.historyLength);
    Draw(Ox, Oy);
    // This segment joins entries 98 and 99. Entry 99 stands at 198 x 100 / 99 = 200 pixels from
    // the left edge, the shade's right side.
    const RecordedDraw& last = recorder.draws[FirstSegment + 98];
    const auto vertices = last.As<ColorVertex>(last.vertices);
    EXPECT_THAT(vertices[1].x, FloatNear(Ox - 60, 1e-4f));
    EXPECT_EQ(vertices[1].y, Oy + 150);
}

// The memory figures are decimal: 200123456 bytes are 200.123 MB, and 2.5015 percent of
// 8000000000, shown as 2.50.
TEST_F(PerformanceOverlayTest, FormatsTheFiveLinesAtTheirPlaces)
{
    FrameClock.framesPerSecond = 59.5f;
    FrameClock.framesInInterval = 30;
    FrameClock.maxFramesPerSecond = 61.25f;
    CpuUsageMonitor.lastMeasured = 37;
    DisplayInfo.physicalMemory = 8000000000ull;
    WorkingSet = 200123456;
    Draw(Ox, Oy);
    EXPECT_THAT(Lines(), ElementsAre(L"FPS: 59.50 (30)", L"Max: 61.25", L"CPU usage: 37%",
                                     L"RAM usage: 2.50%", L"Alloc.: 200.123 MB"));
    // Offsets from the window's right and bottom edges: 260 or 125 to the left, and 200, 78, 64 or
    // 50 up.
    const float positions[5][2] = {{540, 400}, {675, 400}, {540, 522}, {540, 536}, {540, 550}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const RecordedText& t = recorder.texts[i];
        EXPECT_EQ(t.x, positions[i][0]);
        EXPECT_EQ(t.y, positions[i][1]);
        EXPECT_EQ(t.size, 10.0f);
        EXPECT_EQ(t.color, 0xFFFFFFFFu);
        EXPECT_EQ(t.flags, 0u);
    }
}

// Before a first interval closes, the rate is 0 and the maximum and CPU value are -1; they are
// printed as they stand, while the running frame count in brackets already moves.
TEST_F(PerformanceOverlayTest, FirstFramesShowStartingValues)
{
    FrameClock.framesInInterval = 3;
    DisplayInfo.physicalMemory = 1000;
    WorkingSet = 0;
    Draw(Ox, Oy);
    EXPECT_THAT(Lines(), ElementsAre(L"FPS: 0.00 (3)", L"Max: -1.00", L"CPU usage: -1%",
                                     L"RAM usage: 0.00%", L"Alloc.: 0.000 MB"));
}

// The total stays at its default from SetUp. The percentage falls back to zero, and the
// allocation, which does not need the total, is still shown.
TEST_F(PerformanceOverlayTest, UnknownPhysicalTotalShowsZeroPercent)
{
    WorkingSet = 50000000;
    Draw(Ox, Oy);
    EXPECT_EQ(Lines().at(3), L"RAM usage: 0.00%");
    EXPECT_EQ(Lines().at(4), L"Alloc.: 50.000 MB");
}

TEST_F(PerformanceOverlayTest, FailedMemoryQueryKeepsThePreviousFigures)
{
    DisplayInfo.physicalMemory = 1000000000ull;
    WorkingSet = 250000000;
    Draw(Ox, Oy);
    recorder.Clear();
    // If the failed query's value were used, the lines would show 0.00% and 0.000 MB.
    WorkingSet = 1;
    WorkingSetReadable = false;
    // Moves the clock on by a whole period so that the second draw asks again. Without it the old
    // figures would stand simply because no query was made; the count of two reads below confirms
    // that one was.
    FrameClock.currentReading += MemoryQueryPeriodMilliseconds;
    Draw(Ox, Oy);
    EXPECT_EQ(WorkingSetReads, 2);
    EXPECT_EQ(Lines().at(3), L"RAM usage: 25.00%");
    EXPECT_EQ(Lines().at(4), L"Alloc.: 250.000 MB");
}

TEST_F(PerformanceOverlayTest, MemoryIsAskedForOnTheFirstFrameThenFiveTimesASecond)
{
    DisplayInfo.physicalMemory = 1000000000ull;
    // Frame-clock readings in milliseconds, and the figure each frame shows. The working set
    // grows by a megabyte a frame; only the frames that ask show the growth.
    struct Frame {
        double at;
        bool asks;
        const wchar_t* alloc;
    };
    // The period is 200 ms, counted from the last reading that asked. The step back to 900 also
    // moves that mark to 900, which is why 950 does not count as going back again.
    const Frame frames[] = {
        {1000.0, true, L"Alloc.: 1.000 MB"},  // the first frame asks whatever the clock says
        {1001.0, false, L"Alloc.: 1.000 MB"},
        {1199.9, false, L"Alloc.: 1.000 MB"},
        {1200.0, true, L"Alloc.: 4.000 MB"},  // a period after the last question
        {1350.0, false, L"Alloc.: 4.000 MB"},
        {1500.0, true, L"Alloc.: 6.000 MB"},  // a period after 1200, not after the frame before
        {900.0, true, L"Alloc.: 7.000 MB"},   // a clock that went back asks at once
        {950.0, false, L"Alloc.: 7.000 MB"},
        {5000.0, true, L"Alloc.: 9.000 MB"},  // after a long frame or a wait
    };
    int expectedReads = 0;
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        // Row i offers i + 1 megabytes, so the figure shown names the row that last asked: 4.000
        // MB at 1200 comes from the fourth row and stays through 1350.
        WorkingSet = 1000000ull * (i + 1);
        FrameClock.currentReading = frames[i].at;
        Draw(Ox, Oy);
        if (frames[i].asks) ++expectedReads;
        EXPECT_EQ(Lines().at(4), frames[i].alloc);
        EXPECT_EQ(WorkingSetReads, expectedReads);
    }
}

// The texts keep their distance from the right and bottom edges: 1280 - 125 = 1155 and 720 - 50 =
// 670. The origin passed in is again half the window's size.
TEST_F(PerformanceOverlayTest, TextFollowsTheWindowSize)
{
    Settings.WindowWidth = 1280;
    Settings.WindowHeight = 720;
    Draw(640.0f, -360.0f);
    ASSERT_EQ(recorder.texts.size(), 5u);
    EXPECT_EQ(recorder.texts[1].x, 1155.0f);
    EXPECT_EQ(recorder.texts[4].y, 670.0f);
}

// A float near its limit prints 39 digits before the point, so the first line comes to 62
// characters with its sign, decimals and frame count.
TEST_F(PerformanceOverlayTest, ExtremeValuesStillFitTheTextBuffer)
{
    FrameClock.framesPerSecond = -3.4e38f;
    FrameClock.framesInInterval = INT32_MIN;
    FrameClock.maxFramesPerSecond = 3.4e38f;
    CpuUsageMonitor.lastMeasured = INT16_MIN;
    DisplayInfo.physicalMemory = 1;
    WorkingSet = UINT64_MAX;
    Draw(Ox, Oy);
    ASSERT_EQ(recorder.texts.size(), 5u);
    EXPECT_EQ(Lines()[0].substr(0, 6), L"FPS: -");
    // The closing bracket is the line's last character, so finding it shows that the end was not
    // cut off.
    EXPECT_EQ(Lines()[0].back(), L')');
    EXPECT_EQ(Lines()[2], L"CPU usage: -32768%");
}

// The pacing markers beside the CPU line (0) and the RAM line (1), for every combination of the gate
// in force and the cap: the gate first, the cap on the next free line, nothing when nothing paces.
TEST(PacingMarker, NamesTheGateInForceAndTheCap)
{
    struct Case {
        FrameGate gate;
        int32_t maxFrameRate;
        const wchar_t* line0;  // nullptr: nothing drawn there
        const wchar_t* line1;
    };
    const Case cases[] = {
        {FrameGate::None, 0, nullptr, nullptr},
        {FrameGate::FrameLatencyWaitable, 0, L"frame-latency waitable", nullptr},
        {FrameGate::EventQuery, 0, L"event query", nullptr},
        {FrameGate::None, 60, L"Cap: 60 FPS", nullptr},
        {FrameGate::FrameLatencyWaitable, 144, L"frame-latency waitable", L"Cap: 144 FPS"},
        {FrameGate::EventQuery, 30, L"event query", L"Cap: 30 FPS"},
    };
    for (const Case& c : cases) {
        // A new record for each case, so no gate or cap carries over from the one before.
        FramePacingRecord pacing;
        ConfigureFramePacing(pacing, 10000000, c.maxFrameRate, c.gate != FrameGate::None, c.gate);
        const wchar_t* expected[] = {c.line0, c.line1};
        for (int line = 0; line < 2; ++line) {
            // The marker text is preset so that a line with nothing to draw can be checked twice:
            // the function must return false and also leave the buffer as it was.
            wchar_t text[64] = L"untouched";
            const bool drawn = FormatPacingMarker(text, 64, pacing, line);
            EXPECT_EQ(drawn, expected[line] != nullptr) << line;
            EXPECT_EQ(std::wstring(text), std::wstring(expected[line] ? expected[line] : L"untouched")) << line;
        }
    }
}

}  // namespace
