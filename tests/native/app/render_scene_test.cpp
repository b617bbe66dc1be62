// One frame of RenderScene into the draw list, submitted to the recording draw target: the frame's
// shape (uploads, runs of one state, draws), the turning box, the seven ground lines, the player
// box, the screen-space layer and the spin rule.
#include "app/render_scene.h"
#include "base/cpu_usage_monitor.h"
#include "base/settings.h"
#include "game/player_movement.h"
#include "gfx/scene_matrices.h"
#include "hud/controller_panel.h"
#include "hud/keyboard_panel.h"
#include "hud/mouse_panel.h"
#include "hud/performance_overlay.h"
#include "native/gfx/gfx_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double QuarterTurnPerSecond = 1.5707963267948966;
constexpr size_t SceneDraws = 9;  // turning box, seven ground lines, player box

void ExpectSameMatrix(const Matrix& a, const Matrix& b)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.r[i].x, b.r[i].x) << "row " << i;
        EXPECT_EQ(a.r[i].y, b.r[i].y) << "row " << i;
        EXPECT_EQ(a.r[i].z, b.r[i].z) << "row " << i;
        EXPECT_EQ(a.r[i].w, b.r[i].w) << "row " << i;
    }
}

class RenderSceneTest : public testing::Test {
protected:
    void SetUp() override
    {
        Settings = SettingsRecord{};
        BuildSceneMatrices(Settings.WindowWidth, Settings.WindowHeight, Settings.AspectRatio);
        SpinAngle = 0.0f;
        ResetPlayerBody();
    }
    void TearDown() override
    {
        SpinAngle = 0.0f;
        ResetPlayerBody();
    }

    // One frame: RenderScene into the list, then the submit the main loop makes.
    int32_t Render(double dt)
    {
        list.Reset();
        RenderScene(list, dt);
        recorder.Clear();
        return SubmitDrawList(list, recorder);
    }

    DrawList list;
    RecordingDrawTarget recorder;
};

TEST_F(RenderSceneTest, SceneWithDepthThenScreenLayerWithoutIt)
{
    InitCpuHistory();  // 99 zeros: the CPU graph has its 98 line segments
    ASSERT_EQ(Render(0.0), 0);

    // The whole frame: three uploads, then one draw per run of elements with one state, in the
    // painter's order, and the overlay's five text lines last.
    const std::vector<std::string> states = {
        "BindShapeState Test TriangleList on",
        "BindShapeState Test LineList on",
        "BindShapeState Test TriangleList on",
        "BindShapeState Plain TriangleList off",
        "BindShapeState Plain LineList off",
        "BindShapeState Plain TriangleList off",
    };
    ASSERT_EQ(recorder.calls.size(), 3 + 2 * states.size() + 1);
    EXPECT_EQ(recorder.calls[0].rfind("Upload Vertex ", 0), 0u);
    EXPECT_EQ(recorder.calls[1].rfind("Upload Index ", 0), 0u);
    EXPECT_EQ(recorder.calls[2].rfind("Upload Constant ", 0), 0u);
    for (size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(recorder.calls[3 + 2 * i], states[i]);
        EXPECT_EQ(recorder.calls[4 + 2 * i].rfind("DrawIndexed ", 0), 0u);
    }
    EXPECT_EQ(recorder.calls.back(), "DrawTexts 5");

    ASSERT_GT(recorder.draws.size(), SceneDraws);
    for (size_t i = 0; i < SceneDraws; ++i) {
        EXPECT_EQ(recorder.draws[i].program, ShaderProgramId::Test) << i;
        EXPECT_TRUE(recorder.draws[i].depthTest) << i;
    }
    // Everything after the scene (panels and overlay) is drawn with the plain program and no
    // depth test.
    for (size_t i = SceneDraws; i < recorder.draws.size(); ++i) {
        EXPECT_EQ(recorder.draws[i].program, ShaderProgramId::Plain) << i;
        EXPECT_FALSE(recorder.draws[i].depthTest) << i;
    }
    EXPECT_EQ(recorder.texts.size(), 5u);  // the overlay's text lines
}

TEST_F(RenderSceneTest, TurningBoxStandsOneUnitUpAndTurnsWithTheSpinAngle)
{
    SpinAngle = 1.0f;
    Render(0.5);

    const RecordedDraw& box = recorder.draws.at(0);
    EXPECT_EQ(box.count, 36u);
    const std::vector<ColorVertex> v = box.As<ColorVertex>(box.vertices);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[6].x, 0.15f);
    EXPECT_EQ(v[6].y, 0.15f);
    EXPECT_EQ(v[6].z, 0.15f);
    EXPECT_EQ(v[0].r, 2.0f);
    EXPECT_EQ(v[0].g, 1.0f);
    const DrawConstants k = ReadConstants(box);
    ExpectSameMatrix(k.world, MatrixMultiply(MatrixTranslation(0, 1, 0),
                                             MatrixRotationY(SpinAngle)));
    ExpectSameMatrix(k.view, SceneView);
    ExpectSameMatrix(k.projection, SceneProjection);
    EXPECT_EQ(k.tint.x, 1.0f);
    // The local origin lands on the post's top, one unit above the ground's centre.
    const Vector centre = TransformPoint(0, 0, 0, k.world);
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.y, 1.0f);
    EXPECT_EQ(centre.z, 0.0f);
}

TEST_F(RenderSceneTest, SevenBlackGroundLines)
{
    Render(0.0);

    const float ends[7][6] = {
        {-2, 0, -2, -2, 0, 2},
        {0, 0, -2, 0, 0, 2},
        {2, 0, -2, 2, 0, 2},
        {-2, 0, -2, 2, 0, -2},
        {-2, 0, 0, 2, 0, 0},
        {-2, 0, 2, 2, 0, 2},
        {0, 0, 0, 0, 1, 0},
    };
    for (int i = 0; i < 7; ++i) {
        const RecordedDraw& line = recorder.draws.at(1 + static_cast<size_t>(i));
        EXPECT_EQ(line.topology, Topology::LineList) << i;
        EXPECT_EQ(line.count, 2u) << i;
        EXPECT_EQ(line.start, 0u) << i;
        ASSERT_EQ(line.vertices.size(), 56u) << i;
        const std::vector<ColorVertex> v = line.As<ColorVertex>(line.vertices);
        const float got[6] = {v[0].x, v[0].y, v[0].z, v[1].x, v[1].y, v[1].z};
        for (int c = 0; c < 6; ++c) EXPECT_EQ(got[c], ends[i][c]) << "line " << i + 1;
        for (const ColorVertex& end : v) {
            EXPECT_EQ(end.r, 0.0f);
            EXPECT_EQ(end.g, 0.0f);
            EXPECT_EQ(end.b, 0.0f);
            EXPECT_EQ(end.a, 1.0f);
        }
        const DrawConstants k = ReadConstants(line);
        ExpectSameMatrix(k.world, SceneWorld);
        ExpectSameMatrix(k.view, SceneView);
        ExpectSameMatrix(k.projection, SceneProjection);
        EXPECT_EQ(k.tint.x, 1.0f);
        EXPECT_EQ(k.tint.w, 1.0f);
    }
}

TEST_F(RenderSceneTest, PlayerBoxStandsOnThePlayerPosition)
{
    PlayerBody.firstCurrent = Float3{1.5f, 0.25f, -2.0f};
    PlayerBody.firstGoal = Float3{9, 9, 9};  // only the drawn (current) position counts
    Render(0.0);

    const RecordedDraw& player = recorder.draws.at(8);
    EXPECT_EQ(player.count, 36u);
    const std::vector<ColorVertex> v = player.As<ColorVertex>(player.vertices);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[6].x, 0.15f);
    EXPECT_EQ(v[6].y, 0.3f);
    EXPECT_EQ(v[6].z, 0.15f);
    EXPECT_EQ(v[0].r, 1.0f);
    EXPECT_EQ(v[0].g, 1.0f);
    const DrawConstants k = ReadConstants(player);
    const Vector bottomCentre = TransformPoint(0, -0.3f, 0, k.world);
    EXPECT_EQ(bottomCentre.x, 1.5f);
    EXPECT_NEAR(bottomCentre.y, 0.25f, 1e-7);
    EXPECT_EQ(bottomCentre.z, -2.0f);
}

// The screen-space part of the frame is exactly the three panels and the overlay at their
// origins, in order: replaying those calls by hand gives the same draws.
TEST_F(RenderSceneTest, PanelsAndOverlayAtTheirOrigins)
{
    Settings.WindowWidth = 1280;
    Settings.WindowHeight = 721;  // odd, so the overlay's y origin is not a whole number
    // The overlay's first call starts its CPU history; compare frames drawn after that.
    Render(0.0);
    Render(0.0);
    const std::vector<RecordedDraw> frame(recorder.draws.begin() + SceneDraws, recorder.draws.end());
    const std::vector<RecordedText> frameTexts = recorder.texts;

    list.Reset();
    list.SetDepthTest(false);
    list.SetProgram(ShaderProgramId::Plain);
    DrawKeyboardPanel(list, 0, 300);
    DrawMousePanel(list, 90, 330);
    DrawControllerPanel(list, 0, 300);
    DrawPerformanceOverlay(list, 640.0f, -360.5f);
    RecordingDrawTarget replay;
    ASSERT_EQ(SubmitDrawList(list, replay), 0);

    ASSERT_EQ(frame.size(), replay.draws.size());
    for (size_t i = 0; i < frame.size(); ++i) {
        EXPECT_EQ(frame[i].count, replay.draws[i].count) << i;
        EXPECT_EQ(frame[i].vertices, replay.draws[i].vertices) << i;
        EXPECT_EQ(frame[i].constants, replay.draws[i].constants) << i;
    }
    ASSERT_EQ(frameTexts.size(), replay.texts.size());
    for (size_t i = 0; i < frameTexts.size(); ++i) {
        EXPECT_EQ(frameTexts[i].x, replay.texts[i].x) << i;
        EXPECT_EQ(frameTexts[i].y, replay.texts[i].y) << i;
    }
}

struct SpinCase {
    const char* name;
    float start;
    double dt;
    float expected;
};

// Keeps test names readable: GoogleTest would otherwise print the case's bytes.
void PrintTo(const SpinCase& c, std::ostream* os) { *os << c.name; }

class SpinRule : public RenderSceneTest, public testing::WithParamInterface<SpinCase> {};

TEST_P(SpinRule, AdvancesAQuarterTurnPerSecondAndRestartsPastAFullTurn)
{
    SpinAngle = GetParam().start;
    Render(GetParam().dt);
    EXPECT_EQ(SpinAngle, GetParam().expected);
    ExpectSameMatrix(ReadConstants(recorder.draws.at(0)).world,
                     MatrixMultiply(MatrixTranslation(0, 1, 0), MatrixRotationY(SpinAngle)));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SpinRule,
    testing::Values(
        SpinCase{"ZeroFrameTimeKeepsTheAngle", 1.25f, 0.0, 1.25f},
        SpinCase{"AddsInDoublePrecision", 1.0f, 0.1,
                 static_cast<float>(1.0 + 0.1 * QuarterTurnPerSecond)},
        SpinCase{"OneSecondIsAQuarterTurn", 0.0f, 1.0, static_cast<float>(QuarterTurnPerSecond)},
        // The float just below 2 pi stays; a nudge that rounds the stored float up to the float
        // nearest 2 pi (which is above 2 pi in double) restarts the turn.
        SpinCase{"JustBelowAFullTurnStays", 6.28318501f, 0.0, 6.28318501f},
        SpinCase{"StoredFloatAtAFullTurnRestarts", 6.28318501f, 2e-7, 0.0f},
        // A long frame restarts at 0 instead of wrapping to 10 * pi/2 - 2 pi.
        SpinCase{"LongFrameRestartsRatherThanWraps", 0.0f, 10.0, 0.0f},
        SpinCase{"NaNFrameTimeRestarts", 2.0f, std::numeric_limits<double>::quiet_NaN(), 0.0f}),
    [](const testing::TestParamInfo<SpinCase>& info) { return info.param.name; });

TEST_F(RenderSceneTest, FourSecondsOfFramesMakeOneFullTurnAndStartAgain)
{
    for (int frame = 0; frame < 399; ++frame) Render(0.01);
    EXPECT_NEAR(SpinAngle, 3.99 * QuarterTurnPerSecond, 1e-4);
    Render(0.01);
    Render(0.01);
    EXPECT_LT(SpinAngle, 0.02f);
}

}  // namespace
