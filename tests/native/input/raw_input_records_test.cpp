// Decoding of raw-input records from bytes laid out at the platform's 64-bit offsets.
#include "input/raw_input_records.h"
#include "input_fixture.h"
#include "raw_record_bytes.h"

namespace {

using RawInputRecordsTest = InputTest;

TEST_F(RawInputRecordsTest, MouseFieldsComeFromTheirOffsets)
{
    const auto bytes = raw_bytes::Mouse(0x0405, 0xFF88, -7, 300000);
    const RawInputEvent event = DecodeRawInput(bytes.data(), bytes.size());
    ASSERT_EQ(event.kind, RawInputKind::Mouse);
    EXPECT_EQ(event.mouse.usButtonFlags, 0x0405);
    EXPECT_EQ(event.mouse.usButtonData, 0xFF88);
    EXPECT_EQ(event.mouse.lLastX, -7);
    EXPECT_EQ(event.mouse.lLastY, 300000);
}

TEST_F(RawInputRecordsTest, KeyboardFieldsComeFromTheirOffsets)
{
    const auto bytes = raw_bytes::Keyboard(0x10, 0x0101, 0x36, 0x0001);
    const RawInputEvent event = DecodeRawInput(bytes.data(), bytes.size());
    ASSERT_EQ(event.kind, RawInputKind::Keyboard);
    EXPECT_EQ(event.keyboard.VKey, 0x10);
    EXPECT_EQ(event.keyboard.Message, 0x0101u);
    EXPECT_EQ(event.keyboard.MakeCode, 0x36);
    EXPECT_EQ(event.keyboard.Flags, 0x0001);
}

TEST_F(RawInputRecordsTest, KindFollowsTheHeaderType)
{
    EXPECT_EQ(DecodeRawInput(raw_bytes::Hid().data(), raw_bytes::Hid().size()).kind, RawInputKind::Hid);
    const auto other = raw_bytes::Header(3, raw_bytes::MouseRecordSize);
    EXPECT_EQ(DecodeRawInput(other.data(), other.size()).kind, RawInputKind::Other);
}

// A record too short for what its type announces is dropped and never read past its end.
TEST_F(RawInputRecordsTest, ShortRecordsAreDroppedWithoutReadingPastTheirEnd)
{
    struct Case {
        std::vector<uint8_t> bytes;
        size_t keep;
    };
    const Case cases[] = {
        {raw_bytes::Mouse(0x0001, 0, 5, 5), raw_bytes::MouseRecordSize - 1},
        {raw_bytes::Keyboard(0x57, 0x0100), raw_bytes::KeyboardRecordSize - 1},
        {raw_bytes::Mouse(0x0001, 0, 5, 5), raw_bytes::HeaderSize - 1},
        {raw_bytes::Mouse(0x0001, 0, 5, 5), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        // An exact-size heap copy lets the address sanitizer catch any read past the end.
        const std::vector<uint8_t> cut(c.bytes.begin(), c.bytes.begin() + c.keep);
        const RawInputEvent event = DecodeRawInput(cut.data(), cut.size());
        EXPECT_EQ(event.kind, RawInputKind::Malformed);
        ApplyRawInput(event, raw_bytes::TestSpan);
    }
    EXPECT_EQ(DecodeRawInput(nullptr, 48).kind, RawInputKind::Malformed);
    EXPECT_EQ(MouseKeyboardControls[LeftMouseButtonSlot].state, ControlState::Idle);
    EXPECT_EQ(MouseKeyboardControls[ForwardSlot].state, ControlState::Idle);
    EXPECT_EQ(MouseAxes.mouseX.total, 0.0f);
}

TEST_F(RawInputRecordsTest, OtherTypesChangeNothing)
{
    raw_bytes::Feed(raw_bytes::Header(7, raw_bytes::MouseRecordSize));
    for (int index = 0; index < ControllerCount; ++index) EXPECT_EQ(ScriptedControllers::reads[index], 0);
    EXPECT_EQ(MouseAxes.mouseX.total, 0.0f);
}

TEST_F(RawInputRecordsTest, MouseRecordAppliesButtonsAndAxes)
{
    raw_bytes::Feed(raw_bytes::Mouse(0x0001 | 0x0400, 0x0078, 4, -2));
    EXPECT_EQ(MouseKeyboardControls[LeftMouseButtonSlot].state, ControlState::Pressed);
    EXPECT_EQ(MouseAxes.mouseX.change, 4.0f);
    EXPECT_EQ(MouseAxes.mouseY.change, -2.0f);
    EXPECT_EQ(MouseAxes.mouseWheel.change, 120.0f);
}

}  // namespace
