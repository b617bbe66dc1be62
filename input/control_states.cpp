// The per-frame control state machine. Portable.
#include "input/control_states.h"

#include "base/frame_clock.h"

#include <limits>

namespace {

constexpr int32_t NotDown = -1;

}  // namespace

int32_t ReadPressClockFromProcessClock()
{
    const int64_t reading = ReadProcessClock();
    if (reading < 0 || reading > std::numeric_limits<int32_t>::max()) return NotDown;
    return static_cast<int32_t>(reading);
}

PressClockFunction ReadPressClock = ReadPressClockFromProcessClock;

void PressControl(InputControl& record)
{
    if (record.state == ControlState::Held) return;
    record.state = ControlState::Pressed;
    record.pressTime = ReadPressClock();
}

void ReleaseControl(InputControl& record)
{
    record.state = ControlState::Released;
    record.pressTime = NotDown;
}

void AdvanceControlState(InputControl& record)
{
    if (record.state == ControlState::Pressed) {
        record.state = ControlState::Held;
    } else if (record.state == ControlState::Released) {
        record.state = ControlState::Idle;
        record.pressTime = NotDown;
    }
}

void AdvanceMouseKeyboardStates()
{
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot)
        AdvanceControlState(MouseKeyboardControls[slot]);
}

void AdvanceControllerStates()
{
    for (ControllerBlock& block : Controllers) {
        if (block.connected != 1) continue;
        for (int slot = 0; slot < ControllerControlCount; ++slot) AdvanceControlState(block[slot]);
    }
}

void ReleaseMouseKeyboardControls()
{
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot) {
        InputControl& record = MouseKeyboardControls[slot];
        if (record.state != ControlState::Idle) ReleaseControl(record);
    }
}
