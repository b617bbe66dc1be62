// A flood of 10,000 mouse messages within one frame: every message goes through the decoder and
// the mouse rules, the axes report the last message's motion as their change and the sum of all
// messages as their total, and the buttons end where their last message left them. How long the
// flood takes is measured by the frame benchmark, not here.
#include "allocation_counter.h"
#include "bench/scripted_frame.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace scripted_frame;

constexpr int FloodSize = 10000;

TEST(MouseFlood, AxesAndButtonsFollowTheRulesAfterTenThousandMessages)
{
    ScriptedFrame frame(std::vector<std::vector<RawRecord>>{});
    const std::vector<RawRecord> flood = MouseFlood(FloodSize);

    // The expected figures straight from the messages: sums in exact integers, and the values
    // of the last message and of the last message that carried the wheel flag.
    int64_t sumX = 0, sumY = 0, sumWheel = 0;
    int32_t lastWheel = 0;
    for (int i = 0; i < FloodSize; ++i) {
        const FloodMessage m = MouseFloodMessage(i, FloodSize);
        sumX += m.lastX;
        sumY += m.lastY;
        if (m.buttonFlags & 0x0400) {
            lastWheel = static_cast<int16_t>(m.buttonData);
            sumWheel += lastWheel;
        }
    }
    const FloodMessage last = MouseFloodMessage(FloodSize - 1, FloodSize);
    ASSERT_NE(sumX, 0);
    ASSERT_NE(lastWheel, 0);

    frame.FeedInput(flood);

    EXPECT_EQ(MouseAxes.mouseX.change, static_cast<float>(last.lastX));
    EXPECT_EQ(MouseAxes.mouseY.change, static_cast<float>(last.lastY));
    EXPECT_EQ(MouseAxes.mouseWheel.change, static_cast<float>(lastWheel));
    EXPECT_EQ(MouseAxes.mouseX.total, static_cast<float>(sumX));
    EXPECT_EQ(MouseAxes.mouseY.total, static_cast<float>(sumY));
    EXPECT_EQ(MouseAxes.mouseWheel.total, static_cast<float>(sumWheel));

    // Left: the last message reports it both down and up, which presses it. Middle: pressed
    // once and never let go. Right: its last message is an odd one, which lets it go.
    struct ButtonCase {
        MouseKeyboardSlot slot;
        ControlState afterMessages;
        ControlState nextFrame;
    };
    const ButtonCase buttons[] = {
        {LeftMouseButtonSlot, ControlState::Pressed, ControlState::Held},
        {MiddleMouseButtonSlot, ControlState::Pressed, ControlState::Held},
        {RightMouseButtonSlot, ControlState::Released, ControlState::Idle},
    };
    for (const ButtonCase& b : buttons)
        EXPECT_EQ(MouseKeyboardControls[b.slot].state, b.afterMessages) << "slot " << b.slot;

    // The rest of the frame runs on the flood's result; the next frame sees no change.
    frame.UpdateAndRender();
    frame.EndFrame();
    for (const ButtonCase& b : buttons)
        EXPECT_EQ(MouseKeyboardControls[b.slot].state, b.nextFrame) << "slot " << b.slot;
    EXPECT_EQ(MouseAxes.mouseX.change, 0.0f);
    EXPECT_EQ(MouseAxes.mouseWheel.change, 0.0f);
    EXPECT_EQ(MouseAxes.mouseX.total, static_cast<float>(sumX));
    EXPECT_EQ(MouseAxes.mouseWheel.total, static_cast<float>(sumWheel));
}

// The flood's own path (decode and apply of prepared bytes) allocates nothing either, however
// many messages arrive.
TEST(MouseFlood, MessagesAllocateNothing)
{
    ScriptedFrame frame(std::vector<std::vector<RawRecord>>{});
    const std::vector<RawRecord> flood = MouseFlood(FloodSize);

    StartCountingAllocations();
    frame.FeedInput(flood);
    const AllocationTally tally = StopCountingAllocations();

    EXPECT_EQ(tally.newCalls, 0u);
    if (tally.mallocCounted) { EXPECT_EQ(tally.mallocCalls, 0u); }
    EXPECT_NE(MouseAxes.mouseX.total, 0.0f);
}

}  // namespace
