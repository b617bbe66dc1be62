// Mouse button, mouse motion and key binding rules over the control tables. Portable.
#include "input/mouse_keyboard_input.h"

#include "input/control_states.h"
#include "input/controls.h"

#include <initializer_list>

namespace {

constexpr uint16_t MouseWheelFlag = 0x0400;  // RI_MOUSE_WHEEL

constexpr uint32_t KeyDownMessage = 0x0100;     // WM_KEYDOWN
constexpr uint32_t KeyUpMessage = 0x0101;       // WM_KEYUP
// A key let go while Alt is down reports this instead of WM_KEYUP; ignoring it would leave the
// binding down until the key is pressed and released again. (WM_SYSKEYDOWN, 0x0104, still
// changes nothing.)
constexpr uint32_t SystemKeyUpMessage = 0x0105;  // WM_SYSKEYUP

// Raw keyboard records name the modifiers without their side; the side is in the scan code
// (Shift) or in the E0 prefix flag (Ctrl, Alt).
constexpr uint16_t ShiftKey = 0x10;         // VK_SHIFT
constexpr uint16_t ControlKey = 0x11;       // VK_CONTROL
constexpr uint16_t AltKey = 0x12;           // VK_MENU
constexpr uint16_t LeftShiftKey = 0xA0;     // VK_LSHIFT
constexpr uint16_t RightShiftKey = 0xA1;    // VK_RSHIFT
constexpr uint16_t LeftControlKey = 0xA2;   // VK_LCONTROL
constexpr uint16_t RightControlKey = 0xA3;  // VK_RCONTROL
constexpr uint16_t LeftAltKey = 0xA4;       // VK_LMENU
constexpr uint16_t RightAltKey = 0xA5;      // VK_RMENU
constexpr uint16_t LeftShiftScanCode = 0x2A;
constexpr uint16_t RightShiftScanCode = 0x36;
constexpr uint16_t ExtendedKeyFlag = 0x0002;  // RI_KEY_E0

}  // namespace

void ApplyMouseButtons(uint16_t buttonFlags)
{
    for (int slot = 0; slot < FirstKeySlot; ++slot) {
        InputControl& record = MouseKeyboardControls[slot];
        if (buttonFlags & record.downFlag)
            PressControl(record);
        else if (buttonFlags & record.code)
            ReleaseControl(record);
    }
}

void ApplyMouseMotion(uint16_t buttonFlags, uint16_t buttonData, int32_t lastX, int32_t lastY)
{
    // Like the wheel, the motion axes take only the messages that carry some: a button or wheel
    // message (and the empty motion records some drivers send) reports 0, 0, and feeding that in
    // would erase the motion that arrived earlier in the same frame, so the camera would lose it.
    if (lastX != 0 || lastY != 0) {
        UpdateAxis(MouseAxes.mouseX, static_cast<float>(lastX));
        UpdateAxis(MouseAxes.mouseY, static_cast<float>(lastY));
    }
    if (buttonFlags & MouseWheelFlag)
        UpdateAxis(MouseAxes.mouseWheel, static_cast<float>(static_cast<int16_t>(buttonData)));
}

uint16_t SideSpecificKey(uint16_t virtualKey, uint16_t makeCode, uint16_t keyFlags)
{
    const bool extended = (keyFlags & ExtendedKeyFlag) != 0;
    switch (virtualKey) {
    case ShiftKey:
        if (makeCode == LeftShiftScanCode) return LeftShiftKey;
        if (makeCode == RightShiftScanCode) return RightShiftKey;
        return 0;
    case ControlKey:
        return extended ? RightControlKey : LeftControlKey;
    case AltKey:
        return extended ? RightAltKey : LeftAltKey;
    default:
        return 0;
    }
}

void ApplyKeyboardKey(uint16_t virtualKey, uint32_t keyMessage, uint16_t sideSpecificKey)
{
    for (int slot = FirstKeySlot; slot < MouseKeyboardControlCount; ++slot) {
        InputControl& record = MouseKeyboardControls[slot];
        const bool matches =
            record.code == virtualKey || (sideSpecificKey != 0 && record.code == sideSpecificKey);
        if (!matches) continue;
        if (keyMessage == KeyDownMessage)
            PressControl(record);
        else if (keyMessage == KeyUpMessage || keyMessage == SystemKeyUpMessage)
            ReleaseControl(record);
    }
}

void ResetMouseAxes()
{
    for (AxisAccumulator* axis : {&MouseAxes.mouseX, &MouseAxes.mouseY, &MouseAxes.mouseWheel}) {
        axis->previous = axis->total;
        axis->change = 0;
    }
}
