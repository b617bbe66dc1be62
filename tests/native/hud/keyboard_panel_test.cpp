// The keyboard diagram as it would be drawn: where its keys land in pixels and which keys follow
// which controls.
#include "drawn_geometry.h"
#include "hud/keyboard_panel.h"
#include "hud/panel_elements.h"
#include "panel_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Draws the keyboard diagram from the current control states and checks the recorded quads by
// position in the draw order. Seven of the 86 elements follow a control; the others stay grey.
// ControlKeys ties each of the seven slots to its element index, so its indices must follow the
// order in which the panel emits its keys. Blue is the tint of a held control.
constexpr Color Blue{0, 0, 1, 1};

TEST_F(PanelTest, KeyboardDrawsEightySixQuadsInScreenSpace)
{
    DrawKeyboardPanel(list, 0, 300);
    Submit();
    ASSERT_EQ(recorder.draws.size(), 86u);
    // The recorded constants hold transposed matrices, so the expected ones are transposed before
    // the byte comparison.
    const Matrix view = MatrixTranspose(ScreenView);
    const Matrix projection = MatrixTranspose(ScreenProjection);
    for (const RecordedDraw& draw : recorder.draws) {
        EXPECT_EQ(draw.topology, Topology::TriangleList);
        EXPECT_EQ(draw.count, 6u);
        EXPECT_EQ(draw.start, 0u);
        EXPECT_EQ(draw.baseVertex, 0);
        const ObjectConstants constants = ConstantsOf(draw);
        EXPECT_EQ(0, std::memcmp(&constants.view, &view, sizeof view));
        EXPECT_EQ(0, std::memcmp(&constants.projection, &projection, sizeof projection));
        for (float area : TriangleWindings(draw)) EXPECT_LT(area, 0.0f);
    }
    // The whole diagram: one upload of each buffer and one draw.
    EXPECT_EQ(recorder.uploadCount, 3u);
    // The recorder lists 86 draws although the target was called once, so the quads travel as
    // instances or ranges of one batch.
    EXPECT_EQ(recorder.drawCallCount, 1u);
}

TEST_F(PanelTest, KeyboardCoversItsPixelsAtOriginZeroThreeHundred)
{
    DrawKeyboardPanel(list, 0, 300);
    Submit();
    ASSERT_EQ(recorder.draws.size(), 86u);
    // Element 35 is the W key, a square of 22 pixels.
    EXPECT_BOUNDS_NEAR(DrawnBounds(recorder.draws[35]), 313.5f, 335.5f, 36.0f, 58.0f);

    // Gathers the corners of every quad, so that one stray key would widen the overall bounds.
    std::vector<ScreenPoint> all;
    for (const RecordedDraw& draw : recorder.draws) {
        const auto corners = DrawnCorners(draw);
        all.insert(all.end(), corners.begin(), corners.end());
    }
    EXPECT_BOUNDS_NEAR(BoundsOf(all), 226.05f, 712.8f, -85.0f, 146.0f);
}

struct ControlKey {
    MouseKeyboardSlot slot;
    size_t element;
    const char* name;
};

const ControlKey ControlKeys[] = {
    {ForwardSlot, 35, "W"},
    {ActionSlot, 36, "E"},
    {StrafeLeftSlot, 48, "A"},
    {BackwardSlot, 49, "S"},
    {StrafeRightSlot, 50, "D"},
    {SprintSlot, 61, "Shift"},
    {JumpSlot, 78, "Space"},
};

// The tests use this to choose the resting tint: white for an element in the table, grey for the
// rest.
bool IsControlKey(size_t element)
{
    for (const ControlKey& key : ControlKeys)
        if (key.element == element) return true;
    return false;
}

TEST_F(PanelTest, KeyboardShowsControlKeysWhiteAndTheRestGreyWhenIdle)
{
    DrawKeyboardPanel(list, 0, 300);
    Submit();
    ASSERT_EQ(recorder.draws.size(), 86u);
    for (size_t i = 0; i < recorder.draws.size(); ++i)
        EXPECT_TRUE(SameColor(ConstantsOf(recorder.draws[i]).tint, IsControlKey(i) ? White : Grey))
            << "element " << i;
}

TEST_F(PanelTest, KeyboardTintsEachControlKeyByItsOwnControlOnly)
{
    for (const ControlKey& key : ControlKeys) {
        // Returns the key held in the previous round to rest, so that exactly one element is
        // expected to be blue.
        ResetInputTables();
        MouseKeyboardControls[key.slot].state = ControlState::Held;
        recorder.Clear();
        DrawKeyboardPanel(list, 0, 300);
        Submit();
        ASSERT_EQ(recorder.draws.size(), 86u);
        for (size_t i = 0; i < recorder.draws.size(); ++i) {
            const Color expected = i == key.element ? Blue : IsControlKey(i) ? White
                                                                             : Grey;
            EXPECT_TRUE(SameColor(ConstantsOf(recorder.draws[i]).tint, expected))
                << key.name << " held, element " << i;
        }
    }
}

TEST_F(PanelTest, KeyboardReadsControlStatesWhenItDraws)
{
    MouseKeyboardControls[SprintSlot].state = ControlState::Held;
    MouseKeyboardControls[ForwardSlot].state = ControlState::Released;
    // The value 9 has no tint of its own, and the key is expected to fall back to the white of an
    // idle control.
    MouseKeyboardControls[JumpSlot].state = static_cast<ControlState>(9);
    DrawKeyboardPanel(list, 0, 300);
    Submit();
    ASSERT_EQ(recorder.draws.size(), 86u);
    EXPECT_TRUE(SameColor(ConstantsOf(recorder.draws[61]).tint, Blue));
    EXPECT_TRUE(SameColor(ConstantsOf(recorder.draws[35]).tint, Color{1, 0, 0, 1}));
    EXPECT_TRUE(SameColor(ConstantsOf(recorder.draws[78]).tint, White));
}

}  // namespace
