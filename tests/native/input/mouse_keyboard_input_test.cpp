// Mouse buttons, mouse axes and key bindings, fed as raw-input records.
#include "input/mouse_keyboard_input.h"
#include "input_fixture.h"
#include "raw_record_bytes.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr uint16_t LeftDown = 0x0001, LeftUp = 0x0002, RightDown = 0x0004, RightUp = 0x0008;
constexpr uint16_t MiddleDown = 0x0010, MiddleUp = 0x0020, Wheel = 0x0400;
constexpr uint32_t KeyDown = 0x0100, KeyUp = 0x0101, SysKeyDown = 0x0104, SysKeyUp = 0x0105;
constexpr uint16_t KeyW = 0x57, KeyS = 0x53;

using raw_bytes::Feed;
using raw_bytes::Keyboard;
using raw_bytes::Mouse;

ControlState StateOf(int slot) { return MouseKeyboardControls[slot].state; }

// One frame: the messages, then what the main loop does after presenting.
void EndFrame()
{
    ResetMouseAxes();
    AdvanceMouseKeyboardStates();
}

using MouseInputTest = InputTest;

TEST_F(MouseInputTest, TwoMessagesInOneFrameLeaveTheLastChangeAndTheSumInTotal)
{
    Feed(Mouse(0, 0, 5, -1));
    Feed(Mouse(0, 0, 3, 2));
    EXPECT_EQ(MouseAxes.mouseX.change, 3.0f);
    EXPECT_EQ(MouseAxes.mouseX.total, 8.0f);
    EXPECT_EQ(MouseAxes.mouseX.previous, 5.0f);
    EXPECT_EQ(MouseAxes.mouseY.change, 2.0f);
    EXPECT_EQ(MouseAxes.mouseY.total, 1.0f);

    EndFrame();
    EXPECT_EQ(MouseAxes.mouseX.change, 0.0f);
    EXPECT_EQ(MouseAxes.mouseX.total, 8.0f);
    EXPECT_EQ(MouseAxes.mouseX.previous, 8.0f);
}

// A message without motion (a button, the wheel, or an empty motion record as Wine sends after
// every real one) must not erase the motion that came earlier in the frame.
TEST_F(MouseInputTest, MessagesWithoutMotionKeepTheFramesMotion)
{
    Feed(Mouse(0, 0, -30, 4));
    Feed(Mouse(0, 0, 0, 0));
    Feed(Mouse(LeftDown, 0, 0, 0));
    Feed(Mouse(Wheel, 0x0078, 0, 0));
    EXPECT_EQ(MouseAxes.mouseX.change, -30.0f);
    EXPECT_EQ(MouseAxes.mouseY.change, 4.0f);
    EXPECT_EQ(MouseAxes.mouseX.total, -30.0f);
    EXPECT_EQ(MouseAxes.mouseWheel.change, 120.0f);
    EXPECT_EQ(StateOf(LeftMouseButtonSlot), ControlState::Pressed);

    // Motion on one axis only still feeds both, as the record reports them together.
    Feed(Mouse(0, 0, 0, 7));
    EXPECT_EQ(MouseAxes.mouseX.change, 0.0f);
    EXPECT_EQ(MouseAxes.mouseY.change, 7.0f);
}

// Absolute records (tablets, remote desktops, virtual machines) carry a position 0..65535 over
// the primary screen or the virtual desktop; the motion is the change in pixels since the previous
// absolute record. TestSpan: a 1920 x 1080 screen in a 3840 x 1080 desktop.
TEST_F(MouseInputTest, AbsoluteRecordsMoveByTheirChangeInPixels)
{
    constexpr uint16_t Relative = 0x00, Absolute = 0x01, VirtualDesktop = 0x02;
    constexpr int Forget = -1;  // in place of flags: the window lost or regained the focus
    struct Record {
        int flags;
        int32_t x, y;
    };
    struct Case {
        const char* name;
        std::vector<Record> records;
        float totalX, totalY;  // the motion fed in all
        float lastX, lastY;    // the change the axes end with
        AbsoluteMouseSpan span = raw_bytes::TestSpan;
    };
    const Case cases[] = {
        {"the first absolute record after start-up moves nothing", {{Absolute, 32768, 32768}}, 0, 0, 0, 0},
        // 32768 of 65535 is 960.01 of 1920 pixels and 540.01 of 1080: truncated, 960 and 540.
        {"a sequence moves by each change", {{Absolute, 0, 0}, {Absolute, 32768, 32768}, {Absolute, 65535, 65535}}, 1920, 1080, 960, 540},
        {"back and forth", {{Absolute, 32768, 0}, {Absolute, 0, 6554}, {Absolute, 32768, 0}}, 0, 0, 960, -108},
        {"the virtual-desktop flag spreads the range over the desktop",
         {{Absolute | VirtualDesktop, 0, 0}, {Absolute | VirtualDesktop, 32768, 65535}},
         1920,
         1080,
         1920,
         1080},
        {"a switch between screen and desktop starts afresh",
         {{Absolute, 0, 0}, {Absolute | VirtualDesktop, 65535, 65535}, {Absolute | VirtualDesktop, 65535, 0}},
         0,
         -1080,
         0,
         -1080},
        {"a relative record counts as now and makes the next absolute one start afresh",
         {{Absolute, 0, 0}, {Relative, 5, -3}, {Absolute, 65535, 65535}, {Absolute, 32768, 65535}},
         5 - 960,
         -3,
         -960,
         0},
        {"an unmoved absolute record keeps the frame's motion",
         {{Absolute, 0, 0}, {Absolute, 6554, 0}, {Absolute, 6554, 0}},
         192,
         0,
         192,
         0},
        {"losing or regaining the focus starts afresh",
         {{Absolute, 0, 0}, {Forget, 0, 0}, {Absolute, 65535, 65535}, {Absolute, 65535, 0}},
         0,
         -1080,
         0,
         -1080},
        {"no screen size from the platform: no motion",
         {{Absolute, 0, 0}, {Absolute, 65535, 65535}},
         0,
         0,
         0,
         0,
         AbsoluteMouseSpan{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetInputTables();
        ForgetAbsoluteMousePosition();
        for (const Record& record : c.records) {
            if (record.flags == Forget)
                ForgetAbsoluteMousePosition();
            else
                Feed(Mouse(0, 0, record.x, record.y, static_cast<uint16_t>(record.flags)), c.span);
        }
        EXPECT_EQ(MouseAxes.mouseX.total, c.totalX);
        EXPECT_EQ(MouseAxes.mouseY.total, c.totalY);
        EXPECT_EQ(MouseAxes.mouseX.change, c.lastX);
        EXPECT_EQ(MouseAxes.mouseY.change, c.lastY);
    }
}

// Buttons and the wheel of an absolute record count as in any other; coordinates far outside
// 0..65535 still give a finite motion.
TEST_F(MouseInputTest, AbsoluteRecordsCarryButtonsWheelAndOddCoordinates)
{
    Feed(Mouse(LeftDown | Wheel, 0xFF88, INT32_MIN, INT32_MIN, 0x01));
    EXPECT_EQ(StateOf(LeftMouseButtonSlot), ControlState::Pressed);
    EXPECT_EQ(MouseAxes.mouseWheel.change, -120.0f);
    EXPECT_EQ(MouseAxes.mouseX.total, 0.0f);
    Feed(Mouse(0, 0, INT32_MAX, INT32_MAX, 0x01));
    EXPECT_TRUE(std::isfinite(MouseAxes.mouseX.change));
    EXPECT_GT(MouseAxes.mouseX.change, 0.0f);
    EXPECT_GT(MouseAxes.mouseY.change, 0.0f);
}

TEST_F(MouseInputTest, WheelDataIsSignedAndOnlyReadWithTheWheelFlag)
{
    Feed(Mouse(Wheel, 0xFF88, 0, 0));
    EXPECT_EQ(MouseAxes.mouseWheel.change, -120.0f);
    EXPECT_EQ(MouseAxes.mouseWheel.total, -120.0f);

    Feed(Mouse(0, 0x0078, 1, 0));  // data without the flag
    EXPECT_EQ(MouseAxes.mouseWheel.change, -120.0f);
    EXPECT_EQ(MouseAxes.mouseWheel.total, -120.0f);

    Feed(Mouse(Wheel, 0x0078, 0, 0));
    EXPECT_EQ(MouseAxes.mouseWheel.change, 120.0f);
    EXPECT_EQ(MouseAxes.mouseWheel.total, 0.0f);
}

TEST_F(MouseInputTest, ButtonFlags)
{
    struct Case {
        uint16_t flags;
        ControlState left, middle, right;
    };
    // From all three Held.
    const Case cases[] = {
        {LeftDown | LeftUp, ControlState::Held, ControlState::Held, ControlState::Held},  // a press
        {LeftUp | MiddleUp | RightUp, ControlState::Released, ControlState::Released, ControlState::Released},
        {MiddleUp | RightDown, ControlState::Held, ControlState::Released, ControlState::Held},
        {Wheel | 0x0040 | 0x0100, ControlState::Held, ControlState::Held, ControlState::Held},  // button 4, 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        for (int slot = 0; slot < FirstKeySlot; ++slot) MouseKeyboardControls[slot].state = ControlState::Held;
        Feed(Mouse(c.flags, 0, 0, 0));
        EXPECT_EQ(StateOf(LeftMouseButtonSlot), c.left);
        EXPECT_EQ(StateOf(MiddleMouseButtonSlot), c.middle);
        EXPECT_EQ(StateOf(RightMouseButtonSlot), c.right);
    }
}

TEST_F(MouseInputTest, DownAndUpInOneMessagePressesFromIdle)
{
    ScriptedClock::now = 1234;
    Feed(Mouse(RightDown | RightUp, 0, 0, 0));
    EXPECT_EQ(StateOf(RightMouseButtonSlot), ControlState::Pressed);
    EXPECT_EQ(MouseKeyboardControls[RightMouseButtonSlot].pressTime, 1234);
    EndFrame();
    EXPECT_EQ(StateOf(RightMouseButtonSlot), ControlState::Held);
}

TEST_F(MouseInputTest, ButtonDownAndUpInSeparateMessagesOfOneFrame)
{
    Feed(Mouse(MiddleDown, 0, 0, 0));
    Feed(Mouse(MiddleUp, 0, 0, 0));
    EXPECT_EQ(StateOf(MiddleMouseButtonSlot), ControlState::Released);
    EndFrame();
    EXPECT_EQ(StateOf(MiddleMouseButtonSlot), ControlState::Idle);
}

using KeyboardInputTest = InputTest;

TEST_F(KeyboardInputTest, TwoBindingsOnOneKeyBothFollowIt)
{
    Settings.kJump = KeyW;
    BindKeyControls();
    Feed(Keyboard(KeyW, KeyDown));
    EXPECT_EQ(StateOf(ForwardSlot), ControlState::Pressed);
    EXPECT_EQ(StateOf(JumpSlot), ControlState::Pressed);
    EXPECT_EQ(StateOf(BackwardSlot), ControlState::Idle);
    Feed(Keyboard(KeyW, KeyUp));
    EXPECT_EQ(StateOf(ForwardSlot), ControlState::Released);
    EXPECT_EQ(StateOf(JumpSlot), ControlState::Released);
}

TEST_F(KeyboardInputTest, DownAndUpInOneFrameIsReleasedThenIdle)
{
    Feed(Keyboard(KeyS, KeyDown));
    Feed(Keyboard(KeyS, KeyUp));
    EXPECT_EQ(StateOf(BackwardSlot), ControlState::Released);
    EXPECT_EQ(MouseKeyboardControls[BackwardSlot].pressTime, -1);
    EndFrame();
    EXPECT_EQ(StateOf(BackwardSlot), ControlState::Idle);
}

TEST_F(KeyboardInputTest, UpWithoutDownIsReleasedForOneFrame)
{
    Feed(Keyboard(KeyS, KeyUp));
    EXPECT_EQ(StateOf(BackwardSlot), ControlState::Released);
    EndFrame();
    EXPECT_EQ(StateOf(BackwardSlot), ControlState::Idle);
}

TEST_F(KeyboardInputTest, RepeatsRenewAPressAndLeaveAHeldKeyAlone)
{
    ScriptedClock::now = 100;
    Feed(Keyboard(KeyW, KeyDown));
    ScriptedClock::now = 130;
    Feed(Keyboard(KeyW, KeyDown));  // repeat within the first frame
    EXPECT_EQ(StateOf(ForwardSlot), ControlState::Pressed);
    EXPECT_EQ(MouseKeyboardControls[ForwardSlot].pressTime, 130);

    EndFrame();
    ScriptedClock::now = 600;
    Feed(Keyboard(KeyW, KeyDown));  // repeat while held
    EXPECT_EQ(StateOf(ForwardSlot), ControlState::Held);
    EXPECT_EQ(MouseKeyboardControls[ForwardSlot].pressTime, 130);
}

TEST_F(KeyboardInputTest, UnboundKeysAndOtherMessagesChangeNothing)
{
    Feed(Keyboard(0x58, KeyDown));     // X: not bound
    Feed(Keyboard(KeyW, SysKeyDown));  // W while Alt is down
    Feed(Keyboard(KeyW, 0x0102));      // any other message value
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot)
        EXPECT_EQ(StateOf(slot), ControlState::Idle) << "slot " << slot;
}

// A key let go while Alt is down reports WM_SYSKEYUP; the binding must not stay down.
TEST_F(KeyboardInputTest, KeyUpWhileAltIsDownReleases)
{
    Feed(Keyboard(KeyW, KeyDown));
    AdvanceMouseKeyboardStates();
    Feed(Keyboard(KeyW, SysKeyUp));
    EXPECT_EQ(StateOf(ForwardSlot), ControlState::Released);
    EndFrame();
    EXPECT_EQ(StateOf(ForwardSlot), ControlState::Idle);
}

// Raw keyboard records name Shift, Ctrl and Alt without their side; the side is in the scan code
// (Shift) or the E0 flag (Ctrl, Alt).
TEST_F(KeyboardInputTest, SideSpecificBindingsMatchTheSharedModifierCode)
{
    constexpr uint16_t E0 = 0x0002;
    struct Case {
        int32_t binding;
        uint16_t virtualKey, makeCode, flags;
        bool matches;
    };
    const Case cases[] = {
        {0xA0, 0x10, 0x2A, 0, true},   // left Shift binding, left Shift
        {0xA0, 0x10, 0x36, 0, false},  // left Shift binding, right Shift
        {0xA1, 0x10, 0x36, 0, true},   // right Shift binding, right Shift
        {0xA0, 0x10, 0x00, 0, false},  // a Shift record whose scan code names no side
        {0x10, 0x10, 0x2A, 0, true},   // a binding to either Shift still matches both
        {0x10, 0x10, 0x36, 0, true},
        {0x11, 0x11, 0x1D, 0, true},  // so do bindings to either Ctrl and either Alt
        {0x11, 0x11, 0x1D, E0, true},
        {0x12, 0x12, 0x38, 0, true},
        {0x12, 0x12, 0x38, E0, true},
        {0xA2, 0x11, 0x1D, 0, true},   // left Ctrl
        {0xA3, 0x11, 0x1D, E0, true},  // right Ctrl
        {0xA2, 0x11, 0x1D, E0, false},
        {0xA4, 0x12, 0x38, 0, true},   // left Alt
        {0xA5, 0x12, 0x38, E0, true},  // right Alt
        {0xA5, 0x12, 0x38, 0, false},
        {0xA0, 0xA0, 0x2A, 0, true},   // a record already naming the side compares exactly
        {0xA2, 0x10, 0x2A, 0, false},  // Shift is not Ctrl
        {0x57, 0x57, 0x11, E0, true},  // every other key compares exactly
        {0x57, 0x53, 0x11, 0, false},
        {0x2A, 0x10, 0x2A, 0, false},  // the scan code itself is no key code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "binding " << c.binding << " VKey "
                                        << c.virtualKey << " scan " << c.makeCode << " flags " << c.flags);
        ResetInputTables();
        ForgetAbsoluteMousePosition();
        Settings.kSprint = c.binding;
        BindKeyControls();
        Feed(Keyboard(c.virtualKey, KeyDown, c.makeCode, c.flags));
        EXPECT_EQ(StateOf(SprintSlot), c.matches ? ControlState::Pressed : ControlState::Idle);
        Feed(Keyboard(c.virtualKey, KeyUp, c.makeCode, c.flags | 0x0001));  // RI_KEY_BREAK
        EXPECT_EQ(StateOf(SprintSlot), c.matches ? ControlState::Released : ControlState::Idle);
    }
}

TEST_F(KeyboardInputTest, DefaultSprintFollowsTheLeftShiftKey)
{
    Feed(Keyboard(0x10, KeyDown, 0x2A));
    EXPECT_EQ(StateOf(SprintSlot), ControlState::Pressed);
}

}  // namespace
