// The shared panel pieces: the state colours, the panel shape as it lands on screen, and how a
// panel behaves when its uploads fail or its origin moves.
#include "drawn_geometry.h"
#include "hud/keyboard_panel.h"
#include "hud/panel_elements.h"
#include "panel_fixture.h"

#include <gtest/gtest.h>

namespace {

struct StateColorCase {
    uint8_t raw;
    Color expected;
};

TEST(ControlStateColorTest, EveryStateValueHasItsColour)
{
    const StateColorCase cases[] = {
        {0, {1, 1, 1, 1}},  // Idle
        {1, {0, 1, 0, 1}},  // Pressed
        {2, {0, 0, 1, 1}},  // Held
        {3, {1, 0, 0, 1}},  // Released
        {4, {1, 1, 1, 1}},  // not a state: white
        {200, {1, 1, 1, 1}},
        {255, {1, 1, 1, 1}},
    };
    for (const StateColorCase& c : cases) {
        InputControl control;
        control.name = "Left Mouse Button";
        control.state = static_cast<ControlState>(c.raw);
        EXPECT_TRUE(SameColor(ControlStateColor(control), c.expected)) << "state " << int(c.raw);
        EXPECT_TRUE(SameColor(ControlStateColor(control.state), c.expected))
            << "state " << int(c.raw);
    }
}

// Draws one element of the given sub-shape, unit size at the origin, with an identity base.
RecordedDraw DrawSubShape(DrawList& list, RecordingDrawTarget& recorder, PanelSubShape shape)
{
    list.Reset();
    recorder.Clear();
    DrawPanelElement(list, PanelElement{shape, 1, 1, 0, 0, TintSource::Fixed, 0, Color{1, 1, 1, 1}, 0},
                     MatrixIdentity());
    EXPECT_EQ(SubmitDrawList(list, recorder), 0);
    return recorder.draws.at(0);
}

TEST_F(PanelTest, ElementsCarryAUnitQuadOrAControllerSilhouette)
{
    const RecordedDraw quad = DrawSubShape(list, recorder, PanelSubShape::UnitQuad);
    EXPECT_EQ(quad.vertices.size(), 4u * sizeof(ColorVertex));
    EXPECT_EQ(quad.As<uint32_t>(quad.indices), (std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(quad.topology, Topology::TriangleList);
    EXPECT_EQ(quad.count, 6u);
    EXPECT_BOUNDS_NEAR(DrawnBounds(quad), -0.5f, 0.5f, 0.0f, 1.0f);
    for (const ColorVertex& v : quad.As<ColorVertex>(quad.vertices)) {
        EXPECT_TRUE(SameColor(Color{v.r, v.g, v.b, v.a}, Color{1, 1, 1, 1}));
        EXPECT_EQ(v.z, 0.0f);
    }

    const RecordedDraw body = DrawSubShape(list, recorder, PanelSubShape::ControllerSilhouette);
    EXPECT_EQ(body.count, 18u);
    EXPECT_EQ(body.vertices.size(), 8u * sizeof(ColorVertex));
    EXPECT_BOUNDS_NEAR(DrawnBounds(body), -1.75f, 1.75f, -1.0f, 1.0f);

    // The notch: nothing of the outline lies in the middle of the top edge above y = 0.25.
    const auto corners = DrawnCorners(body);
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        const float cx = (corners[i].x + corners[i + 1].x + corners[i + 2].x) / 3;
        const float cy = (corners[i].y + corners[i + 1].y + corners[i + 2].y) / 3;
        EXPECT_FALSE(cx > -0.5f && cx < 0.5f && cy > 0.25f) << "triangle " << i / 3;
    }

    // Both sub-shapes are clockwise with +y up, and no triangle is degenerate.
    for (const RecordedDraw* draw : {&quad, &body})
        for (float area : TriangleWindings(*draw)) EXPECT_LT(area, 0.0f);
}

TEST_F(PanelTest, MovingTheOriginMovesEveryElementByTheSameNumberOfPixels)
{
    DrawKeyboardPanel(list, 0, 300);
    Submit();
    const std::vector<RecordedDraw> atHome = recorder.draws;
    recorder.Clear();
    const float dx = -417.25f, dy = -123.5f;
    DrawKeyboardPanel(list, 0 + dx, 300 + dy);
    Submit();
    ASSERT_EQ(recorder.draws.size(), atHome.size());
    for (size_t i = 0; i < atHome.size(); ++i) {
        const PixelBounds home = DrawnBounds(atHome[i]);
        EXPECT_BOUNDS_NEAR(DrawnBounds(recorder.draws[i]), home.xFrom + dx, home.xTo + dx,
                           home.yFrom + dy, home.yTo + dy);
    }
}

// Through the recorded view and projection, as the GPU sees it: the W key is 22 x 22 window pixels
// at any window size.
TEST_F(PanelTest, ElementSizesInWindowPixelsDoNotDependOnTheWindowSize)
{
    const int sizes[][2] = {{800, 600}, {1920, 1080}, {640, 480}};
    for (const auto& size : sizes) {
        const float width = static_cast<float>(size[0]), height = static_cast<float>(size[1]);
        BuildSceneMatrices(size[0], size[1], width / height);
        recorder.Clear();
        DrawKeyboardPanel(list, 0, 300);
        Submit();
        ASSERT_EQ(recorder.draws.size(), 86u);
        const RecordedDraw& w = recorder.draws[35];
        const ObjectConstants constants = ConstantsOf(w);
        const Matrix toClip = MatrixMultiply(
            MatrixMultiply(WorldOf(w), MatrixTranspose(constants.view)),
            MatrixTranspose(constants.projection));
        std::vector<ScreenPoint> pixels;
        for (const ScreenPoint& clip : DrawnCorners(w, toClip))
            pixels.push_back({(clip.x + 1) * width / 2, (clip.y + 1) * height / 2});
        const PixelBounds b = BoundsOf(pixels);
        EXPECT_NEAR(b.xTo - b.xFrom, 22.0f, PixelTolerance) << width << " x " << height;
        EXPECT_NEAR(b.yTo - b.yFrom, 22.0f, PixelTolerance) << width << " x " << height;
        EXPECT_NEAR(b.xFrom, width / 2 + 313.5f, PixelTolerance) << width << " x " << height;
    }
}

}  // namespace
