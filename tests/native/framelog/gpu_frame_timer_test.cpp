// The GPU frame timer's ring, driven by a scripted source: results read a few frames late and
// never waited for, a set not in yet asked again on the next frame, disjoint, unreadable and
// backwards answers giving no figure, a full ring leaving frames unmeasured, a silent driver given
// up, and the tick conversion. Then the frame log's side: each figure on its own frame's row,
// the row waiting a bounded number of frames, and the summary's GPU line.
#include "framelog/frame_log.h"
#include "framelog/frame_summary.h"
#include "framelog/frame_time_history.h"
#include "framelog/gpu_frame_timer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A GPU that answers each set after a scripted number of asks, with scripted timestamps.
struct ScriptedGpu {
    struct Issued {
        bool begun = false;
        bool ended = false;
        int asksLeft = 0;  // NotReady until this many asks have been answered so
        GpuQueryAnswer answer = GpuQueryAnswer::Ready;
        GpuTimestamps timestamps;
    };
    Issued sets[GpuQuerySetCount];
    // What the next issued set will answer.
    int delay = 2;
    GpuQueryAnswer answer = GpuQueryAnswer::Ready;
    bool disjoint = false;
    uint64_t frequency = 1000000000;  // nanoseconds
    uint64_t nextStart = 1000;
    uint64_t nextSpan = 5000000;  // 5 ms
    bool refuseBegin = false;
    int reads = 0;
    int begins = 0;

    static ScriptedGpu* current;
    static bool Begin(uint32_t set)
    {
        ScriptedGpu& g = *current;
        if (g.refuseBegin) return false;
        ++g.begins;
        Issued& issued = g.sets[set];
        issued = Issued{};
        issued.begun = true;
        issued.asksLeft = g.delay;
        issued.answer = g.answer;
        issued.timestamps = GpuTimestamps{g.disjoint, g.frequency, g.nextStart, g.nextStart + g.nextSpan};
        g.nextStart += 100000000;
        return true;
    }
    static void End(uint32_t set)
    {
        EXPECT_TRUE(current->sets[set].begun);
        current->sets[set].ended = true;
    }
    static GpuQueryAnswer Read(uint32_t set, GpuTimestamps& out)
    {
        ScriptedGpu& g = *current;
        ++g.reads;
        Issued& issued = g.sets[set];
        EXPECT_TRUE(issued.ended) << "a set read before its frame ended";
        if (issued.asksLeft > 0) {
            --issued.asksLeft;
            return GpuQueryAnswer::NotReady;
        }
        if (issued.answer == GpuQueryAnswer::Ready) out = issued.timestamps;
        return issued.answer;
    }
    GpuQuerySource Source() const
    {
        GpuQuerySource source;
        source.beginSet = Begin;
        source.endSet = End;
        source.readSet = Read;
        return source;
    }
};
ScriptedGpu* ScriptedGpu::current = nullptr;

class GpuFrameTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptedGpu::current = &gpu;
        StartGpuFrameTimer(timer, gpu.Source());
    }
    // One frame: collect, begin, end. Returns the figures settled at its start.
    std::vector<GpuFrameTime> Frame(bool* begun = nullptr)
    {
        GpuFrameTime out[GpuQuerySetCount];
        const uint32_t n = CollectGpuFrameTimes(timer, out);
        const bool b = BeginGpuFrame(timer);
        if (begun != nullptr) *begun = b;
        EndGpuFrame(timer);
        return std::vector<GpuFrameTime>(out, out + n);
    }

    ScriptedGpu gpu;
    GpuFrameTimerRecord timer;
};

TEST_F(GpuFrameTimerTest, EachFramesFigureComesAFewFramesLateWithItsFrameNumber)
{
    gpu.delay = 2;  // each set answers on the third ask
    std::vector<GpuFrameTime> all;
    for (int f = 0; f < 10; ++f) {
        gpu.nextSpan = 1000000 * static_cast<uint64_t>(f + 1);  // frame f took f + 1 ms
        const std::vector<GpuFrameTime> got = Frame();
        if (f < 3) EXPECT_TRUE(got.empty()) << "frame " << f;
        all.insert(all.end(), got.begin(), got.end());
    }
    // Frame f's set is asked at the start of frames f + 1, f + 2 and f + 3, answering the third time.
    ASSERT_EQ(all.size(), 7u);
    for (uint64_t f = 0; f < all.size(); ++f) {
        EXPECT_EQ(all[f].frame, f);
        EXPECT_EQ(all[f].nanoseconds, static_cast<int64_t>(1000000 * (f + 1)));
    }
    EXPECT_EQ(timer.measured, 7u);
    EXPECT_EQ(timer.unmeasured, 0u);
}

TEST_F(GpuFrameTimerTest, ASetThatIsNotInIsAskedAgainOnEveryFrameAndNeverWaitedFor)
{
    gpu.delay = 5;
    Frame();
    for (int f = 1; f <= 5; ++f) {
        gpu.reads = 0;
        const std::vector<GpuFrameTime> got = Frame();
        // Asked once a frame, for each set issued so far: never a loop of asks.
        EXPECT_EQ(gpu.reads, f) << "frame " << f;
        EXPECT_TRUE(got.empty());
    }
    const std::vector<GpuFrameTime> got = Frame();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].frame, 0u);
    EXPECT_EQ(got[0].nanoseconds, 5000000);
}

TEST_F(GpuFrameTimerTest, AnAnswerThatCannotBeTrustedGivesNoFigureNeverAWrongOne)
{
    struct Case {
        const char* name;
        GpuQueryAnswer answer;
        bool disjoint;
        uint64_t frequency;
        uint64_t span;
        int64_t expected;
    };
    const Case cases[] = {
        {"a good answer", GpuQueryAnswer::Ready, false, 1000000000, 7900000, 7900000},
        {"disjoint: the clock changed", GpuQueryAnswer::Ready, true, 1000000000, 7900000, -1},
        {"unreadable: a lost device", GpuQueryAnswer::Failed, false, 1000000000, 7900000, -1},
        {"no frequency", GpuQueryAnswer::Ready, false, 0, 7900000, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        gpu.delay = 0;
        gpu.answer = c.answer;
        gpu.disjoint = c.disjoint;
        gpu.frequency = c.frequency;
        gpu.nextSpan = c.span;
        Frame();
        const std::vector<GpuFrameTime> got = Frame();
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].frame, 0u) << c.name;
        EXPECT_EQ(got[0].nanoseconds, c.expected) << c.name;
        // The set is free again either way: the next frames are measured.
        EXPECT_EQ(timer.sets[0].state, GpuSetState::Free) << c.name;
    }
}

TEST_F(GpuFrameTimerTest, AFullRingLeavesFramesUnmeasuredUntilASetIsFree)
{
    gpu.delay = 1000;  // nothing answers for a long time
    bool begun = false;
    for (uint32_t f = 0; f < GpuQuerySetCount; ++f) {
        Frame(&begun);
        EXPECT_TRUE(begun) << "frame " << f;
    }
    Frame(&begun);
    EXPECT_FALSE(begun);
    EXPECT_EQ(timer.unmeasured, 1u);
    // The oldest set answers: the next frame takes it.
    gpu.sets[0].asksLeft = 0;
    const std::vector<GpuFrameTime> got = Frame(&begun);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].frame, 0u);
    EXPECT_TRUE(begun);
    EXPECT_EQ(timer.sets[0].frame, GpuQuerySetCount + 1);
}

TEST_F(GpuFrameTimerTest, ADriverThatNeverAnswersIsGivenUpAndTheRingGoesOn)
{
    gpu.delay = 1000000;
    std::vector<GpuFrameTime> all;
    for (int f = 0; f < 40; ++f) {
        const std::vector<GpuFrameTime> got = Frame();
        all.insert(all.end(), got.begin(), got.end());
    }
    ASSERT_FALSE(all.empty());
    for (const GpuFrameTime& t : all) EXPECT_EQ(t.nanoseconds, -1);
    EXPECT_EQ(all[0].frame, 0u);
    EXPECT_GT(timer.givenUp, 0u);
    // Sets were used again after being given up.
    EXPECT_GT(gpu.begins, static_cast<int>(GpuQuerySetCount));
}

TEST_F(GpuFrameTimerTest, AFrameTheSourceCouldNotBeginIsUnmeasured)
{
    gpu.refuseBegin = true;
    bool begun = true;
    Frame(&begun);
    EXPECT_FALSE(begun);
    EXPECT_EQ(timer.frames, 1u);
    gpu.refuseBegin = false;
    Frame(&begun);
    EXPECT_TRUE(begun);
    EXPECT_EQ(timer.sets[0].frame, 1u);
}

TEST_F(GpuFrameTimerTest, AFrameLeftWithoutItsEndFreesItsSet)
{
    GpuFrameTime out[GpuQuerySetCount];
    CollectGpuFrameTimes(timer, out);
    ASSERT_TRUE(BeginGpuFrame(timer));  // no EndGpuFrame: the loop left the frame early
    Frame();
    EXPECT_EQ(timer.sets[0].state, GpuSetState::Free);
    EXPECT_EQ(timer.unmeasured, 1u);
}

TEST(GpuFrameTimerInactiveTest, WithoutASourceNothingHappens)
{
    GpuFrameTimerRecord timer;
    StartGpuFrameTimer(timer, GpuQuerySource{});
    EXPECT_FALSE(timer.active);
    EXPECT_FALSE(BeginGpuFrame(timer));
    EndGpuFrame(timer);
    GpuFrameTime out[GpuQuerySetCount];
    EXPECT_EQ(CollectGpuFrameTimes(timer, out), 0u);
}

TEST(GpuTimestampsTest, TicksBecomeNanosecondsAtAnyFrequency)
{
    struct Case {
        const char* name;
        GpuTimestamps t;
        int64_t expected;
    };
    const Case cases[] = {
        {"1 GHz: ticks are nanoseconds", {false, 1000000000, 100, 7900100}, 7900000},
        {"Wine's 1 GHz stamps near the top of the range", {false, 1000000000, ~0ull - 20000000, ~0ull - 1}, 19999999},
        {"19.2 MHz, rounded to the nearest", {false, 19200000, 0, 151680}, 7900000},
        {"12 GHz, beyond exact integers", {false, 12000000000ull, 0, 94800000}, 7900000},
        {"whole seconds and a rest", {false, 3000000000ull, 0, 7500000000ull}, 2500000000},
        {"a span of zero", {false, 1000000000, 5, 5}, 0},
        {"the end before the start", {false, 1000000000, 10, 5}, -1},
        {"disjoint", {true, 1000000000, 0, 10}, -1},
        {"no frequency", {false, 0, 0, 10}, -1},
        {"a span of weeks is a broken counter", {false, 1000, 0, 2000000000ull}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(GpuTimestampsToNanoseconds(c.t), c.expected) << c.name;
}

// ---- The frame log's side ----

constexpr int64_t GpuTestTicksPerSecond = 1000000;

class FrameLogGpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFrameTiming(GpuTestTicksPerSecond);
        path = ::testing::TempDir() + "vantorel_gpu_frame_log_test.csv";
        ASSERT_TRUE(OpenFrameLog(std::fopen(path.c_str(), "wb")));
    }
    void TearDown() override
    {
        if (FrameLogIsOpen()) CloseFrameLog();
        FrameTiming = FrameTimingRecord{};
    }
    // A frame of 10 ms, 1 ms of it in Present.
    void PresentFrame()
    {
        const int64_t start = 10000 * static_cast<int64_t>(FrameTiming.frames);
        NoteFrameWorkStart(start);
        NotePresentStart(start + 9000);
        NotePresentEnd(start + 10000);
    }
    std::vector<std::string> GpuColumn()
    {
        std::vector<std::string> column;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::string line;
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
            if (c != '\n') {
                line += static_cast<char>(c);
                continue;
            }
            column.push_back(line.substr(line.rfind(',') + 1));
            line.clear();
        }
        std::fclose(file);
        column.erase(column.begin());  // the header
        return column;
    }

    std::string path;
};

TEST_F(FrameLogGpuTest, EachFigureGoesOnTheRowOfTheFrameItMeasuredThoughItComesLater)
{
    ExpectGpuFrameTimes(true);
    for (uint64_t f = 0; f < 30; ++f) {
        // Figures arrive three frames late; frame 5's never comes, frame 7 had none at all.
        if (f >= 3 && f - 3 != 5) NoteGpuFrameTime(f - 3, f - 3 == 7 ? -1 : 2000000 + 1000 * static_cast<int64_t>(f - 3));
        PresentFrame();
        // A row waits: at most FrameLogGpuWaitFrames rows are held.
        EXPECT_LE(FrameTiming.heldCount, FrameLogGpuWaitFrames);
    }
    ASSERT_TRUE(CloseFrameLog());
    const std::vector<std::string> column = GpuColumn();
    ASSERT_EQ(column.size(), 30u);
    for (uint64_t f = 0; f < 30; ++f) {
        std::string expected;
        if (f + 3 < 30 && f != 5 && f != 7) {
            char text[32];
            std::snprintf(text, sizeof text, "2.%03d", static_cast<int>(f));
            expected = text;
        }
        EXPECT_EQ(column[f], expected) << "row " << f;
    }
    const FrameSummary summary = SummarizeFrameLog();
    EXPECT_EQ(summary.frames, 30u);
    EXPECT_EQ(summary.framesWithGpuTime, 25u);
}

TEST_F(FrameLogGpuTest, ARowWaitsABoundedNumberOfFramesForAFigureThatNeverComes)
{
    ExpectGpuFrameTimes(true);
    for (uint32_t f = 0; f + 1 < FrameLogGpuWaitFrames; ++f) {
        PresentFrame();
        EXPECT_EQ(FrameTiming.heldCount, f + 1);
    }
    // The FrameLogGpuWaitFrames-th frame, counting row 0's own: row 0 leaves, without a figure.
    PresentFrame();
    EXPECT_EQ(FrameTiming.heldCount, FrameLogGpuWaitFrames - 1);
    EXPECT_EQ(FrameTiming.firstHeld, 1u);
    // A figure for it now is dropped, not put on another row.
    NoteGpuFrameTime(0, 5000000);
    ASSERT_TRUE(CloseFrameLog());
    for (const std::string& cell : GpuColumn()) EXPECT_EQ(cell, "");
    EXPECT_EQ(SummarizeFrameLog().framesWithGpuTime, 0u);
}

TEST_F(FrameLogGpuTest, AFrameKnownToHaveNoFigureAndALogWithoutGpuTimesDoNotWait)
{
    ExpectGpuFrameTimes(true);
    NoteGpuFrameTime(0, -1);  // said while frame 0 is being built, before its row exists
    PresentFrame();
    EXPECT_EQ(FrameTiming.heldCount, 0u);
    ExpectGpuFrameTimes(false);
    PresentFrame();
    EXPECT_EQ(FrameTiming.heldCount, 0u);
}

TEST(FrameSummaryGpuTest, NamesTheGpuTimeAndTheShareOfGpuBoundFrames)
{
    FrameSummaryAccumulator accumulator;
    // Ten frames of 10 ms: GPU times 5, 8.9, 9.0, 9.5 and six of 10 ms. At least 90 % of the
    // frame time is GPU-bound: 9.0 counts, 8.9 does not.
    const double gpu[] = {5.0, 8.9, 9.0, 9.5, 10.0, 10.0, 10.0, 10.0, 10.0, 10.0};
    for (double g : gpu) accumulator.AddFrame(10.0, -1, g);
    accumulator.AddFrame(10.0, -1, -1);  // one without a figure
    const FrameSummary s = accumulator.Summarize();
    EXPECT_EQ(s.framesWithGpuTime, 10u);
    EXPECT_EQ(s.gpuBoundFrames, 8u);
    EXPECT_NEAR(s.gpuTimeMedian, 10.0, 0.08);
    EXPECT_NEAR(s.gpuTimeP99, 10.0, 0.08);
    const std::string text = FormatFrameSummary(s);
    EXPECT_NE(text.find("\nGPU time: median 10.000 ms, 99th percentile 10.000 ms; GPU-bound frames 80 % "
                        "(10 of 11 frames measured)\n"),
              std::string::npos)
        << text;
}

TEST(FrameSummaryGpuTest, SaysNotAvailableWhenNoFrameHadAFigure)
{
    FrameSummaryAccumulator accumulator;
    accumulator.AddFrame(10.0, -1, -1);
    const std::string text = FormatFrameSummary(accumulator.Summarize());
    EXPECT_NE(text.find("\nGPU time: not available\n"), std::string::npos) << text;
}

// ---- The graph's ring ----

TEST(FrameTimeHistoryGpuTest, AFigureFindsItsFramesEntryAcrossWaitsAndIsDroppedWhenTheEntryIsGone)
{
    FrameTimeHistoryRecord history;
    StartFrameTimeHistory(history, GpuTestTicksPerSecond);
    RecordFrameEnd(history, 0);       // frame 0 only stamps: no entry
    RecordFrameEnd(history, 10000);   // frame 1
    RecordFrameWait(history, 50000);  // a wait
    RecordFrameEnd(history, 60000);   // frame 2
    SetFrameGpuTime(history, 1, 4.5);
    SetFrameGpuTime(history, 2, 6.0);
    SetFrameGpuTime(history, 0, 3.0);  // no entry: dropped
    ASSERT_EQ(history.count, 3u);
    EXPECT_FLOAT_EQ(FrameTimeAt(history, 0).gpuMilliseconds, 4.5f);
    EXPECT_FLOAT_EQ(FrameTimeAt(history, 1).gpuMilliseconds, -1.0f);  // the wait
    EXPECT_FLOAT_EQ(FrameTimeAt(history, 2).gpuMilliseconds, 6.0f);
    // Far behind: beyond the search depth, nothing is changed.
    for (uint32_t i = 0; i < GpuTimeSearchDepth; ++i) AddFrameTime(history, 10.0);
    SetFrameGpuTime(history, 2, 7.0);
    for (uint32_t i = 0; i < history.count; ++i) EXPECT_NE(FrameTimeAt(history, i).gpuMilliseconds, 7.0f);
}

}  // namespace
