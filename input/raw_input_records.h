// Decoding of raw-input records (the bytes GetRawInputData copies) into mouse, keyboard and HID
// events, and their dispatch to the mouse, keyboard and controller rules.
// Portable: the record layouts below mirror the platform's RAWINPUTHEADER, RAWMOUSE and
// RAWKEYBOARD field for field, so the same bytes decode on any host.
#pragma once

#include "input/mouse_keyboard_input.h"

#include <cstddef>
#include <cstdint>

// RAWINPUTHEADER: the handle and wParam are pointer-sized, so the header is 24 bytes in a 64-bit
// process (16 in a 32-bit one) and the device data follows it directly.
struct RawInputHeaderRecord {
    uint32_t dwType;
    uint32_t dwSize;
    uintptr_t hDevice;
    uintptr_t wParam;
};

// RAWMOUSE: the button flags and data share a 4-byte-aligned union with ulButtons.
struct RawMouseRecord {
    uint16_t usFlags;
    uint16_t alignment;
    uint16_t usButtonFlags;
    uint16_t usButtonData;
    uint32_t ulRawButtons;
    int32_t lLastX;
    int32_t lLastY;
    uint32_t ulExtraInformation;
};

// RAWKEYBOARD.
struct RawKeyboardRecord {
    uint16_t MakeCode;
    uint16_t Flags;
    uint16_t Reserved;
    uint16_t VKey;
    uint32_t Message;
    uint32_t ExtraInformation;
};

static_assert(sizeof(RawInputHeaderRecord) == 8 + 2 * sizeof(void*));
static_assert(offsetof(RawMouseRecord, usButtonFlags) == 4 && offsetof(RawMouseRecord, lLastX) == 12);
static_assert(sizeof(RawMouseRecord) == 24);
static_assert(offsetof(RawKeyboardRecord, VKey) == 6 && offsetof(RawKeyboardRecord, Message) == 8);
static_assert(sizeof(RawKeyboardRecord) == 16);

// Where the device data starts in a record.
constexpr size_t RawInputDataOffset = sizeof(RawInputHeaderRecord);

enum class RawInputKind : uint8_t {
    Malformed,  // too short for its header or for the data its type announces: dropped
    Mouse,      // RIM_TYPEMOUSE
    Keyboard,   // RIM_TYPEKEYBOARD
    Hid,        // RIM_TYPEHID: a game pad or joystick reported; its data is not read
    Other,      // any other type: ignored
};

struct RawInputEvent {
    RawInputKind kind = RawInputKind::Malformed;
    RawMouseRecord mouse{};
    RawKeyboardRecord keyboard{};
};

// Reads a record of size bytes. Never reads past size.
RawInputEvent DecodeRawInput(const void* bytes, size_t size);

// True when the event is a mouse record with an absolute position: only then does ApplyRawInput
// need the screen sizes, which the platform layer reads for it.
bool NeedsAbsoluteMouseSpan(const RawInputEvent& event);

// Mouse: buttons, then motion (absolute positions converted with span) and wheel. Keyboard: the
// key bindings. HID: polls all four controllers, whichever device sent the message. Malformed and
// other records change nothing.
void ApplyRawInput(const RawInputEvent& event, const AbsoluteMouseSpan& span);

// Where the platform hands every record it read: ApplyRawInput, unless the run is recorded (the
// record is kept, then applied) or replayed (live records are ignored; the recorded ones are
// applied in their place).
using RawInputConsumer = void (*)(const RawInputEvent& event, const AbsoluteMouseSpan& span);
extern RawInputConsumer ConsumeRawInput;
