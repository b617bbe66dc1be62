// Controller probe and polling through a scripted pad reader: dead zone, triggers, buttons and
// controllers that are absent or stop answering.
#include "input_fixture.h"
#include "raw_record_bytes.h"

#include <bit>
#include <cstring>

namespace {

float FloatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }

PadState Sticks(int16_t lx, int16_t ly, int16_t rx, int16_t ry)
{
    PadState pad;
    pad.sThumbLX = lx;
    pad.sThumbLY = ly;
    pad.sThumbRX = rx;
    pad.sThumbRY = ry;
    return pad;
}

using ControllerTest = InputTest;

TEST_F(ControllerTest, DeadZoneValues)
{
    struct Case {
        int16_t x, y;
        float expectedX, expectedY;
    };
    const Case cases[] = {
        {0, 8192, 0.0f, 0.0f},                       // magnitude exactly 0.25: not above
        {0, 8193, 0.0f, FloatFromBits(0x372AB000)},  // just above: about 1.0e-5
        {0, 16384, 0.0f, 1.0f / 6.0f},               // (0.5 - 0.25) / 0.75 * 0.5
        // Magnitude limited to 1 before rescaling, so s is 1 and each axis keeps its component 0.99997.
        {32767, 32767, 32767.0f / 32768.0f, 32767.0f / 32768.0f},
        {-32768, 0, -1.0f, 0.0f},
        {0, -32768, 0.0f, -1.0f},
        // Sums of squares in single precision, root in double precision, then each step in single
        // precision: the last bit differs from a double-precision sum or an all-double path.
        {-16923, 10839, FloatFromBits(0xBE8015DE), FloatFromBits(0x3E24131E)},
        {6995, 4477, FloatFromBits(0x3A80AFE6), FloatFromBits(0x3A24BA13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        for (int stick = 0; stick < 2; ++stick) {
            const bool left = stick == 0;
            ResetInputTables();
            PlugController(0, left ? Sticks(c.x, c.y, 0, 0) : Sticks(0, 0, c.x, c.y));
            PollController(Controllers[0]);
            const ControllerBlock& pad = Controllers[0];
            const AxisAccumulator& x = left ? pad.leftStickX : pad.rightStickX;
            const AxisAccumulator& y = left ? pad.leftStickY : pad.rightStickY;
            EXPECT_EQ(x.change, c.expectedX) << (left ? "left" : "right");
            EXPECT_EQ(y.change, c.expectedY) << (left ? "left" : "right");
            const AxisAccumulator& otherX = left ? pad.rightStickX : pad.leftStickX;
            EXPECT_EQ(otherX.change, 0.0f);
        }
    }
}

TEST_F(ControllerTest, StickValuesAccumulateAcrossPollsAndSurviveTheFrameEnd)
{
    PlugController(0, Sticks(0, 16384, 0, 0));
    PollController(Controllers[0]);
    PollController(Controllers[0]);
    AdvanceControllerStates();
    const AxisAccumulator& y = Controllers[0].leftStickY;
    EXPECT_EQ(y.change, 1.0f / 6.0f);
    EXPECT_EQ(y.previous, 1.0f / 6.0f);
    EXPECT_EQ(y.total, 2.0f / 6.0f);
}

TEST_F(ControllerTest, TriggerFollowsItsValue)
{
    PadState pad;
    pad.bLeftTrigger = 1;
    PlugController(0, pad);
    PollController(Controllers[0]);
    EXPECT_EQ(Controllers[0][LeftTriggerSlot].state, ControlState::Pressed);
    EXPECT_EQ(Controllers[0][RightTriggerSlot].state, ControlState::Idle);
    EXPECT_EQ(Controllers[0].leftTrigger, 1);

    AdvanceControllerStates();
    pad.bLeftTrigger = 0;
    pad.bRightTrigger = 255;
    PlugController(0, pad);
    PollController(Controllers[0]);
    EXPECT_EQ(Controllers[0][LeftTriggerSlot].state, ControlState::Released);
    EXPECT_EQ(Controllers[0][RightTriggerSlot].state, ControlState::Pressed);
    EXPECT_EQ(Controllers[0].leftTrigger, 0);
    EXPECT_EQ(Controllers[0].rightTrigger, 255);
}

TEST_F(ControllerTest, ButtonsFollowTheirMasksAndTriggerRecordsIgnoreButtons)
{
    PadState pad;
    pad.wButtons = 0x2000 | 0x0080 | 0x0001;  // B, right thumb, D-pad up
    PlugController(1, pad);
    Controllers[1][YSlot].state = ControlState::Held;
    Controllers[1][XSlot].state = ControlState::Released;
    PollController(Controllers[1]);

    const ControllerBlock& block = Controllers[1];
    for (int slot = 0; slot < ControllerControlCount; ++slot) {
        SCOPED_TRACE(block[slot].name);
        ControlState expected = ControlState::Idle;
        if (slot == BSlot || slot == RightStickButtonSlot || slot == DPadUpSlot) expected = ControlState::Pressed;
        if (slot == YSlot || slot == XSlot) expected = ControlState::Released;  // found up
        EXPECT_EQ(block[slot].state, expected);
    }

    // Every bit set: the trigger records have code 0 and stay with their (zero) values.
    pad.wButtons = 0xFFFF;
    PlugController(1, pad);
    PollController(Controllers[1]);
    EXPECT_EQ(block[LeftTriggerSlot].state, ControlState::Idle);
    EXPECT_EQ(block[RightTriggerSlot].state, ControlState::Idle);
    EXPECT_EQ(block[StartSlot].state, ControlState::Pressed);
}

TEST_F(ControllerTest, TwoPollsInOneFrameRenewThePress)
{
    PadState pad;
    pad.wButtons = 0x1000;  // A
    PlugController(0, pad);
    ScriptedClock::now = 50;
    PollController(Controllers[0]);
    ScriptedClock::now = 60;
    PollController(Controllers[0]);
    EXPECT_EQ(Controllers[0][ASlot].state, ControlState::Pressed);
    EXPECT_EQ(Controllers[0][ASlot].pressTime, 60);
    AdvanceControllerStates();
    EXPECT_EQ(Controllers[0][ASlot].state, ControlState::Held);
    ScriptedClock::now = 70;
    PollController(Controllers[0]);
    EXPECT_EQ(Controllers[0][ASlot].state, ControlState::Held);
    EXPECT_EQ(Controllers[0][ASlot].pressTime, 60);
}

TEST_F(ControllerTest, AbsentControllerKeepsItsRecordsAndIsNotAdvanced)
{
    ControllerBlock& block = Controllers[2];
    block.padState.wButtons = 0x1000;
    block.padState.dwPacketNumber = 77;
    block[ASlot].state = ControlState::Pressed;
    block[ASlot].pressTime = 40;
    block[BSlot].state = ControlState::Released;

    raw_bytes::Feed(raw_bytes::Hid());  // the reader scribbles on the state and fails

    EXPECT_EQ(ScriptedControllers::reads[2], 1);
    const PadState zero{};
    EXPECT_EQ(std::memcmp(&block.padState, &zero, sizeof(PadState)), 0);
    EXPECT_EQ(block.connected, 0);
    EXPECT_EQ(block[ASlot].state, ControlState::Pressed);
    EXPECT_EQ(block[ASlot].pressTime, 40);
    EXPECT_EQ(block[BSlot].state, ControlState::Released);

    AdvanceControllerStates();
    EXPECT_EQ(block[ASlot].state, ControlState::Pressed);
    EXPECT_EQ(block[BSlot].state, ControlState::Released);
}

TEST_F(ControllerTest, ControllerThatStopsAnsweringStopsMovingThePlayerAndCamera)
{
    PadState pad = Sticks(20000, -20000, -30000, 10000);
    pad.bLeftTrigger = 90;
    pad.bRightTrigger = 200;
    PlugController(0, pad);
    PollController(Controllers[0]);
    const ControllerBlock& block = Controllers[0];
    ASSERT_NE(block.leftStickX.change, 0.0f);
    ASSERT_NE(block.rightStickY.change, 0.0f);

    ScriptedControllers::present[0] = false;
    PollController(Controllers[0]);

    EXPECT_EQ(block.connected, 0);
    for (const AxisAccumulator* axis : {&block.leftStickX, &block.leftStickY, &block.rightStickX, &block.rightStickY}) {
        EXPECT_EQ(axis->change, 0.0f);
        EXPECT_EQ(axis->total, 0.0f);
        EXPECT_EQ(axis->previous, 0.0f);
    }
    EXPECT_EQ(block.leftTrigger, 0);
    EXPECT_EQ(block.rightTrigger, 0);
    // The records keep their states until a later read succeeds.
    EXPECT_EQ(block[LeftTriggerSlot].state, ControlState::Pressed);
    EXPECT_EQ(block[RightTriggerSlot].state, ControlState::Pressed);
}

TEST_F(ControllerTest, HidMessagePollsAllFourControllersInOrder)
{
    PlugController(3, PadState{});
    raw_bytes::Feed(raw_bytes::Hid());
    for (int index = 0; index < ControllerCount; ++index) {
        EXPECT_EQ(ScriptedControllers::reads[index], 1) << index;
        EXPECT_EQ(Controllers[index].connected, index == 3 ? 1 : 0) << index;
    }
}

// One report of a game pad every millisecond from `start` on, `count` of them.
void StreamReports(int32_t start, int count)
{
    for (int report = 0; report < count; ++report) {
        ScriptedClock::now = start + report;
        raw_bytes::Feed(raw_bytes::Hid());
    }
}

TEST_F(ControllerTest, APadStreamingReportsIsReadEveryTimeAndEmptyIndicesAtMostOnceASecond)
{
    PadState pad;
    pad.wButtons = 0x1000;
    PlugController(0, pad);
    ScriptedClock::now = 500;
    ProbeControllers();
    // A second of a pad that reports at 1000 Hz, half a second after start-up.
    StreamReports(1000, 1000);
    EXPECT_EQ(ScriptedControllers::reads[0], 1 + 1000);
    for (int index = 1; index < ControllerCount; ++index) {
        SCOPED_TRACE(index);
        // The probe, and one read once its second had passed.
        EXPECT_EQ(ScriptedControllers::reads[index], 2);
        EXPECT_EQ(Controllers[index].connected, 0);
    }
    EXPECT_EQ(Controllers[0][ASlot].state, ControlState::Pressed);
}

TEST_F(ControllerTest, APadPluggedInLaterShowsWithinASecond)
{
    ScriptedClock::now = 0;
    ProbeControllers();
    StreamReports(0, 2001);  // the empty index is asked at 0 (the probe), 1000 and 2000
    // Plugged in just after its index was last asked: the longest it can stay unseen.
    const int asked = ScriptedControllers::reads[2];
    EXPECT_EQ(asked, 3);
    PadState pad;
    pad.wButtons = 0x2000;
    PlugController(2, pad);
    int32_t seenAt = -1;
    for (int32_t t = 2001; t < 4000 && seenAt < 0; ++t) {
        StreamReports(t, 1);
        if (Controllers[2].connected) seenAt = t;
    }
    ASSERT_GE(seenAt, 0);
    EXPECT_LT(seenAt - 2001, 1000);
    EXPECT_EQ(ScriptedControllers::reads[2], asked + 1);
    EXPECT_EQ(Controllers[2][BSlot].state, ControlState::Pressed);
    // From then on it is read on every report.
    StreamReports(seenAt + 1, 10);
    EXPECT_EQ(ScriptedControllers::reads[2], asked + 11);
}

TEST_F(ControllerTest, APadUnpluggedIsLetGoAtOnceAndThenAskedOnceASecond)
{
    PlugController(1, Sticks(20000, 0, 0, 0));
    StreamReports(100, 10);
    ASSERT_EQ(Controllers[1].connected, 1);
    ASSERT_NE(Controllers[1].leftStickX.change, 0.0f);

    ScriptedControllers::present[1] = false;
    const int before = ScriptedControllers::reads[1];
    StreamReports(110, 1);
    // As ever: the next report finds it gone and it stops moving anything.
    EXPECT_EQ(ScriptedControllers::reads[1], before + 1);
    EXPECT_EQ(Controllers[1].connected, 0);
    EXPECT_EQ(Controllers[1].leftStickX.change, 0.0f);
    // Then it rests like any empty index.
    StreamReports(111, 999);
    EXPECT_EQ(ScriptedControllers::reads[1], before + 1);
    StreamReports(1110, 1);
    EXPECT_EQ(ScriptedControllers::reads[1], before + 2);
}

TEST_F(ControllerTest, ProbeRecordsWhichIndicesAnswerWithoutTouchingPadState)
{
    PadState pad;
    pad.wButtons = 0x1000;
    PlugController(1, pad);
    for (ControllerBlock& block : Controllers) {
        block.userIndex = 9;
        block.connected = 1;
    }

    ProbeControllers();

    for (int index = 0; index < ControllerCount; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Controllers[index].userIndex, index);
        EXPECT_EQ(Controllers[index].connected, index == 1 ? 1 : 0);
        EXPECT_EQ(Controllers[index].padState.wButtons, 0);
        EXPECT_EQ(Controllers[index][ASlot].state, ControlState::Idle);
    }
}

TEST_F(ControllerTest, WithoutXInputEveryIndexIsAbsent)
{
    ReadPadState = savedReader;
    ProbeControllers();
    PollControllers();
    for (const ControllerBlock& block : Controllers) EXPECT_EQ(block.connected, 0);
}

TEST_F(ControllerTest, LosingTheFocusLetsGoOfEveryControlAndCentresTheSticks)
{
    // A pad with A held, the right trigger pulled, B pressed this frame and both sticks deflected;
    // Y was let go this frame and X never touched.
    PadState pad = Sticks(-32768, 16384, 32767, 0);
    pad.wButtons = 0x1000 | 0x2000;  // A, B
    pad.bRightTrigger = 200;
    PlugController(0, pad);
    PollController(Controllers[0]);
    AdvanceControllerStates();                       // A, B and the trigger are Held now
    ScriptedControllers::pads[0].wButtons = 0x1000;  // B let go
    PollController(Controllers[0]);
    ScriptedControllers::pads[0].wButtons = 0x1000 | 0x2000;  // B down again this frame
    PollController(Controllers[0]);
    Controllers[0][YSlot].state = ControlState::Released;

    const struct {
        int slot;
        ControlState before, after, afterAdvance;
    } rows[] = {
        {ASlot, ControlState::Held, ControlState::Released, ControlState::Idle},
        {BSlot, ControlState::Pressed, ControlState::Released, ControlState::Idle},
        {RightTriggerSlot, ControlState::Held, ControlState::Released, ControlState::Idle},
        {YSlot, ControlState::Released, ControlState::Released, ControlState::Idle},
        {XSlot, ControlState::Idle, ControlState::Idle, ControlState::Idle},
    };
    for (const auto& row : rows) ASSERT_EQ(Controllers[0][row.slot].state, row.before) << "slot " << row.slot;
    ASSERT_NE(Controllers[0].leftStickX.change, 0.0f);
    ASSERT_NE(Controllers[0].rightStickX.change, 0.0f);

    ReleaseControllers();

    const ControllerBlock& block = Controllers[0];
    for (const auto& row : rows) {
        EXPECT_EQ(block[row.slot].state, row.after) << "slot " << row.slot;
        EXPECT_EQ(block[row.slot].pressTime, -1) << "slot " << row.slot;
    }
    // Nothing moves the player or the camera while another window has the focus.
    for (const AxisAccumulator* axis : {&block.leftStickX, &block.leftStickY, &block.rightStickX, &block.rightStickY})
        EXPECT_EQ(axis->change, 0.0f);
    EXPECT_EQ(block.rightTrigger, 0);
    EXPECT_EQ(block.connected, 1);  // still there: the next poll reads it again

    AdvanceControllerStates();
    for (const auto& row : rows) EXPECT_EQ(block[row.slot].state, row.afterAdvance) << "slot " << row.slot;
}

}  // namespace
