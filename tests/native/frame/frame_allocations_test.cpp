// A steady-state frame makes no heap allocation: after a warm-up frame, 1000 frames of input,
// gameplay and drawing are run with every allocation counted.
#include "allocation_counter.h"
#include "bench/scripted_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using scripted_frame::ScriptedFrame;

constexpr int SteadyFrames = 1000;

// The zero below means something only if the counter sees what the frame could do: a string
// that leaves the small-string buffer, and a plain malloc.
TEST(AllocationCounter, SeesStringGrowthAndMalloc)
{
    StartCountingAllocations();
    std::string grown(100, 'x');
    void* block = std::malloc(32);
    const AllocationTally tally = StopCountingAllocations();
    std::free(block);

    EXPECT_GE(tally.newCalls, 1u);
    EXPECT_GE(tally.newBytes, grown.size());
    if (tally.mallocCounted) EXPECT_GE(tally.mallocCalls, 2u);
}

TEST(FrameAllocations, SteadyStateFramesAllocateNothing)
{
    ScriptedFrame frame;
    frame.Run();  // warm-up
    const uint32_t drawsBefore = frame.recorder.drawCallCount;
    const uint32_t textsBefore = frame.recorder.textCount;
    const uint64_t cpuSamplesBefore = CpuUsageMonitor.lastSampleTick;

    StartCountingAllocations();
    for (int i = 0; i < SteadyFrames; ++i) frame.Run();
    const AllocationTally tally = StopCountingAllocations();

    EXPECT_EQ(tally.newCalls, 0u) << tally.newBytes << " bytes through operator new";
    if (tally.mallocCounted) EXPECT_EQ(tally.mallocCalls, 0u) << "malloc-level allocations";
    // The frames did their work: they drew, wrote the overlay's text, measured the CPU and
    // walked the player with the scripted keys.
    EXPECT_GT(frame.recorder.drawCallCount - drawsBefore, static_cast<uint32_t>(SteadyFrames));
    EXPECT_GT(frame.recorder.textCount - textsBefore, static_cast<uint32_t>(SteadyFrames));
    EXPECT_GT(CpuUsageMonitor.lastSampleTick, cpuSamplesBefore);
    const Float3 goal = PlayerBody.firstGoal;
    EXPECT_TRUE(goal.x != 0.0f || goal.z != -3.0f) << goal.x << ", " << goal.z;
}

}  // namespace
