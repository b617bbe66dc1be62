// The frame-time graph's marks on the real high-resolution counter: nothing while FrameTimeGraph
// is off; with it on, frames measured from one mark to the next and a wait kept as a wait.
#include "app/performance_sources_win32.h"
#include "base/frame_clock.h"
#include "base/settings.h"
#include "framelog/frame_time_history.h"
#include "pacing/loop_wait.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// The loop reads the counter once as Present returns and as its wait ends.
int64_t ReadCounter()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

class FrameTimeGraphMarksTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Settings = SettingsRecord{};
        FrameTimeHistory = FrameTimeHistoryRecord{};
        FrameClock = FrameClockRecord{};
    }
};

TEST_F(FrameTimeGraphMarksTest, OffMarksNothing)
{
    Settings.FrameTimeGraph = false;
    ConnectPerformanceSources();
    EXPECT_EQ(FrameTimeHistory.ticksPerSecond, 0);
    MarkFrameTimeGraphFrame(ReadCounter());
    Sleep(5);
    MarkFrameTimeGraphFrame(ReadCounter());
    LoopWait wait;
    ExtendLoopWait(wait, ReadCounter(), ReadCounter(), FrameTimeHistory.ticksPerSecond);
    HandOverLoopWait(wait);
    EXPECT_EQ(FrameTimeHistory.count, 0u);
}

TEST_F(FrameTimeGraphMarksTest, OnMeasuresFramesAndWaitsWithTheCounter)
{
    Settings.FrameTimeGraph = true;
    ConnectPerformanceSources();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    EXPECT_EQ(FrameTimeHistory.ticksPerSecond, frequency.QuadPart);

    MarkFrameTimeGraphFrame(ReadCounter());  // the first end only sets the mark
    Sleep(30);
    const int64_t presentEnd = ReadCounter();
    MarkFrameTimeGraphFrame(presentEnd);
    LoopWait loopWait = LoopWaitAfterFrame(presentEnd, FrameTimeHistory.ticksPerSecond);
    const int64_t sleepStart = ReadCounter();
    Sleep(300);
    ExtendLoopWait(loopWait, sleepStart, ReadCounter(), FrameTimeHistory.ticksPerSecond);
    HandOverLoopWait(loopWait);
    Sleep(10);
    MarkFrameTimeGraphFrame(ReadCounter());

    ASSERT_EQ(FrameTimeHistory.count, 3u);
    const FrameTimeEntry& frame = FrameTimeAt(FrameTimeHistory, 0);
    const FrameTimeEntry& wait = FrameTimeAt(FrameTimeHistory, 1);
    const FrameTimeEntry& after = FrameTimeAt(FrameTimeHistory, 2);
    EXPECT_FALSE(frame.wait);
    EXPECT_TRUE(wait.wait);
    EXPECT_FALSE(after.wait);
    // Sleep lasts at least as long as asked, and on a busy machine a good deal longer.
    EXPECT_GE(frame.milliseconds, 29.0f);
    EXPECT_LT(frame.milliseconds, 1000.0f);
    EXPECT_GE(wait.milliseconds, 299.0f);
    // The frame after the wait counts from the wait's end: from the frame before it, it would
    // be longer than the wait.
    EXPECT_GE(after.milliseconds, 9.0f);
    EXPECT_LT(after.milliseconds, 300.0f);
}

}  // namespace
