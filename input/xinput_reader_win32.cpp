// The default pad reader: XInput 9.1.0's XInputGetState. Windows only.
#include "input/controls.h"

#include <windows.h>

#include <xinput.h>

#include <cstddef>

namespace {
constexpr size_t GamepadOffset = offsetof(XINPUT_STATE, Gamepad);
}  // namespace

// PadState keeps the platform's XINPUT_STATE layout, so either can stand for the other.
static_assert(sizeof(PadState) == sizeof(XINPUT_STATE));
static_assert(offsetof(PadState, wButtons) == GamepadOffset + offsetof(XINPUT_GAMEPAD, wButtons));
static_assert(offsetof(PadState, bLeftTrigger) == GamepadOffset + offsetof(XINPUT_GAMEPAD, bLeftTrigger));
static_assert(offsetof(PadState, bRightTrigger) == GamepadOffset + offsetof(XINPUT_GAMEPAD, bRightTrigger));
static_assert(offsetof(PadState, sThumbLX) == GamepadOffset + offsetof(XINPUT_GAMEPAD, sThumbLX));
static_assert(offsetof(PadState, sThumbRY) == GamepadOffset + offsetof(XINPUT_GAMEPAD, sThumbRY));

namespace {

using XInputGetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

// XInput is loaded when a pad is first read, not with the program: under Wine it brings the HID
// and device-setup libraries along, which would otherwise load before anything else can start.
// Without it (it ships with every Windows) no pad is ever connected.
XInputGetStateFunction LoadXInputGetState()
{
    const HMODULE xinput = LoadLibraryW(L"xinput9_1_0.dll");
    if (xinput == nullptr) return nullptr;
    return reinterpret_cast<XInputGetStateFunction>(
        reinterpret_cast<void*>(GetProcAddress(xinput, "XInputGetState")));
}

}  // namespace

// Named in controllers.cpp as the default of ReadPadState.
uint32_t ReadXInputPadState(uint32_t userIndex, PadState* state)
{
    static const XInputGetStateFunction getState = LoadXInputGetState();
    XINPUT_STATE platformState{};
    const DWORD result = getState != nullptr ? getState(userIndex, &platformState) : ERROR_DEVICE_NOT_CONNECTED;
    const XINPUT_GAMEPAD& pad = platformState.Gamepad;
    state->dwPacketNumber = platformState.dwPacketNumber;
    state->wButtons = pad.wButtons;
    state->bLeftTrigger = pad.bLeftTrigger;
    state->bRightTrigger = pad.bRightTrigger;
    state->sThumbLX = pad.sThumbLX;
    state->sThumbLY = pad.sThumbLY;
    state->sThumbRX = pad.sThumbRX;
    state->sThumbRY = pad.sThumbRY;
    return result;
}
