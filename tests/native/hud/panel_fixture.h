// A recorder installed as the active draw target, screen matrices for an 800 x 600 window, and
// the input tables at their start-up values (every control idle, sticks centred), restored
// afterwards.
#pragma once

#include "gfx/draw_target.h"
#include "gfx/recording_draw_target.h"
#include "gfx/scene_matrices.h"
#include "input/controls.h"

#include <gtest/gtest.h>

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetInputTables();
        BuildSceneMatrices(800, 600, 800.0f / 600.0f);
        SetActiveDrawTarget(&recorder);
    }
    void TearDown() override
    {
        SetActiveDrawTarget(nullptr);
        ResetInputTables();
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
