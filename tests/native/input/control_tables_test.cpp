// The control tables as built before the entry function runs, and the binding of the keys.
#include "input_fixture.h"

#include <string>

namespace {

struct MouseKeyboardRow {
    const char* name;
    ControlDevice device;
    uint16_t code;
    uint16_t downFlag;
};

// With every key binding at its default.
const MouseKeyboardRow DefaultMouseKeyboardTable[MouseKeyboardControlCount] = {
    {"Left Mouse Button", ControlDevice::Mouse, 0x0002, 0x0001},
    {"Middle Mouse Button", ControlDevice::Mouse, 0x0020, 0x0010},
    {"Right Mouse Button", ControlDevice::Mouse, 0x0008, 0x0004},
    {"W", ControlDevice::Keyboard, 0x57, 0},
    {"S", ControlDevice::Keyboard, 0x53, 0},
    {"A", ControlDevice::Keyboard, 0x41, 0},
    {"D", ControlDevice::Keyboard, 0x44, 0},
    {"Shift", ControlDevice::Keyboard, 0xA0, 0},
    {"Space", ControlDevice::Keyboard, 0x20, 0},
    {"E", ControlDevice::Keyboard, 0x45, 0},
};

struct ControllerRow {
    const char* name;
    uint16_t code;
};

const ControllerRow ControllerTable[ControllerControlCount] = {
    {"Left Trigger/L2", 0},
    {"Right Trigger/R2", 0},
    {"Left Bumper/L1", 0x0100},
    {"Right Bumper/R1", 0x0200},
    {"Left Stick/L3", 0x0040},
    {"Right Stick/R3", 0x0080},
    {"A/Cross", 0x1000},
    {"B/Circle", 0x2000},
    {"X/Square", 0x4000},
    {"Y/Triangle", 0x8000},
    {"D-Pad Up", 0x0001},
    {"D-Pad Down", 0x0002},
    {"D-Pad Left", 0x0004},
    {"D-Pad Right", 0x0008},
    {"Start", 0x0010},
    {"Back/Select", 0x0020},
};

using ControlTablesTest = InputTest;

TEST_F(ControlTablesTest, MouseAndKeyRecordsFollowTheTableInOrder)
{
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot) {
        SCOPED_TRACE(slot);
        const MouseKeyboardRow& row = DefaultMouseKeyboardTable[slot];
        const InputControl& record = MouseKeyboardControls[slot];
        EXPECT_EQ(&record, &MouseKeyboardControls.records[slot]);
        EXPECT_EQ(record.name, row.name);
        EXPECT_EQ(record.device, row.device);
        EXPECT_EQ(record.code, row.code);
        EXPECT_EQ(record.downFlag, row.downFlag);
        EXPECT_EQ(record.state, ControlState::Idle);
        EXPECT_EQ(record.pressTime, -1);
    }
}

TEST_F(ControlTablesTest, EveryControllerBlockCarriesTheSameSixteenRecords)
{
    for (int index = 0; index < ControllerCount; ++index) {
        const ControllerBlock& block = Controllers[index];
        for (int slot = 0; slot < ControllerControlCount; ++slot) {
            SCOPED_TRACE(testing::Message() << "controller " << index << " slot " << slot);
            const InputControl& record = block[slot];
            EXPECT_EQ(&record, &block.records[slot]);
            EXPECT_EQ(record.name, ControllerTable[slot].name);
            EXPECT_EQ(record.code, ControllerTable[slot].code);
            EXPECT_EQ(record.device, ControlDevice::Controller);
            EXPECT_EQ(record.downFlag, 0);
        }
    }
}

TEST_F(ControlTablesTest, BindingKeepsTheLow16BitsAndTheRoleNames)
{
    Settings.kForward = 0x12345;  // above 0xFFFF
    Settings.kSprint = 0x10;      // VK_SHIFT
    Settings.kAction = 0x57;      // W: the name still follows the role
    BindKeyControls();

    EXPECT_EQ(MouseKeyboardControls[ForwardSlot].code, 0x2345);
    EXPECT_EQ(MouseKeyboardControls[ForwardSlot].name, "W");
    EXPECT_EQ(MouseKeyboardControls[SprintSlot].code, 0x10);
    EXPECT_EQ(MouseKeyboardControls[SprintSlot].name, "Shift");
    EXPECT_EQ(MouseKeyboardControls[ActionSlot].code, 0x57);
    EXPECT_EQ(MouseKeyboardControls[ActionSlot].name, "E");
    EXPECT_EQ(MouseKeyboardControls[BackwardSlot].code, 0x53);
}

TEST_F(ControlTablesTest, NegativeSettingKeepsItsLow16Bits)
{
    Settings.kJump = -1;
    BindKeyControls();
    EXPECT_EQ(MouseKeyboardControls[JumpSlot].code, 0xFFFF);
}

TEST(AxisAccumulatorTest, UpdateKeepsChangeEqualToTotalMinusPrevious)
{
    AxisAccumulator axis;
    UpdateAxis(axis, 5.0f);
    UpdateAxis(axis, -2.0f);
    EXPECT_EQ(axis.total, 3.0f);
    EXPECT_EQ(axis.previous, 5.0f);
    EXPECT_EQ(axis.change, -2.0f);
}

}  // namespace
