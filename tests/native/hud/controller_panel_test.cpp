// The controller diagram and its disc primitive as they would be drawn: the body, buttons,
// triggers and bumpers in pixels, their tints, and the stick wells and knobs.
#include "drawn_geometry.h"
#include "hud/controller_panel.h"
#include "panel_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Draws the controller diagram, or a single disc, through the fixture's list, submits it and
// examines the draws the recorder kept. The panel tests rely on a fixed order: fifteen flat
// shapes, then the left and right stick wells, then the left and right knobs. Shapes carry their
// state colour in the tint of the draw constants, while discs carry it in their vertices under a
// white tint, so the two are read by different helpers. Input states must be set before the panel
// is drawn, and the draws exist to be read only after Submit.
constexpr Color Green{0, 1, 0, 1};

// Expected bounds of one element with the panel's origin at (0, 300) and y growing upward.
struct ControllerElementPixels {
    const char* shows;
    int slot;  // control of controller 0, -1 for the body
    float xFrom, xTo, yFrom, yTo;
};

// Row i is compared with draw i, so the rows must stay in drawing order. The body is centred on
// (506, 190), and the D-pad and face buttons sit around points 38.5 pixels to its left and right.
// Triggers and bumpers both start at the body's top edge, 228.5, and overlap.
const ControllerElementPixels ShapeElements[] = {
    {"body", -1, 438.625f, 573.375f, 151.5f, 228.5f},
    {"Back/Select", BackSlot, 490.05f, 499.95f, 201, 209.8f},
    {"Start", StartSlot, 512.05f, 521.95f, 201, 209.8f},
    {"D-Pad Left", DPadLeftSlot, 451, 462, 201, 212},
    {"D-Pad Right", DPadRightSlot, 473, 484, 201, 212},
    {"D-Pad Down", DPadDownSlot, 462, 473, 190, 201},
    {"D-Pad Up", DPadUpSlot, 462, 473, 212, 223},
    {"X/Square", XSlot, 528, 539, 201, 212},
    {"B/Circle", BSlot, 550, 561, 201, 212},
    {"A/Cross", ASlot, 539, 550, 190, 201},
    {"Y/Triangle", YSlot, 539, 550, 212, 223},
    {"Left Trigger/L2", LeftTriggerSlot, 459.25f, 475.75f, 228.5f, 245},
    {"Right Trigger/R2", RightTriggerSlot, 536.25f, 552.75f, 228.5f, 245},
    {"Left Bumper/L1", LeftBumperSlot, 456.5f, 478.5f, 228.5f, 234},
    {"Right Bumper/R1", RightBumperSlot, 533.5f, 555.5f, 228.5f, 234},
};
constexpr size_t ShapeCount = std::size(ShapeElements);
constexpr size_t DiscCount = 4;

// Centre (the image of the fan's centre vertex) and radii of a drawn disc.
struct DrawnDisc {
    ScreenPoint centre;
    float radiusX, radiusY;
};

// The radii are half the extent of the drawn corners. That is exact because forty slices divide
// evenly into quarter turns, so rim points fall on both axes of the ellipse.
DrawnDisc DiscOf(const RecordedDraw& draw)
{
    const auto vertices = draw.As<ColorVertex>(draw.vertices);
    const Matrix world = WorldOf(draw);
    const PixelBounds b = DrawnBounds(draw);
    return DrawnDisc{Transform(vertices.at(0), world), (b.xTo - b.xFrom) / 2,
                     (b.yTo - b.yFrom) / 2};
}

Color VertexColourOf(const RecordedDraw& draw, size_t vertex)
{
    const ColorVertex v = draw.As<ColorVertex>(draw.vertices).at(vertex);
    return Color{v.r, v.g, v.b, v.a};
}

TEST_F(PanelTest, ControllerShapeElementsCoverTheirPixelsAtOriginZeroThreeHundred)
{
    DrawControllerPanel(list, 0, 300);
    Submit();
    // This has to stop the test on a mismatch, because the loop indexes the draws by position.
    ASSERT_EQ(recorder.draws.size(), ShapeCount + DiscCount);
    for (size_t i = 0; i < ShapeCount; ++i) {
        SCOPED_TRACE(ShapeElements[i].shows);
        const RecordedDraw& draw = recorder.draws[i];
        // The body's outline has eight corners and is cut into six triangles, 18 indices; the
        // other shapes are quads of two triangles.
        EXPECT_EQ(draw.count, i == 0 ? 18u : 6u);
        EXPECT_EQ(draw.vertices.size(), (i == 0 ? 8u : 4u) * sizeof(ColorVertex));
        EXPECT_EQ(draw.baseVertex, 0);
        EXPECT_BOUNDS_NEAR(DrawnBounds(draw), ShapeElements[i].xFrom, ShapeElements[i].xTo,
                           ShapeElements[i].yFrom, ShapeElements[i].yTo);
        // The sign is taken after the world matrix, so a matrix that mirrors a shape fails here
        // even if its indices are in the right order.
        for (float area : TriangleWindings(draw)) EXPECT_LT(area, 0.0f);
    }
}

TEST_F(PanelTest, ControllerBodyIsTurnedSoItsNotchIsAtTheBottom)
{
    DrawControllerPanel(list, 0, 300);
    Submit();
    ASSERT_EQ(recorder.draws.size(), ShapeCount + DiscCount);
    // The notch reaches 0.75 of the half-height into the outline from its bottom edge: around the
    // middle of the body, below y = 190 - 0.25 * 38.5, nothing of the body is drawn.
    const auto corners = DrawnCorners(recorder.draws[0]);
    // Each triangle is represented by the mean of its three corners. The region searched is x from
    // 491 to 521 and y below 180.375, where the notch should leave a gap.
    bool coversNotch = false;
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        const float cx = (corners[i].x + corners[i + 1].x + corners[i + 2].x) / 3;
        const float cy = (corners[i].y + corners[i + 1].y + corners[i + 2].y) / 3;
        if (cx > 506 - 15 && cx < 506 + 15 && cy < 190 - 0.25f * 38.5f) coversNotch = true;
    }
    EXPECT_FALSE(coversNotch);
    // The narrower edge (2 x 1.44 units) is at the top.
    float topLeft = 1e30f, topRight = -1e30f;
    // The starting values are reversed extremes: if no corner lay on the top edge, the width would
    // come out hugely negative and the check below would fail.
    for (const ScreenPoint& p : corners)
        if (std::fabs(p.y - 228.5f) < PixelTolerance) {
            topLeft = std::min(topLeft, p.x);
            topRight = std::max(topRight, p.x);
        }
    // One unit of the shape is 0.0175 * 2200 = 38.5 pixels, so the top edge measures 110.88
    // pixels, against 134.75 for the whole body.
    EXPECT_NEAR(topRight - topLeft, 2 * 1.44f * 0.0175f * 2200, PixelTolerance);
}

TEST_F(PanelTest, ControllerWellsAndKnobsAreCentredWhenTheSticksRest)
{
    DrawControllerPanel(list, 0, 300);
    Submit();
    ASSERT_EQ(recorder.draws.size(), ShapeCount + DiscCount);
    // In drawing order: wells first, then the smaller knobs on the same centres. The centres lie
    // 18.7 pixels to either side of the body's middle at 506.
    const struct {
        float x, y, radius;
        Color vertexColour;
    } expected[DiscCount] = {
        {487.3f, 183.4f, 15.4f, Grey},
        {524.7f, 183.4f, 15.4f, Grey},
        {487.3f, 183.4f, 9.9f, White},
        {524.7f, 183.4f, 9.9f, White},
    };
    for (size_t d = 0; d < DiscCount; ++d) {
        const RecordedDraw& draw = recorder.draws[ShapeCount + d];
        // Forty slices of three corners each.
        EXPECT_EQ(draw.count, 120u);
        EXPECT_EQ(draw.start, 0u);
        const DrawnDisc disc = DiscOf(draw);
        EXPECT_NEAR(disc.centre.x, expected[d].x, PixelTolerance) << "disc " << d;
        EXPECT_NEAR(disc.centre.y, expected[d].y, PixelTolerance) << "disc " << d;
        EXPECT_NEAR(disc.radiusX, expected[d].radius, PixelTolerance) << "disc " << d;
        EXPECT_NEAR(disc.radiusY, expected[d].radius, PixelTolerance) << "disc " << d;
        EXPECT_TRUE(SameColor(VertexColourOf(draw, 0), expected[d].vertexColour)) << "disc " << d;
        EXPECT_TRUE(SameColor(ConstantsOf(draw).tint, White)) << "disc " << d;
    }
}

TEST_F(PanelTest, ControllerKnobsMoveFourPointFourPixelsPerUnitOfStick)
{
    ControllerBlock& pad = Controllers[0];
    // The four sticks axes get different values, so an axis that is swapped or negated moves a
    // knob to a place the checks reject.
    pad.leftStickX.change = 0.99997f;
    pad.leftStickY.change = -0.5f;
    pad.rightStickX.change = -0.25f;
    pad.rightStickY.change = 1.0f;
    // Other controllers' sticks do not reach the diagram.
    Controllers[1].leftStickX.change = -1.0f;
    // An origin other than (0, 300) shows that the offsets are relative to it: the left well moves
    // to (447.3, 3.4).
    DrawControllerPanel(list, -40, 120);
    Submit();
    ASSERT_EQ(recorder.draws.size(), ShapeCount + DiscCount);
    // The wells come first, so the knobs are the third and fourth discs.
    const DrawnDisc leftWell = DiscOf(recorder.draws[ShapeCount]);
    const DrawnDisc leftKnob = DiscOf(recorder.draws[ShapeCount + 2]);
    const DrawnDisc rightKnob = DiscOf(recorder.draws[ShapeCount + 3]);
    Controllers[1].leftStickX.change = 0;
    EXPECT_NEAR(leftWell.centre.x, -40 + 487.3f, PixelTolerance);
    EXPECT_NEAR(leftWell.centre.y, 120 - 116.6f, PixelTolerance);
    // The knob shifts right by almost the full 4.4 pixels and, on the next line, down by 0.5 * 4.4
    // = 2.2. The well above keeps its resting place.
    EXPECT_NEAR(leftKnob.centre.x, -40 + 487.3f + 4.4f * 0.99997f, PixelTolerance);
    EXPECT_NEAR(leftKnob.centre.y, 120 - 116.6f - 2.2f, PixelTolerance);
    EXPECT_NEAR(rightKnob.centre.x, -40 + 524.7f - 1.1f, PixelTolerance);
    EXPECT_NEAR(rightKnob.centre.y, 120 - 116.6f + 4.4f, PixelTolerance);
}

TEST_F(PanelTest, ControllerElementsFollowOnlyTheirOwnControls)
{
    // Starts after the body, whose slot of -1 names no control and must not be used as an index.
    for (size_t pressed = 1; pressed < ShapeCount; ++pressed) {
        // Without the reset the controls pressed in earlier rounds would stay green, and without
        // clearing the recorder the draws of those rounds would add to the count.
        ResetInputTables();
        Controllers[0][ShapeElements[pressed].slot].state = ControlState::Pressed;
        recorder.Clear();
        DrawControllerPanel(list, 0, 300);
        Submit();
        ASSERT_EQ(recorder.draws.size(), ShapeCount + DiscCount);
        for (size_t i = 0; i < ShapeCount; ++i) {
            const Color expected = i == 0 ? Grey : i == pressed ? Green
                                                                : White;
            EXPECT_TRUE(SameColor(ConstantsOf(recorder.draws[i]).tint, expected))
                << ShapeElements[pressed].shows << " pressed, element " << ShapeElements[i].shows;
        }
        // The stick buttons are idle throughout, so pressing other controls must leave wells grey
        // and knobs white.
        for (size_t d = 0; d < DiscCount; ++d)
            EXPECT_TRUE(SameColor(VertexColourOf(recorder.draws[ShapeCount + d], 0),
                                  d < 2 ? Grey : White));
    }
}

TEST_F(PanelTest, ControllerKnobsShowTheirStickButtonsAndTheWellsStayGrey)
{
    Controllers[0][LeftStickButtonSlot].state = ControlState::Held;
    Controllers[0][RightStickButtonSlot].state = ControlState::Released;
    // Controller 1 pressing everything does not show.
    for (int slot = 0; slot < ControllerControlCount; ++slot)
        Controllers[1][slot].state = ControlState::Pressed;
    DrawControllerPanel(list, 0, 300);
    Submit();
    // Controller 1 is set back to idle once the draws are recorded, ahead of the assertions.
    for (int slot = 0; slot < ControllerControlCount; ++slot)
        Controllers[1][slot].state = ControlState::Idle;
    ASSERT_EQ(recorder.draws.size(), ShapeCount + DiscCount);
    for (size_t i = 1; i < ShapeCount; ++i)
        EXPECT_TRUE(SameColor(ConstantsOf(recorder.draws[i]).tint, White)) << "element " << i;
    // Left and right well, then the left knob blue for Held and the right knob red for Released.
    const Color vertexColours[DiscCount] = {Grey, Grey, {0, 0, 1, 1}, {1, 0, 0, 1}};
    for (size_t d = 0; d < DiscCount; ++d) {
        const RecordedDraw& draw = recorder.draws[ShapeCount + d];
        // A disc has one centre and 41 rim vertices, and the colour must be the same on the whole
        // of it.
        for (size_t v = 0; v < 42; ++v)
            EXPECT_TRUE(SameColor(VertexColourOf(draw, v), vertexColours[d]))
                << "disc " << d << " vertex " << v;
    }
}

TEST_F(PanelTest, DiscIsAClockwiseFanOfFortySlicesOnItsEllipse)
{
    const Color colour{0.25f, 0.5f, 0.75f, 1};
    const Color tint{1, 0.5f, 1, 1};
    // Unequal radii and a centre off both axes keep a mix-up of x and y from cancelling out.
    const float cx = -12.5f, cy = 40.25f, rx = 15.4f, ry = 7.0f;
    DrawDisc(list, rx, ry, cx, cy, colour, tint);
    Submit();
    ASSERT_EQ(recorder.draws.size(), 1u);
    const RecordedDraw& draw = recorder.draws[0];
    // 42 vertices of seven floats make 1176 bytes, and 120 four-byte indices make 480.
    EXPECT_EQ(draw.vertices.size(), 1176u);
    EXPECT_EQ(draw.indices.size(), 480u);
    EXPECT_EQ(draw.topology, Topology::TriangleList);
    EXPECT_EQ(draw.count, 120u);
    EXPECT_EQ(draw.start, 0u);
    EXPECT_TRUE(SameColor(ConstantsOf(draw).tint, tint));
    for (size_t v = 0; v < 42; ++v) EXPECT_TRUE(SameColor(VertexColourOf(draw, v), colour));

    // Every triangle has the centre as its third corner and two neighbouring rim points, the last
    // one closing the fan; vertex 41 is written but not used.
    const auto indices = draw.As<uint32_t>(draw.indices);
    // Slice 0 is (1, 2, 0) and slice 39 is (40, 1, 0): the last one returns to vertex 1 instead of
    // going on to 41.
    for (size_t t = 0; t < 40; ++t) {
        EXPECT_EQ(indices[3 * t + 2], 0u);
        EXPECT_EQ(indices[3 * t], t + 1);
        EXPECT_EQ(indices[3 * t + 1], t == 39 ? 1u : t + 2);
    }

    const auto corners = DrawnCorners(draw);
    ASSERT_EQ(corners.size(), 120u);
    const Matrix world = WorldOf(draw);
    const auto vertices = draw.As<ColorVertex>(draw.vertices);
    const ScreenPoint centre = Transform(vertices[0], world);
    EXPECT_FLOAT_EQ(centre.x, cx);
    EXPECT_FLOAT_EQ(centre.y, cy);
    for (size_t v = 1; v < 42; ++v) {
        const ScreenPoint p = Transform(vertices[v], world);
        // Dividing the offsets by the radii maps the ellipse to a unit circle, where the squares
        // must sum to 1.
        const float u = (p.x - cx) / rx, w = (p.y - cy) / ry;
        EXPECT_NEAR(u * u + w * w, 1.0f, 1e-5f) << "vertex " << v;
    }
    // The first rim point is mirrored to the left of the centre; vertex 41 closes the turn there.
    EXPECT_NEAR(Transform(vertices[1], world).x, cx - rx, 1e-4f);
    EXPECT_NEAR(Transform(vertices[41], world).x, cx - rx, 1e-4f);
    // Vertex 11 lies ten slices, a quarter turn, after vertex 1. Going from the left point to the
    // top one is clockwise.
    EXPECT_NEAR(Transform(vertices[11], world).y, cy + ry, 1e-4f);

    // Clockwise on screen, and together they fill the forty-gon exactly once.
    float area = 0;
    for (float doubled : TriangleWindings(draw)) {
        EXPECT_LT(doubled, 0.0f);
        area += -doubled / 2;
    }
    // A polygon of forty corners on this ellipse covers 20 * sin(2pi/40) * rx * ry, about 337.27,
    // slightly less than the ellipse's 338.66. Overlapping or missing slices would change the sum.
    EXPECT_NEAR(area, 20 * std::sin(2 * std::numbers::pi / 40) * rx * ry, 1e-3);
}

}  // namespace
