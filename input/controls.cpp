// The control tables, the mouse axes and the binding of the configured keys to their records.
// Portable: plain data built during static initialisation, before the entry function runs.
#include "input/controls.h"

#include "base/settings.h"

namespace {

// Raw-input mouse button flags: the "up" flag of a button is its record's code.
constexpr uint16_t LeftButtonDown = 0x0001;    // RI_MOUSE_LEFT_BUTTON_DOWN
constexpr uint16_t LeftButtonUp = 0x0002;      // RI_MOUSE_LEFT_BUTTON_UP
constexpr uint16_t RightButtonDown = 0x0004;   // RI_MOUSE_RIGHT_BUTTON_DOWN
constexpr uint16_t RightButtonUp = 0x0008;     // RI_MOUSE_RIGHT_BUTTON_UP
constexpr uint16_t MiddleButtonDown = 0x0010;  // RI_MOUSE_MIDDLE_BUTTON_DOWN
constexpr uint16_t MiddleButtonUp = 0x0020;    // RI_MOUSE_MIDDLE_BUTTON_UP

struct MouseButtonRow {
    const char* name;
    uint16_t upFlag;
    uint16_t downFlag;
};
constexpr MouseButtonRow MouseButtonRows[FirstKeySlot] = {
    {"Left Mouse Button", LeftButtonUp, LeftButtonDown},
    {"Middle Mouse Button", MiddleButtonUp, MiddleButtonDown},
    {"Right Mouse Button", RightButtonUp, RightButtonDown},
};

// A binding's name follows its role, not the configured key.
struct KeyBindingRow {
    const char* name;
    int32_t SettingsRecord::*setting;
};
constexpr KeyBindingRow KeyBindingRows[MouseKeyboardControlCount - FirstKeySlot] = {
    {"W", &SettingsRecord::kForward},
    {"S", &SettingsRecord::kBackward},
    {"A", &SettingsRecord::kLeft},
    {"D", &SettingsRecord::kRight},
    {"Shift", &SettingsRecord::kSprint},
    {"Space", &SettingsRecord::kJump},
    {"E", &SettingsRecord::kAction},
};

// The same in every controller block; code 0 marks the two trigger records, which follow the
// trigger values instead of the button mask.
struct ControllerRow {
    const char* name;
    uint16_t buttonMask;
};
constexpr ControllerRow ControllerRows[ControllerControlCount] = {
    {"Left Trigger/L2", 0},
    {"Right Trigger/R2", 0},
    {"Left Bumper/L1", 0x0100},   // XINPUT_GAMEPAD_LEFT_SHOULDER
    {"Right Bumper/R1", 0x0200},  // XINPUT_GAMEPAD_RIGHT_SHOULDER
    {"Left Stick/L3", 0x0040},    // XINPUT_GAMEPAD_LEFT_THUMB
    {"Right Stick/R3", 0x0080},   // XINPUT_GAMEPAD_RIGHT_THUMB
    {"A/Cross", 0x1000},          // XINPUT_GAMEPAD_A
    {"B/Circle", 0x2000},         // XINPUT_GAMEPAD_B
    {"X/Square", 0x4000},         // XINPUT_GAMEPAD_X
    {"Y/Triangle", 0x8000},       // XINPUT_GAMEPAD_Y
    {"D-Pad Up", 0x0001},         // XINPUT_GAMEPAD_DPAD_UP
    {"D-Pad Down", 0x0002},       // XINPUT_GAMEPAD_DPAD_DOWN
    {"D-Pad Left", 0x0004},       // XINPUT_GAMEPAD_DPAD_LEFT
    {"D-Pad Right", 0x0008},      // XINPUT_GAMEPAD_DPAD_RIGHT
    {"Start", 0x0010},            // XINPUT_GAMEPAD_START
    {"Back/Select", 0x0020},      // XINPUT_GAMEPAD_BACK
};

}  // namespace

MouseKeyboardControlTable MouseKeyboardControls;
ControllerBlock Controllers[ControllerCount];
MouseAxisSet MouseAxes;

MouseKeyboardControlTable::MouseKeyboardControlTable()
{
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot) refs[slot] = &records[slot];
    for (int slot = 0; slot < FirstKeySlot; ++slot) {
        records[slot].device = ControlDevice::Mouse;
        records[slot].name = MouseButtonRows[slot].name;
        records[slot].code = MouseButtonRows[slot].upFlag;
        records[slot].downFlag = MouseButtonRows[slot].downFlag;
    }
    // Key bindings stay nameless with code 0 until BindKeyControls runs at start-up.
    for (int slot = FirstKeySlot; slot < MouseKeyboardControlCount; ++slot)
        records[slot].device = ControlDevice::Keyboard;
}

ControllerBlock::ControllerBlock()
{
    for (int slot = 0; slot < ControllerControlCount; ++slot) {
        controlRefs[slot] = &records[slot];
        records[slot].device = ControlDevice::Controller;
        records[slot].name = ControllerRows[slot].name;
        records[slot].code = ControllerRows[slot].buttonMask;
    }
}

void BindKeyControls()
{
    for (int row = 0; row < MouseKeyboardControlCount - FirstKeySlot; ++row) {
        InputControl& record = MouseKeyboardControls[FirstKeySlot + row];
        record.name = KeyBindingRows[row].name;
        record.code = static_cast<uint16_t>(Settings.*KeyBindingRows[row].setting & 0xFFFF);
    }
}

void ResetInputTables()
{
    for (InputControl& record : MouseKeyboardControls.records) {
        record.state = ControlState::Idle;
        record.pressTime = -1;
    }
    MouseAxes = MouseAxisSet{};
    for (int index = 0; index < ControllerCount; ++index) {
        ControllerBlock& block = Controllers[index];
        block.padState = PadState{};
        block.rightStickX = block.leftStickX = block.rightStickY = block.leftStickY = AxisAccumulator{};
        block.rightTrigger = block.leftTrigger = 0;
        block.userIndex = static_cast<uint8_t>(index);
        block.connected = 0;
        block.emptyReadKnown = false;
        block.emptyReadTime = 0;
        for (InputControl& record : block.records) {
            record.state = ControlState::Idle;
            record.pressTime = -1;
        }
    }
}

void UpdateAxis(AxisAccumulator& axis, float value)
{
    axis.previous = axis.total;
    axis.change = value;
    axis.total = value + axis.previous;
}
