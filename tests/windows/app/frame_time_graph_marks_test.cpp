// The frame-time graph's marks on the real high-resolution counter: nothing while FrameTimeGraph
// is off; with it on, frames measured from one mark to the next and a wait kept as a wait.
#include "app/performance_sources_win32.h"

#include "app/frame_time_history.h"
#include "base/settings.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// The loop hands the counter reading at which its wait ended.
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
    }
};

TEST_F(FrameTimeGraphMarksTest, OffMarksNothing)
{
    Settings.FrameTimeGraph = false;
    ConnectPerformanceSources();
    EXPECT_EQ(FrameTimeHistory.ticksPerSecond, 0);
    MarkFrameTimeGraphFrame();
    Sleep(5);
    MarkFrameTimeGraphFrame();
    MarkFrameTimeGraphWait(ReadCounter());
    EXPECT_EQ(FrameTimeHistory.count, 0u);
}

TEST_F(FrameTimeGraphMarksTest, OnMeasuresFramesAndWaitsWithTheCounter)
{
    Settings.FrameTimeGraph = true;
    ConnectPerformanceSources();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    EXPECT_EQ(FrameTimeHistory.ticksPerSecond, frequency.QuadPart);

    MarkFrameTimeGraphFrame();  // the first end only sets the mark
    Sleep(30);
    MarkFrameTimeGraphFrame();
    Sleep(300);
    MarkFrameTimeGraphWait(ReadCounter());
    Sleep(10);
    MarkFrameTimeGraphFrame();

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
