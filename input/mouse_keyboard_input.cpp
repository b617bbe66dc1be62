// Mouse button, mouse motion and key binding rules over the control tables. Portable.
#include "input/mouse_keyboard_input.h"

#include "input/control_states.h"
#include "input/controls.h"

#include <initializer_list>

namespace {

constexpr uint16_t MouseWheelFlag = 0x0400;  // RI_MOUSE_WHEEL

// Tablets, remote-desktop sessions and virtual machines with pointer integration report where the
// pointer is, 0..65535 across the primary screen or, with the second flag, the virtual desktop.
constexpr uint16_t MoveAbsoluteFlag = 0x0001;    // MOUSE_MOVE_ABSOLUTE
constexpr uint16_t VirtualDesktopFlag = 0x0002;  // MOUSE_VIRTUAL_DESKTOP
constexpr double AbsoluteCoordinateRange = 65535.0;

constexpr uint32_t KeyDownMessage = 0x0100;  // WM_KEYDOWN
constexpr uint32_t KeyUpMessage = 0x0101;    // WM_KEYUP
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

// Where the last absolute record put the pointer, in pixels of the span it was given in.
struct AbsolutePosition {
    bool known = false;
    bool virtualDesktop = false;
    int64_t x = 0;
    int64_t y = 0;
};
AbsolutePosition LastAbsolutePosition;

// The platform's documented conversion: the coordinate's share of 65535, times the size in pixels,
// truncated. Done in 64 bits so that no record, however odd, overflows.
int64_t AbsoluteToPixels(int32_t coordinate, int32_t size)
{
    if (size <= 0) return 0;
    return static_cast<int64_t>(coordinate / AbsoluteCoordinateRange * size);
}

// Feeds one motion to the axes. Like the wheel, the motion axes take only the records that carry
// some: a button or wheel message (and the empty motion records some drivers send) reports 0, 0,
// and feeding that in would erase the motion that arrived earlier in the same frame.
void FeedMotion(float dx, float dy)
{
    if (dx == 0 && dy == 0) return;
    UpdateAxis(MouseAxes.mouseX, dx);
    UpdateAxis(MouseAxes.mouseY, dy);
}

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

bool IsAbsoluteMouseRecord(uint16_t mouseFlags)
{
    return (mouseFlags & MoveAbsoluteFlag) != 0;
}

void ApplyMouseMotion(uint16_t mouseFlags, uint16_t buttonFlags, uint16_t buttonData, int32_t lastX, int32_t lastY,
                      const AbsoluteMouseSpan& span)
{
    if (!IsAbsoluteMouseRecord(mouseFlags)) {
        LastAbsolutePosition.known = false;
        FeedMotion(static_cast<float>(lastX), static_cast<float>(lastY));
    } else {
        const bool virtualDesktop = (mouseFlags & VirtualDesktopFlag) != 0;
        const AbsolutePosition now{
            true, virtualDesktop,
            AbsoluteToPixels(lastX, virtualDesktop ? span.desktopWidth : span.screenWidth),
            AbsoluteToPixels(lastY, virtualDesktop ? span.desktopHeight : span.screenHeight)};
        // Positions on the screen and on the whole desktop are not comparable: a switch starts afresh.
        const AbsolutePosition before = LastAbsolutePosition;
        LastAbsolutePosition = now;
        if (before.known && before.virtualDesktop == virtualDesktop)
            FeedMotion(static_cast<float>(now.x - before.x), static_cast<float>(now.y - before.y));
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

void ForgetAbsoluteMousePosition()
{
    LastAbsolutePosition = AbsolutePosition{};
}

void ResetMouseAxes()
{
    for (AxisAccumulator* axis : {&MouseAxes.mouseX, &MouseAxes.mouseY, &MouseAxes.mouseWheel}) {
        axis->previous = axis->total;
        axis->change = 0;
    }
}
