// Game controller polling rules: dead zone, triggers and buttons. Portable; only the default pad
// reader (xinput_reader_win32.cpp) touches the platform.
#include "input/controllers.h"

#include "input/control_states.h"

#include <cmath>

#if defined(_WIN32)
uint32_t ReadXInputPadState(uint32_t userIndex, PadState* state);  // xinput_reader_win32.cpp
#else
namespace {
constexpr uint32_t DeviceNotConnected = 1167;  // ERROR_DEVICE_NOT_CONNECTED
// Hosts without XInput have no controllers.
uint32_t ReadXInputPadState(uint32_t, PadState*) { return DeviceNotConnected; }
}  // namespace
#endif

ReadPadStateFunction ReadPadState = ReadXInputPadState;

namespace {

constexpr uint32_t ReadSucceeded = 0;  // ERROR_SUCCESS
// A read of an index without a controller is slow (Microsoft's XInput guide advises against
// asking empty indices all the time), and a pad streaming reports asks every index hundreds of
// times a second: an index that did not answer is asked again after this long.
constexpr uint32_t EmptyIndexRetryMilliseconds = 1000;
constexpr float ThumbScale = 1.0f / 32768.0f;  // signed 16-bit thumb value to [-1, 1)
constexpr float StickDeadZone = 0.25f;         // of full deflection, on the stick's magnitude
constexpr float RescaleSpan = 1.0f - StickDeadZone;
constexpr float MagnitudeLimit = 1.0f;

// The squares are summed in single precision and only the root is taken in double precision.
float StickMagnitude(float x, float y)
{
    const float squares = x * x + y * y;
    const float magnitude = static_cast<float>(std::sqrt(static_cast<double>(squares)));
    return magnitude < MagnitudeLimit ? magnitude : MagnitudeLimit;
}

// Scales the raw components, not the unit direction, so a full diagonal gives nearly 1 on both.
void UpdateStick(AxisAccumulator& xAxis, AxisAccumulator& yAxis, float x, float y, float magnitude)
{
    if (magnitude > StickDeadZone) {
        const float scale = (magnitude - StickDeadZone) / RescaleSpan;
        UpdateAxis(xAxis, scale * x);
        UpdateAxis(yAxis, scale * y);
    } else {
        UpdateAxis(xAxis, 0.0f);
        UpdateAxis(yAxis, 0.0f);
    }
}

// Unlike mouse buttons and keys, a controller control is released whenever a successful read
// finds it up; an Idle one stays Idle.
void FollowDown(InputControl& record, bool down)
{
    if (down)
        PressControl(record);
    else if (record.state != ControlState::Idle)
        ReleaseControl(record);
}

// Notes whether a read found a controller at the block's index, and when it found none.
void NoteReadAnswer(ControllerBlock& block, bool answered)
{
    block.emptyReadKnown = !answered;
    if (!answered) block.emptyReadTime = ReadPressClock();
}

// True while an index that did not answer is left alone. A controller plugged in meanwhile is
// found at the first read after that, within a second.
bool EmptyIndexResting(const ControllerBlock& block)
{
    if (block.connected || !block.emptyReadKnown) return false;
    // Unsigned, so the clock's wrap after 24 days is no long rest.
    const uint32_t elapsed = static_cast<uint32_t>(ReadPressClock()) - static_cast<uint32_t>(block.emptyReadTime);
    return elapsed < EmptyIndexRetryMilliseconds;
}

}  // namespace

void ProbeControllers()
{
    for (int index = 0; index < ControllerCount; ++index) {
        ControllerBlock& block = Controllers[index];
        block.userIndex = static_cast<uint8_t>(index);
        block.connected = 0;
        PadState scratch{};
        if (ReadPadState(block.userIndex, &scratch) == ReadSucceeded) block.connected = 1;
        NoteReadAnswer(block, block.connected != 0);
    }
}

void PollController(ControllerBlock& block)
{
    // Resting leaves the block as the read that found the index empty left it.
    if (EmptyIndexResting(block)) return;
    block.padState = PadState{};
    block.connected = 0;
    const bool answered = ReadPadState(block.userIndex, &block.padState) == ReadSucceeded;
    NoteReadAnswer(block, answered);
    if (!answered) {
        // The reader may have written part of the state before failing.
        block.padState = PadState{};
        // A controller that stops answering must stop moving the player and the camera.
        block.rightStickX = AxisAccumulator{};
        block.leftStickX = AxisAccumulator{};
        block.rightStickY = AxisAccumulator{};
        block.leftStickY = AxisAccumulator{};
        block.rightTrigger = 0;
        block.leftTrigger = 0;
        return;
    }
    block.connected = 1;

    const PadState& pad = block.padState;
    const float lx = static_cast<float>(pad.sThumbLX) * ThumbScale;
    const float ly = static_cast<float>(pad.sThumbLY) * ThumbScale;
    const float rx = static_cast<float>(pad.sThumbRX) * ThumbScale;
    const float ry = static_cast<float>(pad.sThumbRY) * ThumbScale;
    const float rightMagnitude = StickMagnitude(rx, ry);
    const float leftMagnitude = StickMagnitude(lx, ly);
    UpdateStick(block.rightStickX, block.rightStickY, rx, ry, rightMagnitude);
    UpdateStick(block.leftStickX, block.leftStickY, lx, ly, leftMagnitude);

    block.rightTrigger = pad.bRightTrigger;
    block.leftTrigger = pad.bLeftTrigger;
    FollowDown(block[RightTriggerSlot], block.rightTrigger != 0);
    FollowDown(block[LeftTriggerSlot], block.leftTrigger != 0);

    for (int slot = 0; slot < ControllerControlCount; ++slot) {
        InputControl& record = block[slot];
        if (record.code == 0) continue;  // the triggers follow their values above
        FollowDown(record, (pad.wButtons & record.code) != 0);
    }
}

void PollControllers()
{
    for (ControllerBlock& block : Controllers) PollController(block);
}

void ReleaseControllers()
{
    for (ControllerBlock& block : Controllers) {
        for (int slot = 0; slot < ControllerControlCount; ++slot) {
            InputControl& record = block[slot];
            if (record.state != ControlState::Idle) ReleaseControl(record);
        }
        UpdateAxis(block.rightStickX, 0.0f);
        UpdateAxis(block.rightStickY, 0.0f);
        UpdateAxis(block.leftStickX, 0.0f);
        UpdateAxis(block.leftStickY, 0.0f);
        block.rightTrigger = 0;
        block.leftTrigger = 0;
    }
}
