// The rules that turn mouse and keyboard events into control states and mouse-axis values.
// Portable: the events arrive already decoded (see raw_input_records.h).
#pragma once

#include <cstdint>

// Presses the mouse buttons whose down flag is set and releases, of the others, those whose up
// flag is set; a button reported both down and up in one message is pressed.
void ApplyMouseButtons(uint16_t buttonFlags);

// Feeds lLastX and lLastY to the mouse axes and, when buttonFlags carries the wheel flag, the
// wheel data read as a signed 16-bit value.
void ApplyMouseMotion(uint16_t buttonFlags, uint16_t buttonData, int32_t lastX, int32_t lastY);

// The left/right-specific key code of a raw keyboard record whose VKey names a modifier without
// its side (VK_SHIFT, VK_CONTROL, VK_MENU), worked out from the scan code and the E0 flag; 0 for
// every other key, and for a Shift record whose scan code names neither side.
uint16_t SideSpecificKey(uint16_t virtualKey, uint16_t makeCode, uint16_t keyFlags);

// Updates every key binding that answers to virtualKey or, when not 0, to sideSpecificKey:
// WM_KEYDOWN presses it, WM_KEYUP and WM_SYSKEYUP release it, other messages change nothing.
void ApplyKeyboardKey(uint16_t virtualKey, uint32_t keyMessage, uint16_t sideSpecificKey = 0);

// End of frame: every mouse axis keeps its total and reports no change until the next message.
void ResetMouseAxes();
