// The rules that turn mouse and keyboard events into control states and mouse-axis values.
// Portable: the events arrive already decoded (see raw_input_records.h).
#pragma once

#include <cstdint>

// Presses the mouse buttons whose down flag is set and releases, of the others, those whose up
// flag is set; a button reported both down and up in one message is pressed.
void ApplyMouseButtons(uint16_t buttonFlags);

// The sizes in pixels over which a mouse that reports absolute positions spreads its 0..65535
// coordinates: the primary screen, or the whole virtual desktop when the record says so. The
// platform layer reads them; a size of 0 or less turns absolute motion into none.
struct AbsoluteMouseSpan {
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t desktopWidth = 0;
    int32_t desktopHeight = 0;
};

// True for the usFlags of a record that carries an absolute position (MOUSE_MOVE_ABSOLUTE).
bool IsAbsoluteMouseRecord(uint16_t mouseFlags);

// Feeds the record's motion to the mouse axes and, when buttonFlags carries the wheel flag, the
// wheel data read as a signed 16-bit value. A relative record's lLastX and lLastY are the motion.
// An absolute record's motion is the change in pixels since the previous absolute record; the
// first absolute record after start-up, after a relative record, after a switch between screen
// and virtual desktop, or after ForgetAbsoluteMousePosition moves nothing.
void ApplyMouseMotion(uint16_t mouseFlags, uint16_t buttonFlags, uint16_t buttonData, int32_t lastX, int32_t lastY,
                      const AbsoluteMouseSpan& span);

// The window lost or regained the focus: the pointer may have gone anywhere meanwhile, so the next
// absolute record starts afresh instead of turning the camera by the whole distance.
void ForgetAbsoluteMousePosition();

// The left/right-specific key code of a raw keyboard record whose VKey names a modifier without
// its side (VK_SHIFT, VK_CONTROL, VK_MENU), worked out from the scan code and the E0 flag; 0 for
// every other key, and for a Shift record whose scan code names neither side.
uint16_t SideSpecificKey(uint16_t virtualKey, uint16_t makeCode, uint16_t keyFlags);

// Updates every key binding that answers to virtualKey or, when not 0, to sideSpecificKey:
// WM_KEYDOWN presses it, WM_KEYUP and WM_SYSKEYUP release it, other messages change nothing.
void ApplyKeyboardKey(uint16_t virtualKey, uint32_t keyMessage, uint16_t sideSpecificKey = 0);

// End of frame: every mouse axis keeps its total and reports no change until the next message.
void ResetMouseAxes();
