// Puts every global that gameplay reads or writes back to its start value, so each test scripts
// the input tables, settings and camera from a known state.
#pragma once

#include "base/settings.h"
#include "game/follow_camera.h"
#include "game/player_movement.h"
#include "input/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

class GameplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings = SettingsRecord{};
        ResetPlayerBody();
        ResetFollowCamera();
        ResetInputTables();
    }
    void TearDown() override { SetUp(); }

    static void SetKey(int slot, ControlState state) { MouseKeyboardControls[slot].state = state; }
};

inline uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float FloatFromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline float LengthOf(Float3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

inline Float3 Minus(Float3 a, Float3 b) { return Float3{a.x - b.x, a.y - b.y, a.z - b.z}; }
