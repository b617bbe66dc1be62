// The mouse diagram as it would be drawn: its four elements in pixels and their tints.
#include "drawn_geometry.h"
#include "hud/mouse_panel.h"
#include "panel_fixture.h"

#include <gtest/gtest.h>

namespace {

// Draws the mouse diagram and checks its recorded quads, first for position and then for colour.
// The three buttons are drawn left to right and the body last, and both tests depend on that
// order. Button tints come from the shared control table at the time of drawing, so states are set
// before the panel is drawn and submitted.
struct MouseElementPixels {
    const char* shows;
    float xFrom, xTo, yFrom, yTo;
};

TEST_F(PanelTest, MouseElementsCoverTheirPixelsAtOriginNinetyThreeHundredThirty)
{
    // The buttons are centred on x = 310, 332 and 354, and the body on 332, with a gap of 8.8
    // pixels below the buttons.
    const MouseElementPixels expected[] = {
        {"left button", 301.75f, 318.25f, 220.0f, 242.0f},
        {"middle button", 328.15f, 335.85f, 220.0f, 242.0f},
        {"right button", 345.75f, 362.25f, 220.0f, 242.0f},
        {"body", 301.2f, 362.8f, 159.5f, 211.2f},
    };
    DrawMousePanel(list, 90, 330);
    Submit();
    ASSERT_EQ(recorder.draws.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].shows);
        const RecordedDraw& draw = recorder.draws[i];
        EXPECT_EQ(draw.count, 6u);
        EXPECT_EQ(draw.start, 0u);
        EXPECT_BOUNDS_NEAR(DrawnBounds(draw), expected[i].xFrom, expected[i].xTo,
                           expected[i].yFrom, expected[i].yTo);
        for (float area : TriangleWindings(draw)) EXPECT_LT(area, 0.0f);
    }
}

TEST_F(PanelTest, MouseButtonsFollowTheirControlsAndTheBodyStaysGrey)
{
    MouseKeyboardControls[LeftMouseButtonSlot].state = ControlState::Pressed;
    MouseKeyboardControls[MiddleMouseButtonSlot].state = ControlState::Released;
    MouseKeyboardControls[RightMouseButtonSlot].state = ControlState::Held;
    // Keys do not reach the mouse diagram.
    MouseKeyboardControls[ForwardSlot].state = ControlState::Held;
    DrawMousePanel(list, 90, 330);
    Submit();
    ASSERT_EQ(recorder.draws.size(), 4u);
    // Green for Pressed, red for Released, blue for Held, then the body's fixed grey.
    const Color expected[] = {{0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0.4f, 0.4f, 0.4f, 1}};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(SameColor(ConstantsOf(recorder.draws[i]).tint, expected[i])) << "element " << i;

    // Drawing again after a reset shows that the tints are not kept from the first pass.
    ResetInputTables();
    recorder.Clear();
    DrawMousePanel(list, 90, 330);
    Submit();
    ASSERT_EQ(recorder.draws.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(SameColor(ConstantsOf(recorder.draws[i]).tint, Color{1, 1, 1, 1}))
            << "element " << i;
}

}  // namespace
