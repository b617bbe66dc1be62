// The per-frame state machine: events, the end-of-frame advance and the focus-loss release.
#include "base/frame_clock.h"
#include "input_fixture.h"

#include <cstdint>

namespace {

enum class Event { Press,
                   Release,
                   Advance };

struct Transition {
    ControlState before;
    Event event;
    ControlState after;
    bool pressTimeIsNow;  // otherwise -1, or kept for Held
};

// Every state against every event. The controller's "poll finds it up" column is ReleaseControl
// on a record that is not Idle (covered in the controller tests).
const Transition TransitionTable[] = {
    {ControlState::Idle, Event::Press, ControlState::Pressed, true},
    {ControlState::Idle, Event::Release, ControlState::Released, false},
    {ControlState::Idle, Event::Advance, ControlState::Idle, false},
    {ControlState::Pressed, Event::Press, ControlState::Pressed, true},
    {ControlState::Pressed, Event::Release, ControlState::Released, false},
    {ControlState::Pressed, Event::Advance, ControlState::Held, false},
    {ControlState::Held, Event::Press, ControlState::Held, false},
    {ControlState::Held, Event::Release, ControlState::Released, false},
    {ControlState::Held, Event::Advance, ControlState::Held, false},
    {ControlState::Released, Event::Press, ControlState::Pressed, true},
    {ControlState::Released, Event::Release, ControlState::Released, false},
    {ControlState::Released, Event::Advance, ControlState::Idle, false},
};

// The press time a record carries in each state before the event.
constexpr int32_t EarlierPress = 400;
int32_t PressTimeIn(ControlState state)
{
    return state == ControlState::Pressed || state == ControlState::Held ? EarlierPress : -1;
}

using ControlStatesTest = InputTest;

TEST_F(ControlStatesTest, TransitionTable)
{
    ScriptedClock::now = 2500;
    for (const Transition& row : TransitionTable) {
        SCOPED_TRACE(testing::Message() << "before " << int(row.before) << " event " << int(row.event));
        InputControl record;
        record.state = row.before;
        record.pressTime = PressTimeIn(row.before);
        switch (row.event) {
        case Event::Press: PressControl(record); break;
        case Event::Release: ReleaseControl(record); break;
        case Event::Advance: AdvanceControlState(record); break;
        }
        EXPECT_EQ(record.state, row.after);
        int32_t expectedTime = -1;
        if (row.pressTimeIsNow)
            expectedTime = 2500;
        else if (row.after == ControlState::Held)
            expectedTime = EarlierPress;
        EXPECT_EQ(record.pressTime, expectedTime);
    }
}

TEST_F(ControlStatesTest, MouseAndKeyboardAdvanceTreatsAllTenRecords)
{
    const ControlState before[MouseKeyboardControlCount] = {
        ControlState::Pressed, ControlState::Released, ControlState::Held, ControlState::Idle,
        ControlState::Pressed, ControlState::Released, ControlState::Held, ControlState::Idle,
        ControlState::Pressed, ControlState::Released};
    const ControlState after[MouseKeyboardControlCount] = {
        ControlState::Held, ControlState::Idle, ControlState::Held, ControlState::Idle,
        ControlState::Held, ControlState::Idle, ControlState::Held, ControlState::Idle,
        ControlState::Held, ControlState::Idle};
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot)
        MouseKeyboardControls[slot].state = before[slot];

    AdvanceMouseKeyboardStates();

    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot)
        EXPECT_EQ(MouseKeyboardControls[slot].state, after[slot]) << "slot " << slot;
}

TEST_F(ControlStatesTest, ControllerAdvanceSkipsDisconnectedBlocks)
{
    Controllers[0].connected = 1;
    Controllers[2].connected = 1;
    for (ControllerBlock& block : Controllers) {
        block[ASlot].state = ControlState::Pressed;
        block[BackSlot].state = ControlState::Released;
    }

    AdvanceControllerStates();

    for (int index = 0; index < ControllerCount; ++index) {
        SCOPED_TRACE(index);
        const bool connected = index == 0 || index == 2;
        EXPECT_EQ(Controllers[index][ASlot].state, connected ? ControlState::Held : ControlState::Pressed);
        EXPECT_EQ(Controllers[index][BackSlot].state, connected ? ControlState::Idle : ControlState::Released);
    }
}

TEST_F(ControlStatesTest, FocusLossReleasesEveryControlThatIsDown)
{
    MouseKeyboardControls[LeftMouseButtonSlot].state = ControlState::Held;
    MouseKeyboardControls[RightMouseButtonSlot].state = ControlState::Pressed;
    MouseKeyboardControls[RightMouseButtonSlot].pressTime = 700;
    MouseKeyboardControls[ForwardSlot].state = ControlState::Held;
    MouseKeyboardControls[ForwardSlot].pressTime = 300;
    MouseKeyboardControls[SprintSlot].state = ControlState::Released;
    Controllers[0].connected = 1;
    Controllers[0][ASlot].state = ControlState::Held;

    ReleaseMouseKeyboardControls();

    for (int slot : {LeftMouseButtonSlot, RightMouseButtonSlot, ForwardSlot, SprintSlot}) {
        EXPECT_EQ(MouseKeyboardControls[slot].state, ControlState::Released) << "slot " << slot;
        EXPECT_EQ(MouseKeyboardControls[slot].pressTime, -1) << "slot " << slot;
    }
    for (int slot : {MiddleMouseButtonSlot, BackwardSlot, JumpSlot, ActionSlot})
        EXPECT_EQ(MouseKeyboardControls[slot].state, ControlState::Idle) << "slot " << slot;
    EXPECT_EQ(Controllers[0][ASlot].state, ControlState::Held);  // controllers are polled, not focused

    AdvanceMouseKeyboardStates();
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot)
        EXPECT_EQ(MouseKeyboardControls[slot].state, ControlState::Idle) << "slot " << slot;
}

struct ScriptedProcessClock {
    static inline int64_t now = 0;
    static int64_t Read() { return now; }
};

TEST_F(ControlStatesTest, PressTimeIsTheProcessClockWhileThePressTimeCanHoldIt)
{
    ASSERT_EQ(savedClock, &ReadPressClockFromProcessClock);
    ReadPressClock = savedClock;
    const ProcessClockFunction savedProcessClock = ReadProcessClock;
    ReadProcessClock = ScriptedProcessClock::Read;
    const struct {
        int64_t processClock;
        int32_t pressTime;
    } cases[] = {
        {0, 0},
        {2500, 2500},
        {INT32_MAX, INT32_MAX},        // 24.8 days
        {int64_t{INT32_MAX} + 1, -1},  // past it, as clock() gives (clock_t)(-1)
        {-1, -1},                      // a clock without a reading
    };
    for (const auto& c : cases) {
        ScriptedProcessClock::now = c.processClock;
        InputControl record;
        PressControl(record);
        EXPECT_EQ(record.pressTime, c.pressTime) << c.processClock;
    }
    ReadProcessClock = savedProcessClock;
}

}  // namespace
