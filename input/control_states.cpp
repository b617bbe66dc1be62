// The per-frame control state machine. Portable.
#include "input/control_states.h"

#include <ctime>

namespace {

constexpr int32_t NotDown = -1;

int32_t ReadRuntimeClock()
{
    // The Windows runtime counts clock() in milliseconds already; other runtimes are scaled to it.
    const std::clock_t reading = std::clock();
    if (reading == static_cast<std::clock_t>(-1)) return NotDown;
    return static_cast<int32_t>(static_cast<int64_t>(reading) * 1000 / CLOCKS_PER_SEC);
}

}  // namespace

PressClockFunction ReadPressClock = ReadRuntimeClock;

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
