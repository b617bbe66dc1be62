// The tables of every control the program watches: three mouse buttons, seven key bindings and
// sixteen buttons and triggers on each of four game controllers, with their per-frame states.
// Portable; the platform input code (raw input, XInput) writes them, gameplay and panels read them.
#pragma once

#include <cstdint>
#include <string>

enum class ControlState : uint8_t { Idle = 0,
                                    Pressed = 1,
                                    Held = 2,
                                    Released = 3 };
enum class ControlDevice : uint8_t { Keyboard = 0,
                                     Mouse = 1,
                                     Controller = 2 };

struct InputControl {
    ControlState state = ControlState::Idle;
    ControlDevice device = ControlDevice::Keyboard;
    int32_t pressTime = -1;  // clock() at the last press; -1 while not down
    std::string name;
    uint16_t code = 0;      // key code, mouse "up" flag or controller button mask
    uint16_t downFlag = 0;  // mouse buttons only: the "down" flag
};

// Down in every state but Idle: from the frame of its press to the frame of its release.
inline bool IsDown(const InputControl& control) { return control.state != ControlState::Idle; }

// Positions in MouseKeyboardControls, in table order.
enum MouseKeyboardSlot : int {
    LeftMouseButtonSlot = 0,
    MiddleMouseButtonSlot = 1,
    RightMouseButtonSlot = 2,
    ForwardSlot = 3,
    BackwardSlot = 4,
    StrafeLeftSlot = 5,
    StrafeRightSlot = 6,
    SprintSlot = 7,
    JumpSlot = 8,
    ActionSlot = 9,
};
constexpr int MouseKeyboardControlCount = 10;
constexpr int FirstKeySlot = ForwardSlot;

struct MouseKeyboardControlTable {
    InputControl records[MouseKeyboardControlCount];
    InputControl* refs[MouseKeyboardControlCount];  // into records, in table order

    MouseKeyboardControlTable();
    MouseKeyboardControlTable(const MouseKeyboardControlTable&) = delete;
    MouseKeyboardControlTable& operator=(const MouseKeyboardControlTable&) = delete;
    InputControl& operator[](int slot) { return *refs[slot]; }
    const InputControl& operator[](int slot) const { return *refs[slot]; }
};

extern MouseKeyboardControlTable MouseKeyboardControls;

// Gives the seven key bindings their names and the low 16 bits of their configured key codes.
void BindKeyControls();

struct AxisAccumulator {
    float total = 0;
    float previous = 0;
    float change = 0;
};

// Feeds one value: previous = total, change = value, total = value + previous.
void UpdateAxis(AxisAccumulator& axis, float value);

// Same layout as the platform's XINPUT_STATE (16 bytes).
struct PadState {
    uint32_t dwPacketNumber = 0;
    uint16_t wButtons = 0;
    uint8_t bLeftTrigger = 0;
    uint8_t bRightTrigger = 0;
    int16_t sThumbLX = 0;
    int16_t sThumbLY = 0;
    int16_t sThumbRX = 0;
    int16_t sThumbRY = 0;
};
static_assert(sizeof(PadState) == 16);

// Positions of a controller block's records, in table order.
enum ControllerSlot : int {
    LeftTriggerSlot = 0,
    RightTriggerSlot = 1,
    LeftBumperSlot = 2,
    RightBumperSlot = 3,
    LeftStickButtonSlot = 4,
    RightStickButtonSlot = 5,
    ASlot = 6,
    BSlot = 7,
    XSlot = 8,
    YSlot = 9,
    DPadUpSlot = 10,
    DPadDownSlot = 11,
    DPadLeftSlot = 12,
    DPadRightSlot = 13,
    StartSlot = 14,
    BackSlot = 15,
};
constexpr int ControllerControlCount = 16;
constexpr int ControllerCount = 4;

struct ControllerBlock {
    PadState padState;
    InputControl* controlRefs[ControllerControlCount];  // into records, in table order
    AxisAccumulator rightStickX;
    AxisAccumulator leftStickX;
    AxisAccumulator rightStickY;
    AxisAccumulator leftStickY;
    uint8_t rightTrigger = 0;
    uint8_t leftTrigger = 0;
    InputControl records[ControllerControlCount];
    uint8_t userIndex = 0;
    uint8_t connected = 0;
    // When a read last found no controller at this index (press-clock milliseconds); an empty
    // index is asked again only a second later. Unset until a read has found the index empty.
    bool emptyReadKnown = false;
    int32_t emptyReadTime = 0;

    ControllerBlock();
    ControllerBlock(const ControllerBlock&) = delete;
    ControllerBlock& operator=(const ControllerBlock&) = delete;
    InputControl& operator[](int slot) { return *controlRefs[slot]; }
    const InputControl& operator[](int slot) const { return *controlRefs[slot]; }
};

extern ControllerBlock Controllers[ControllerCount];

struct MouseAxisSet {
    AxisAccumulator mouseX;
    AxisAccumulator mouseY;
    AxisAccumulator mouseWheel;
};

extern MouseAxisSet MouseAxes;

// Puts every control state, press time, mouse axis and controller block back at its start-up
// value (controller i answers to user index i and counts as not connected). Names, codes and key
// bindings stay as they are.
void ResetInputTables();
