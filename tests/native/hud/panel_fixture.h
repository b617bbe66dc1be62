// A draw list and a recorder it is submitted to, screen matrices for an 800 x 600 window, and
// the input tables at their start-up values (every control idle, sticks centred), restored
// afterwards.
#pragma once

#include "gfx/draw_list.h"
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
        list.Reset();
    }
    void TearDown() override { ResetInputTables(); }

    // Hands what the list holds to the recorder, which reads every element back, and empties
    // the list for the next drawing.
    void Submit()
    {
        recorder.Clear();
        EXPECT_EQ(SubmitDrawList(list, recorder), 0);
        list.Reset();
    }

    DrawList list;
    RecordingDrawTarget recorder;
};

// Pixel coordinates from the layout are decimal; the float arithmetic lands within this.
constexpr float PixelTolerance = 1e-3f;

#define EXPECT_BOUNDS_NEAR(actual, xFrom_, xTo_, yFrom_, yTo_)       \
    do {                                                             \
        const PixelBounds b_ = (actual);                             \
        EXPECT_NEAR(b_.xFrom, (xFrom_), PixelTolerance) << "x from"; \
        EXPECT_NEAR(b_.xTo, (xTo_), PixelTolerance) << "x to";       \
        EXPECT_NEAR(b_.yFrom, (yFrom_), PixelTolerance) << "y from"; \
        EXPECT_NEAR(b_.yTo, (yTo_), PixelTolerance) << "y to";       \
    } while (0)
