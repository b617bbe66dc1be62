// Every input table back at its start-up values with the default key bindings, a scripted press
// clock and four scripted controllers (absent unless a test plugs one in); restored afterwards.
#pragma once

#include "base/settings.h"
#include "input/control_states.h"
#include "input/controllers.h"
#include "input/controls.h"
#include "input/mouse_keyboard_input.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(ControlState state, std::ostream* out)
{
    static const char* const names[] = {"Idle", "Pressed", "Held", "Released"};
    const unsigned value = static_cast<unsigned>(state);
    *out << (value < 4 ? names[value] : "invalid");
}

struct ScriptedControllers {
    static inline PadState pads[ControllerCount];
    static inline bool present[ControllerCount];
    static inline int reads[ControllerCount];

    // Answers like XInputGetState: fills the state and returns 0, or returns
    // ERROR_DEVICE_NOT_CONNECTED after scribbling on the state (a failing reader may do so).
    static uint32_t Read(uint32_t userIndex, PadState* state)
    {
        if (userIndex >= static_cast<uint32_t>(ControllerCount)) return 1167;
        ++reads[userIndex];
        if (!present[userIndex]) {
            state->wButtons = 0xFFFF;
            state->sThumbLX = 12345;
            return 1167;
        }
        *state = pads[userIndex];
        return 0;
    }

    static void Reset()
    {
        for (int i = 0; i < ControllerCount; ++i) {
            pads[i] = PadState{};
            present[i] = false;
            reads[i] = 0;
        }
    }
};

struct ScriptedClock {
    static inline int32_t now = 0;
    static int32_t Read() { return now; }
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedClock = ReadPressClock;
        savedReader = ReadPadState;
        savedSettings = Settings;
        ReadPressClock = ScriptedClock::Read;
        ReadPadState = ScriptedControllers::Read;
        ScriptedClock::now = 1000;
        ScriptedControllers::Reset();
        Settings = SettingsRecord{};
        BindKeyControls();
        ResetInputTables();
        ForgetAbsoluteMousePosition();
    }
    void TearDown() override
    {
        ResetInputTables();
        Settings = savedSettings;
        ReadPressClock = savedClock;
        ReadPadState = savedReader;
    }

    // Plugs controller `index` in: its reads from now on answer with pad.
    static void PlugController(int index, const PadState& pad)
    {
        ScriptedControllers::present[index] = true;
        ScriptedControllers::pads[index] = pad;
    }

    PressClockFunction savedClock = nullptr;
    ReadPadStateFunction savedReader = nullptr;
    SettingsRecord savedSettings;
};
