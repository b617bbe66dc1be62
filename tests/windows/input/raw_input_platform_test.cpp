// Raw input against the real platform: records built with <windows.h>'s RAWINPUT types go through
// the portable decoder, the registration reaches the system, and XInput answers for absent pads.
#include "app/main_window_win32.h"
#include "base/error_report.h"
#include "base/error_report_win32.h"
#include "base/pointer_capture_win32.h"
#include "input/raw_input_records.h"
#include "input/raw_input_win32.h"
#include "native/input/input_fixture.h"

#include <windows.h>

#include <xinput.h>

#include <cstring>
#include <vector>

// The portable records are the platform's, field for field.
static_assert(sizeof(RawInputHeaderRecord) == sizeof(RAWINPUTHEADER));
// Equal sizes would still pass with two fields of the same width swapped, and dwType and dwSize
// are both DWORDs, so each field is pinned by its offset as well.
static_assert(offsetof(RawInputHeaderRecord, dwType) == offsetof(RAWINPUTHEADER, dwType));
static_assert(offsetof(RawInputHeaderRecord, dwSize) == offsetof(RAWINPUTHEADER, dwSize));
// The header holds a handle and a WPARAM, so the device data starts at 24 in a 64-bit build and at
// 16 in a 32-bit one; the constant has to follow the build.
static_assert(RawInputDataOffset == offsetof(RAWINPUT, data));
static_assert(sizeof(RawMouseRecord) == sizeof(RAWMOUSE));
static_assert(offsetof(RawMouseRecord, usButtonFlags) == offsetof(RAWMOUSE, usButtonFlags));
static_assert(offsetof(RawMouseRecord, usButtonData) == offsetof(RAWMOUSE, usButtonData));
static_assert(offsetof(RawMouseRecord, lLastX) == offsetof(RAWMOUSE, lLastX));
static_assert(offsetof(RawMouseRecord, lLastY) == offsetof(RAWMOUSE, lLastY));
static_assert(sizeof(RawKeyboardRecord) == sizeof(RAWKEYBOARD));
static_assert(offsetof(RawKeyboardRecord, MakeCode) == offsetof(RAWKEYBOARD, MakeCode));
static_assert(offsetof(RawKeyboardRecord, Flags) == offsetof(RAWKEYBOARD, Flags));
static_assert(offsetof(RawKeyboardRecord, VKey) == offsetof(RAWKEYBOARD, VKey));
static_assert(offsetof(RawKeyboardRecord, Message) == offsetof(RAWKEYBOARD, Message));

namespace {

// The bytes GetRawInputData copies for one record: the header and the device's own data.
template <typename Device>
std::vector<unsigned char> RecordBytes(const RAWINPUT& input)
{
    // RAWINPUT's union is as large as its largest member, so a keyboard record is shorter than
    // sizeof(RAWINPUT): 24 + 16 = 40 bytes against 48 in a 64-bit build. Device must be the union
    // member that matches the record's dwType.
    const size_t size = sizeof(RAWINPUTHEADER) + sizeof(Device);
    std::vector<unsigned char> bytes(size);
    std::memcpy(bytes.data(), &input, size);
    return bytes;
}

// With the screen sizes the program reads from the platform, as HandleRawInput does.
void Feed(const std::vector<unsigned char>& bytes)
{
    // Real raw input can only be fetched through a handle that arrives with WM_INPUT, so the tests
    // enter one step later, with the bytes already in hand.
    ApplyRawInput(DecodeRawInput(bytes.data(), bytes.size()), ReadAbsoluteMouseSpan());
}

RAWINPUT MouseInput(USHORT buttonFlags, USHORT buttonData, LONG lastX, LONG lastY,
                    USHORT mouseFlags = MOUSE_MOVE_RELATIVE)
{
    RAWINPUT input{};
    input.header.dwType = RIM_TYPEMOUSE;
    // Must agree with the length RecordBytes<RAWMOUSE> copies, or the record contradicts its own
    // buffer.
    input.header.dwSize = sizeof(RAWINPUTHEADER) + sizeof(RAWMOUSE);
    input.header.hDevice = reinterpret_cast<HANDLE>(0x1234);
    input.data.mouse.usFlags = mouseFlags;
    input.data.mouse.usButtonFlags = buttonFlags;
    input.data.mouse.usButtonData = buttonData;
    // This field and ulExtraInformation hold conspicuous non-zero values, so a decoder reading at
    // a wrong offset would give wildly wrong buttons or movement instead of a harmless zero.
    input.data.mouse.ulRawButtons = 0xDEADBEEF;
    input.data.mouse.lLastX = lastX;
    input.data.mouse.lLastY = lastY;
    input.data.mouse.ulExtraInformation = 0xCAFEF00D;
    return input;
}

// Nothing is derived here: the caller has to pass a message and flags that agree, such as WM_KEYUP
// with RI_KEY_BREAK.
RAWINPUT KeyboardInput(USHORT virtualKey, UINT message, USHORT makeCode, USHORT flags)
{
    RAWINPUT input{};
    input.header.dwType = RIM_TYPEKEYBOARD;
    input.header.dwSize = sizeof(RAWINPUTHEADER) + sizeof(RAWKEYBOARD);
    input.data.keyboard.MakeCode = makeCode;
    input.data.keyboard.Flags = flags;
    input.data.keyboard.VKey = virtualKey;
    input.data.keyboard.Message = message;
    input.data.keyboard.ExtraInformation = 0xCAFEF00D;
    return input;
}

using RawInputPlatformTest = InputTest;

TEST_F(RawInputPlatformTest, PlatformMouseRecordsDecodeAndApply)
{
    Feed(RecordBytes<RAWMOUSE>(MouseInput(RI_MOUSE_LEFT_BUTTON_DOWN, 0, 5, -4)));
    // One record carries both a button and the wheel, and both must take effect. The wheel
    // distance is a signed 16-bit value in an unsigned field: 0xFF88 is 65416, and 65416 - 65536 =
    // -120, one notch towards the user.
    Feed(RecordBytes<RAWMOUSE>(MouseInput(RI_MOUSE_RIGHT_BUTTON_DOWN | RI_MOUSE_WHEEL, 0xFF88, 3, 2)));
    // The second record says nothing of the left button, so it stays pressed from the first.
    EXPECT_EQ(MouseKeyboardControls[LeftMouseButtonSlot].state, ControlState::Pressed);
    EXPECT_EQ(MouseKeyboardControls[RightMouseButtonSlot].state, ControlState::Pressed);
    // The change is the latest record's alone, while the total adds up: 5 + 3 = 8 across and -4 +
    // 2 = -2 down.
    EXPECT_EQ(MouseAxes.mouseX.change, 3.0f);
    EXPECT_EQ(MouseAxes.mouseX.total, 8.0f);
    EXPECT_EQ(MouseAxes.mouseY.total, -2.0f);
    EXPECT_EQ(MouseAxes.mouseWheel.change, -120.0f);

    // A release and a press of different buttons in the same record are handled independently.
    Feed(RecordBytes<RAWMOUSE>(MouseInput(RI_MOUSE_LEFT_BUTTON_UP | RI_MOUSE_MIDDLE_BUTTON_DOWN, 0, 0, 0)));
    EXPECT_EQ(MouseKeyboardControls[LeftMouseButtonSlot].state, ControlState::Released);
    EXPECT_EQ(MouseKeyboardControls[MiddleMouseButtonSlot].state, ControlState::Pressed);
}

// The SDK's flag values reach the rule, and the sizes come from the system's metrics: half the
// range is half the screen (or of the virtual desktop), truncated to whole pixels.
TEST_F(RawInputPlatformTest, AbsoluteRecordsMoveByThePlatformsScreenSizes)
{
    const AbsoluteMouseSpan span = ReadAbsoluteMouseSpan();
    EXPECT_EQ(span.screenWidth, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(span.desktopHeight, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    // With a zero size every expected movement below would be zero and the comparisons would prove
    // nothing.
    ASSERT_GT(span.screenWidth, 0);
    ASSERT_GT(span.desktopWidth, 0);

    // Gives the next record a position to be measured from; at the origin it causes no movement
    // itself.
    Feed(RecordBytes<RAWMOUSE>(MouseInput(0, 0, 0, 0, MOUSE_MOVE_ABSOLUTE)));
    EXPECT_EQ(MouseAxes.mouseX.total, 0.0f);
    Feed(RecordBytes<RAWMOUSE>(MouseInput(0, 0, 32768, 65535, MOUSE_MOVE_ABSOLUTE)));
    // On a screen 1920 wide, 32768 / 65535.0 * 1920 is about 960.01, which truncates to 960. The
    // full range of 65535 gives the exact screen height.
    EXPECT_EQ(MouseAxes.mouseX.change, static_cast<float>(static_cast<int>(32768 / 65535.0 * span.screenWidth)));
    EXPECT_EQ(MouseAxes.mouseY.change, static_cast<float>(span.screenHeight));

    ResetInputTables();
    const USHORT desktop = MOUSE_MOVE_ABSOLUTE | MOUSE_VIRTUAL_DESKTOP;
    // Puts the pointer at the right edge of the virtual desktop so that the next record, at the
    // left edge, moves it back by the whole width: -3840 with two 1920-wide screens side by side.
    Feed(RecordBytes<RAWMOUSE>(MouseInput(0, 0, 65535, 0, desktop)));
    Feed(RecordBytes<RAWMOUSE>(MouseInput(0, 0, 0, 0, desktop)));
    EXPECT_EQ(MouseAxes.mouseX.change, static_cast<float>(-span.desktopWidth));
}

TEST_F(RawInputPlatformTest, PlatformKeyboardRecordsDecodeAndApply)
{
    // Left Shift as raw input names it: VK_SHIFT with the left scan code.
    Feed(RecordBytes<RAWKEYBOARD>(KeyboardInput(VK_SHIFT, WM_KEYDOWN, 0x2A, RI_KEY_MAKE)));
    Feed(RecordBytes<RAWKEYBOARD>(KeyboardInput('W', WM_KEYDOWN, 0x11, RI_KEY_MAKE)));
    EXPECT_EQ(MouseKeyboardControls[SprintSlot].state, ControlState::Pressed);
    EXPECT_EQ(MouseKeyboardControls[ForwardSlot].state, ControlState::Pressed);

    // Windows sends the WM_SYSKEY messages while Alt is held; a key let go then must still count
    // as released.
    Feed(RecordBytes<RAWKEYBOARD>(KeyboardInput('W', WM_SYSKEYUP, 0x11, RI_KEY_BREAK)));
    // Both Shift keys arrive as VK_SHIFT and differ only in scan code, 0x2A left and 0x36 right,
    // so this release must not end the sprint held by the left one.
    Feed(RecordBytes<RAWKEYBOARD>(KeyboardInput(VK_SHIFT, WM_KEYUP, 0x36, RI_KEY_BREAK)));  // right Shift
    EXPECT_EQ(MouseKeyboardControls[ForwardSlot].state, ControlState::Released);
    EXPECT_EQ(MouseKeyboardControls[SprintSlot].state, ControlState::Pressed);

    // The setting alone changes nothing in the control table; BindKeyControls carries it to the
    // slot.
    Settings.kSprint = VK_RCONTROL;
    BindKeyControls();
    // Both Control keys share VK_CONTROL and scan code 0x1D; the E0 flag is what marks the right
    // one.
    Feed(RecordBytes<RAWKEYBOARD>(KeyboardInput(VK_CONTROL, WM_KEYUP, 0x1D, RI_KEY_E0 | RI_KEY_BREAK)));
    EXPECT_EQ(MouseKeyboardControls[SprintSlot].state, ControlState::Released);
}

TEST_F(RawInputPlatformTest, TruncatedPlatformRecordIsDropped)
{
    std::vector<unsigned char> bytes = RecordBytes<RAWKEYBOARD>(KeyboardInput('W', WM_KEYDOWN, 0x11, 0));
    // Only the last byte of ExtraInformation is lost. The key, message and flags are all intact,
    // yet the record must be refused because the buffer is shorter than a whole keyboard record.
    bytes.pop_back();
    Feed(bytes);
    EXPECT_EQ(MouseKeyboardControls[ForwardSlot].state, ControlState::Idle);
}

TEST_F(RawInputPlatformTest, HidRecordPollsXInputWhichFindsNoController)
{
    ReadPadState = savedReader;  // the real XInputGetState
    // Pad 1 starts out connected with a button held, so the zeros expected below can only come
    // from the poll overwriting it. The test needs a machine with no controller attached.
    Controllers[1].padState.wButtons = XINPUT_GAMEPAD_A;
    Controllers[1].connected = 1;
    RAWINPUT input{};
    input.header.dwType = RIM_TYPEHID;
    input.header.dwSize = sizeof(RAWINPUTHEADER) + sizeof(RAWHID);
    // One report of one byte fits the single data byte that RAWHID declares, so the record is
    // complete without extra storage.
    input.data.hid.dwSizeHid = 1;
    input.data.hid.dwCount = 1;
    Feed(RecordBytes<RAWHID>(input));
    for (const ControllerBlock& block : Controllers) {
        EXPECT_EQ(block.connected, 0);
        EXPECT_EQ(block.padState.wButtons, 0);
    }
    // The reader loads XInput itself on its first read (the program does not import it), so the
    // answer above came from XInput and not from a library that failed to load.
    EXPECT_NE(nullptr, GetModuleHandleW(L"xinput9_1_0.dll"));
}

TEST_F(RawInputPlatformTest, UnreadableInputHandleIsIgnored)
{
    MSG message{};
    message.message = WM_INPUT;
    message.lParam = 0x4321;  // no such raw-input handle
    // The system cannot supply data for this handle, so the handler has to return without touching
    // the axes.
    EXPECT_EQ(HandleRawInput(message), 0);
    EXPECT_EQ(MouseAxes.mouseX.total, 0.0f);
}

class RegistrationTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        ReadPadState = savedReader;
        // Unbound, as before the start-up stage.
        for (int slot = FirstKeySlot; slot < MouseKeyboardControlCount; ++slot) {
            // Cleared so that the names and codes checked after registration must have been put
            // there by RegisterHidObjects.
            MouseKeyboardControls[slot].code = 0;
            MouseKeyboardControls[slot].name.clear();
        }
        // STATIC is a system class, so no window class has to be registered, and without
        // WS_VISIBLE the window never appears.
        window = CreateWindowExW(0, L"STATIC", L"raw input target", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        savedWindow = MainWindow;
    }
    void TearDown() override
    {
        // MainWindow is restored before the window is destroyed, so the global never names a dead
        // window.
        MainWindow = savedWindow;
        DestroyWindow(window);
        InputTest::TearDown();
    }

    HWND window = nullptr;
    HWND savedWindow = nullptr;
};

TEST_F(RegistrationTest, RegistersFourDevicesWithNoLegacyOnTheMouseOnlyAndBindsTheKeys)
{
    MainWindow = window;
    // Carries a bit above the low 16; the slot's code is expected to be 0x20, the space bar,
    // without it.
    Settings.kJump = 0x10020;
    EXPECT_EQ(RegisterHidObjects(), 0);
    EXPECT_EQ(LastResult, 0);

    UINT count = 0;
    // With a null buffer the call returns 0 and stores the number of devices in count; the second
    // call fills the array and returns how many it wrote.
    ASSERT_EQ(GetRegisteredRawInputDevices(nullptr, &count, sizeof(RAWINPUTDEVICE)), 0u);
    std::vector<RAWINPUTDEVICE> devices(count);
    ASSERT_EQ(GetRegisteredRawInputDevices(devices.data(), &count, sizeof(RAWINPUTDEVICE)), 4u);
    struct Expected {
        USHORT usage;
        DWORD flags;
    };
    // Usages on the generic desktop page: mouse, keyboard, game pad and joystick. The search below
    // does not depend on the order in which the system lists them.
    const Expected expected[] = {{0x02, RIDEV_NOLEGACY}, {0x06, 0}, {0x05, 0}, {0x04, 0}};
    for (const Expected& entry : expected) {
        SCOPED_TRACE(entry.usage);
        bool found = false;
        for (const RAWINPUTDEVICE& device : devices) {
            if (device.usUsagePage != 0x01 || device.usUsage != entry.usage) continue;
            found = true;
            EXPECT_EQ(device.dwFlags, entry.flags);
            EXPECT_EQ(device.hwndTarget, window);
        }
        EXPECT_TRUE(found);
    }

    EXPECT_EQ(MouseKeyboardControls[ForwardSlot].name, "W");
    EXPECT_EQ(MouseKeyboardControls[ForwardSlot].code, 0x57);
    EXPECT_EQ(MouseKeyboardControls[JumpSlot].code, 0x20);
    for (int index = 0; index < ControllerCount; ++index) {
        EXPECT_EQ(Controllers[index].userIndex, index);
        EXPECT_EQ(Controllers[index].connected, 0);  // no controller here
    }
}

// The raw-input devices registered at the moment a box came up.
std::vector<RAWINPUTDEVICE> DevicesAtBox;

// Takes the place of the message box and answers OK at once, recording the registrations as they
// stand at that moment. If the list cannot be read it is left empty, which the test treats as a
// failure.
int NoteDevicesAtBox(HWND, const wchar_t*, const wchar_t*, UINT)
{
    UINT count = 0;
    GetRegisteredRawInputDevices(nullptr, &count, sizeof(RAWINPUTDEVICE));
    DevicesAtBox.assign(count, RAWINPUTDEVICE{});
    if (count > 0 && GetRegisteredRawInputDevices(DevicesAtBox.data(), &count, sizeof(RAWINPUTDEVICE)) != count)
        DevicesAtBox.clear();
    return IDOK;
}

TEST_F(RegistrationTest, ABoxAfterTheRegistrationFindsTheMouseGivenBackToTheSystem)
{
    MainWindow = window;
    // Both hooks are globals that outlive the test, so they are saved before registration and put
    // back ahead of the assertions, where an early return could skip it.
    const ReturnMouseFunction savedReturn = ReturnMouseToSystem;
    const MessageBoxFunction savedBox = ShowMessageBox;
    ASSERT_EQ(RegisterHidObjects(), 0);
    ShowMessageBox = NoteDevicesAtBox;
    DevicesAtBox.clear();
    // A start-up stage after the input stage fails (shaders, fonts, scene), or a device is lost.
    FatalMessageBox(L"Shaders initialization failed! Program will now terminate.");
    ShowMessageBox = savedBox;
    ReturnMouseToSystem = savedReturn;

    // No mouse registration is left to take its legacy messages, which the box's buttons need;
    // the other devices may stay.
    ASSERT_FALSE(DevicesAtBox.empty());
    bool keyboard = false;
    for (const RAWINPUTDEVICE& device : DevicesAtBox) {
        EXPECT_FALSE(device.usUsagePage == 0x01 && device.usUsage == 0x02) << "the mouse is still registered";
        keyboard = keyboard || (device.usUsagePage == 0x01 && device.usUsage == 0x06);
    }
    // Finding the keyboard shows that the list was really read and that the mouse was taken out by
    // itself.
    EXPECT_TRUE(keyboard);
}

}  // namespace
