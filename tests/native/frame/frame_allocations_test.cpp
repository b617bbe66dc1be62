// A steady-state frame makes no heap allocation: after a warm-up frame, 1000 frames of input,
// gameplay and drawing are run with every allocation counted, without and with the frame log,
// and with the frame-time graph.
#include "allocation_counter.h"
#include "bench/scripted_frame.h"
#include "framelog/frame_log.h"
#include "framelog/frame_summary.h"
#include "framelog/frame_time_history.h"
#include "framelog/gpu_frame_timer.h"
#include "native/framelog/frame_log_reader.h"
#include "pacing/frame_pacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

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
    if (tally.mallocCounted) { EXPECT_GE(tally.mallocCalls, 2u); }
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
    if (tally.mallocCounted) { EXPECT_EQ(tally.mallocCalls, 0u) << "malloc-level allocations"; }
    // The frames did their work: they drew, wrote the overlay's text, measured the CPU and
    // walked the player with the scripted keys.
    EXPECT_GT(frame.recorder.drawCallCount - drawsBefore, static_cast<uint32_t>(SteadyFrames));
    EXPECT_GT(frame.recorder.textCount - textsBefore, static_cast<uint32_t>(SteadyFrames));
    EXPECT_GT(CpuUsageMonitor.lastSampleTick, cpuSamplesBefore);
    const Float3 goal = PlayerBody.firstGoal;
    EXPECT_TRUE(goal.x != 0.0f || goal.z != -3.0f) << goal.x << ", " << goal.z;
}

// The same with the frame-time graph on: the ring wraps several times over the frames, and a
// second of frames closes every 60 of them.
TEST(FrameAllocations, SteadyStateFramesWithTheFrameTimeGraphAllocateNothing)
{
    ScriptedFrame frame;
    Settings.FrameTimeGraph = true;
    frame.Run();  // warm-up
    const uint32_t textsBefore = frame.recorder.textCount;

    StartCountingAllocations();
    for (int i = 0; i < SteadyFrames; ++i) frame.Run();
    const AllocationTally tally = StopCountingAllocations();
    Settings = SettingsRecord{};

    EXPECT_EQ(tally.newCalls, 0u) << tally.newBytes << " bytes through operator new";
    if (tally.mallocCounted) {
        EXPECT_EQ(tally.mallocCalls, 0u) << "malloc-level allocations";
    }
    // The frames drew the graph, its line and its legend: seven text lines each, a full ring,
    // figures shown.
    EXPECT_EQ(frame.recorder.textCount - textsBefore, static_cast<uint32_t>(7 * SteadyFrames));
    EXPECT_EQ(FrameTimeHistory.count, FrameTimeHistoryRecord::Capacity);
    EXPECT_NEAR(FrameTimeHistory.worstMilliseconds, scripted_frame::FrameMilliseconds, 0.005);
}

// The pacing's platform on the scripted frame's fake clock: the GPU is done at the third poll,
// a yield takes 10 microseconds, and a sleep wakes on time.
struct FakePacing {
    static inline int polls = 0;
    static int64_t ReadCounter() { return scripted_frame::FakeCounterReading(); }
    static bool PreviousFrameDone() { return ++polls % 3 == 0; }
    static void Yield() { scripted_frame::FakePlatform::milliseconds += 0.01; }
    static void SleepUntil(int64_t deadline)
    {
        const double at = static_cast<double>(deadline) * 1000.0 / static_cast<double>(scripted_frame::FakeCounterTicksPerSecond);
        if (at > scripted_frame::FakePlatform::milliseconds) scripted_frame::FakePlatform::milliseconds = at;
    }
};

// Both pacing keys on: every frame is held back by the GPU wait and the cap, and the overlay shows
// both markers, without an allocation either.
TEST(FrameAllocations, SteadyStateFramesWithBothPacingKeysAllocateNothing)
{
    ScriptedFrame frame;
    ConfigureFramePacing(FramePacing, scripted_frame::FakeCounterTicksPerSecond, 30, true, FrameGate::EventQuery);
    PacingPlatform platform;
    platform.readCounter = FakePacing::ReadCounter;
    platform.previousFrameDone = FakePacing::PreviousFrameDone;
    platform.yield = FakePacing::Yield;
    platform.sleepUntil = FakePacing::SleepUntil;
    PaceFrame(FramePacing, platform);
    frame.Run();  // warm-up
    const uint32_t textsBefore = frame.recorder.textCount;
    int64_t held = 0;

    StartCountingAllocations();
    for (int i = 0; i < SteadyFrames; ++i) {
        held += PaceFrame(FramePacing, platform);
        frame.Run();
    }
    const AllocationTally tally = StopCountingAllocations();
    FramePacing = FramePacingRecord{};

    EXPECT_EQ(tally.newCalls, 0u) << tally.newBytes << " bytes through operator new";
    if (tally.mallocCounted) { EXPECT_EQ(tally.mallocCalls, 0u) << "malloc-level allocations"; }
    // Seven text lines a frame: the two markers joined the overlay's five; and the frames were held
    // back.
    EXPECT_EQ(frame.recorder.textCount - textsBefore, static_cast<uint32_t>(7 * SteadyFrames));
    EXPECT_GT(held, 0);
}

// The frame log's counter runs at a million ticks per second, driven by the fake clock.
constexpr int64_t TicksPerSecond = 1000000;
int64_t FakeTicks()
{
    return static_cast<int64_t>(scripted_frame::FakePlatform::milliseconds * 1000.0);
}

// A GPU whose timestamp sets answer on their third ask, each frame 4 ms long.
struct AnsweringGpu {
    static inline int asksLeft[GpuQuerySetCount] = {};
    static bool Begin(uint32_t set)
    {
        asksLeft[set] = 2;
        return true;
    }
    static void End(uint32_t) {}
    static GpuQueryAnswer Read(uint32_t set, GpuTimestamps& out)
    {
        if (asksLeft[set]-- > 0) return GpuQueryAnswer::NotReady;
        out = GpuTimestamps{false, 1000000000, 1000, 4001000};
        return GpuQueryAnswer::Ready;
    }
};

// One scripted frame with the main loop's frame-log and GPU-time notes where the loop takes them:
// a stamp for every raw-input message taken in the drain, the start of the work, the figures of
// earlier frames handed to the log and the graph and the frame's first timestamp, its last one,
// and Present around nothing.
void RunLoggedFrame(ScriptedFrame& frame, const std::vector<scripted_frame::RawRecord>& input)
{
    for (std::size_t i = 0; i < input.size(); ++i) NoteRawInputTakenFromQueue(FakeTicks() + static_cast<int64_t>(i));
    ScriptedFrame::FeedInput(input);
    NoteFrameWorkStart(FakeTicks() + 100);
    GpuFrameTime figures[GpuQuerySetCount];
    const uint32_t count = CollectGpuFrameTimes(GpuFrameTimer, figures);
    for (uint32_t i = 0; i < count; ++i) {
        NoteGpuFrameTime(figures[i].frame, figures[i].nanoseconds);
        SetFrameGpuTime(FrameTimeHistory, figures[i].frame, static_cast<double>(figures[i].nanoseconds) / 1e6);
    }
    BeginGpuFrame(GpuFrameTimer);
    frame.UpdateAndRender();
    EndGpuFrame(GpuFrameTimer);
    NotePresentStart(FakeTicks());
    NotePresentEnd(FakeTicks() + 500);
    frame.EndFrame();
}

TEST(FrameAllocations, SteadyStateFramesWithTheFrameLogAllocateNothing)
{
    const std::vector<std::vector<scripted_frame::RawRecord>> script = scripted_frame::DefaultInputScript();
    ScriptedFrame frame(std::vector<std::vector<scripted_frame::RawRecord>>{});
    const std::string path = ::testing::TempDir() + "vantorel_frame_allocations_log.csv";
    StartFrameTiming(TicksPerSecond);
    ASSERT_TRUE(OpenFrameLog(std::fopen(path.c_str(), "wb")));
    StartGpuFrameTimer(GpuFrameTimer, GpuQuerySource{AnsweringGpu::Begin, AnsweringGpu::End, AnsweringGpu::Read});
    ExpectGpuFrameTimes(true);
    RunLoggedFrame(frame, script[0]);  // warm-up

    StartCountingAllocations();
    for (int i = 1; i <= SteadyFrames; ++i) RunLoggedFrame(frame, script[i % script.size()]);
    // The writer thread formats and writes the rows meanwhile: count until it has written all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (QueuedFrameLogRows() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const uint64_t queuedAtTheEnd = QueuedFrameLogRows();
    const AllocationTally tally = StopCountingAllocations();

    EXPECT_EQ(tally.newCalls, 0u) << tally.newBytes << " bytes through operator new";
    if (tally.mallocCounted) { EXPECT_EQ(tally.mallocCalls, 0u) << "malloc-level allocations"; }
    EXPECT_EQ(queuedAtTheEnd, 0u);

    // Every frame reached the file, each with the input the script gave it.
    ASSERT_TRUE(CloseFrameLog());
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const FrameLogColumns columns = ReadFrameLogColumns(file);
    std::fclose(file);
    std::remove(path.c_str());
    EXPECT_TRUE(columns.wellFormed);
    EXPECT_EQ(columns.frameTimes.size(), static_cast<std::size_t>(SteadyFrames) + 1);
    EXPECT_EQ(columns.latencies.size(), static_cast<std::size_t>(SteadyFrames) + 1);
    // Every frame but the last three, whose figures were still on their way, has its GPU time.
    EXPECT_EQ(columns.gpuTimes.size(), static_cast<std::size_t>(SteadyFrames) + 1 - 3);
    EXPECT_EQ(columns.gpuTimes.front(), 4.0);
    FrameTiming = FrameTimingRecord{};
    GpuFrameTimer = GpuFrameTimerRecord{};
}

}  // namespace
