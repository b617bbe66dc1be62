// A recorder installed as the active draw target, screen matrices for an 800 x 600 window, and
// every watched control idle with controller 0's sticks centred, restored afterwards.
#pragma once

#include "gfx/draw_target.h"
#include "gfx/recording_draw_target.h"
#include "gfx/scene_matrices.h"
#include "input/controls.h"

#include <gtest/gtest.h>

inline void ResetPanelControls()
{
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot)
        MouseKeyboardControls[slot].state = ControlState::Idle;
    ControllerBlock& pad = Controllers[0];
    for (int slot = 0; slot < ControllerControlCount; ++slot) pad[slot].state = ControlState::Idle;
    pad.leftStickX = pad.leftStickY = pad.rightStickX = pad.rightStickY = AxisAccumulator{};
}

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPanelControls();
        BuildSceneMatrices(800, 600, 800.0f / 600.0f);
        SetActiveDrawTarget(&recorder);
    }
    void TearDown() override
    {
        SetActiveDrawTarget(nullptr);
        ResetPanelControls();
    }

    RecordingDrawTarget recorder;
};

// Pixel coordinates from the layout are decimal; the float arithmetic lands within this.
constexpr float PixelTolerance = 1e-3f;

#define EXPECT_BOUNDS_NEAR(actual, xFrom_, xTo_, yFrom_, yTo_)          \
    do {                                                                \
        const PixelBounds b_ = (actual);                                \
        EXPECT_NEAR(b_.xFrom, (xFrom_), PixelTolerance) << "x from";    \
        EXPECT_NEAR(b_.xTo, (xTo_), PixelTolerance) << "x to";          \
        EXPECT_NEAR(b_.yFrom, (yFrom_), PixelTolerance) << "y from";    \
        EXPECT_NEAR(b_.yTo, (yTo_), PixelTolerance) << "y to";          \
    } while (0)
