// The frame log: what one frame's row holds from the counter readings around it, the row's text,
// the run length of --seconds, the whole path through the queue and the writer thread into a file
// and into the summary's figures, and files that fail to take the rows or the summary.
#include "framelog/frame_log.h"
#include "framelog/frame_summary.h"
#include "native/framelog/frame_log_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The tests' counter runs at a million ticks per second: one tick is a microsecond.
constexpr int64_t TicksPerSecond = 1000000;

// The readings around one frame: raw-input messages taken from the queue during the drain, then
// work and Present; the loop's waits before it, if it waited.
struct FrameReadings {
    std::vector<int64_t> inputs;
    int64_t workStart;
    int64_t presentStart;
    int64_t presentEnd;
    std::vector<int64_t> waits = {};
};

void RunFrame(const FrameReadings& f)
{
    for (int64_t waited : f.waits) NoteLoopWait(waited);
    for (int64_t taken : f.inputs) NoteRawInputTakenFromQueue(taken);
    NoteFrameWorkStart(f.workStart);
    NotePresentStart(f.presentStart);
    NotePresentEnd(f.presentEnd);
}

class FrameLogTest : public ::testing::Test {
protected:
    void SetUp() override { StartFrameTiming(TicksPerSecond); }
    void TearDown() override
    {
        if (FrameLogIsOpen()) CloseFrameLog();
        FrameTiming = FrameTimingRecord{};
    }
};

void ExpectRow(const FrameLogRow& row, const FrameLogRow& expected)
{
    SCOPED_TRACE(::testing::Message() << "frame " << expected.frame);
    EXPECT_EQ(row.frame, expected.frame);
    EXPECT_EQ(row.endTicks, expected.endTicks);
    EXPECT_EQ(row.frameTicks, expected.frameTicks);
    EXPECT_EQ(row.presentTicks, expected.presentTicks);
    EXPECT_EQ(row.workTicks, expected.workTicks);
    EXPECT_EQ(row.waitedTicks, expected.waitedTicks);
    EXPECT_EQ(row.inputs, expected.inputs);
    EXPECT_EQ(row.latencyTicks, expected.latencyTicks);
}

struct RowCase {
    FrameReadings readings;
    FrameLogRow expected;
};

TEST_F(FrameLogTest, RowsTimeEachFrameFromPresentToPresentAndItsInputFromTheOldestTaken)
{
    const RowCase frames[] = {
        // The first frame counts from the start of its own work; input before it is its own.
        {{{40}, 100, 300, 350}, {0, 250, 250, 50, 200, 1, 310}},
        // No input: the latency stays empty.
        {{{}, 400, 500, 540}, {1, 440, 190, 40, 100, 0, -1}},
        // Three messages: the oldest decides, and all three are counted.
        {{{560, 570, 590}, 600, 700, 725}, {2, 625, 185, 25, 100, 3, 165}},
        // A long Present: the latency covers it.
        {{{730}, 900, 905, 1905}, {3, 1805, 1180, 1000, 5, 1, 1175}},
    };
    for (const RowCase& c : frames) {
        RunFrame(c.readings);
        ExpectRow(FrameTiming.lastRow, c.expected);
    }
    EXPECT_EQ(FrameTiming.frames, 4u);
}

TEST_F(FrameLogTest, AWaitIsNamedApartAndLeftOutOfTheFrameAfterIt)
{
    RunFrame({{}, 100, 300, 350});
    // Five seconds minimised, woken once by a message on the way: both waits are the one wait of
    // the next row, and its frame time is what is left, from the previous Present to its own.
    RunFrame({{5000380}, 5000400, 5000500, 5000540, {3000000, 2000000}});
    ExpectRow(FrameTiming.lastRow, {1, 5000440, 190, 40, 100, 1, 160, 5000000});
    // The frame time and the wait together add up to the time between the two Presents.
    EXPECT_EQ(250 + FrameTiming.lastRow.frameTicks + FrameTiming.lastRow.waitedTicks, FrameTiming.lastRow.endTicks);
    // The wait belongs to that row only.
    RunFrame({{}, 5000600, 5000700, 5000720});
    ExpectRow(FrameTiming.lastRow, {2, 5000620, 180, 20, 100, 0, -1, -1});
    // A wait that woke at once is still a wait, however short.
    RunFrame({{}, 5000800, 5000900, 5000950, {0}});
    ExpectRow(FrameTiming.lastRow, {3, 5000850, 230, 50, 100, 0, -1, 0});
}

TEST_F(FrameLogTest, AWaitBeforeTheFirstFrameIsNoPartOfAnyRow)
{
    // Started minimised: the first frame counts from the start of its own work anyway.
    RunFrame({{}, 1000000, 1000200, 1000250, {900000}});
    ExpectRow(FrameTiming.lastRow, {0, 250, 250, 50, 200, 0, -1, -1});
    RunFrame({{}, 1000300, 1000400, 1000450});
    ExpectRow(FrameTiming.lastRow, {1, 450, 200, 50, 100, 0, -1, -1});
}

TEST_F(FrameLogTest, NothingIsNotedBeforeTheStart)
{
    FrameTiming = FrameTimingRecord{};
    RunFrame({{10, 20}, 100, 200, 300});
    EXPECT_EQ(FrameTiming.frames, 0u);
    EXPECT_EQ(FrameTiming.pendingInputs, 0u);
}

struct TextCase {
    const char* name;
    FrameLogRow row;
    int64_t ticksPerSecond;
    const char* expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class FrameLogRowTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(FrameLogRowTextTest, WritesMicrosecondsInSecondsAndMilliseconds)
{
    char text[MaxFrameLogRowText];
    const std::size_t length = FormatFrameLogRow(text, GetParam().row, GetParam().ticksPerSecond);
    EXPECT_EQ(std::string(text, length), GetParam().expected);
}

const TextCase TextCases[] = {
    {"WithoutInput", {0, 16667, 16667, 2000, 14000, 0, -1}, 1000000, "0,0.016667,16.667,2.000,14.000,0,,,,\n"},
    // A 10 MHz counter: halves of a microsecond round up.
    {"TenMegahertzWithInput", {7, 12345675, 166665, 5, 3, 3, 250000}, 10000000, "7,1.234568,16.667,0.001,0.000,3,25.000,,,\n"},
    {"LongRunBigNumbers", {4000000000ull, 36000000000000, 1000000000, 999, 1, 12, 1500, 3600000000000}, 1000000, "4000000000,36000000.000000,1000000.000,0.999,0.001,12,1.500,3600000000.000,,\n"},
    // A counter of a few gigahertz: no product overflows.
    {"ThreeGigahertz", {9, 3000000000000, 3000000000, 1500, 3, 1, 4500000000}, 3000000000, "9,1000.000000,1000.000,0.001,0.000,1,1500.000,,,\n"},
    {"AfterAWait", {31, 5736200, 16400, 2100, 14000, 0, -1, 5227900}, 1000000, "31,5.736200,16.400,2.100,14.000,0,,5227.900,,\n"},
    // Held back by the pacing for 6.25 ms, which is part of its 16.667 ms.
    {"Paced", {12, 2000000, 16667, 500, 9000, 1, 9500, -1, 6250}, 1000000, "12,2.000000,16.667,0.500,9.000,1,9.500,,6.250,\n"},
    // The GPU's figure, in nanoseconds by its own clock, rounded to the microsecond.
    {"WithGpuTime", {3, 50000, 16667, 500, 9000, 0, -1, -1, -1, 7912499}, 1000000, "3,0.050000,16.667,0.500,9.000,0,,,,7.912\n"},
    {"GpuTimeRoundsHalfUp", {4, 50000, 16667, 500, 9000, 0, -1, -1, -1, 11200500}, 1000000, "4,0.050000,16.667,0.500,9.000,0,,,,11.201\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrameLogRowTextTest, ::testing::ValuesIn(TextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

std::string TempPath(const char* name)
{
    return ::testing::TempDir() + name;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return lines;
    std::string line;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        line += static_cast<char>(c);
        if (c == '\n') lines.push_back(std::move(line)), line.clear();
    }
    if (!line.empty()) lines.push_back(line);  // a last line without its end shows up as such
    std::fclose(file);
    return lines;
}

TEST_F(FrameLogTest, EveryFrameReachesTheFileInOrderThroughTheWriterThread)
{
    const std::string path = TempPath("vantorel_frame_log_test.csv");
    ASSERT_TRUE(OpenFrameLog(std::fopen(path.c_str(), "wb")));
    EXPECT_TRUE(FrameLogIsOpen());

    // More frames than the queue holds: the writer must empty it while the frames go on. Every
    // third frame had input.
    constexpr int Frames = 40000;
    std::vector<std::string> expected;
    int64_t t = 0;
    for (int i = 0; i < Frames; ++i) {
        std::vector<int64_t> inputs;
        if (i % 3 == 0) inputs = {t + 1, t + 2};
        RunFrame({inputs, t + 3, t + 10 + i % 7, t + 20 + i % 5});
        char text[MaxFrameLogRowText];
        expected.emplace_back(text, FormatFrameLogRow(text, FrameTiming.lastRow, TicksPerSecond));
        t += 25;
        // Real frames take milliseconds; these take nanoseconds, so now and then let the writer
        // catch up (bounded) before the queue could fill.
        if (i % 4096 == 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (QueuedFrameLogRows() > 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_TRUE(CloseFrameLog());
    EXPECT_FALSE(FrameLogIsOpen());
    EXPECT_EQ(DroppedFrameLogRows(), 0u);
    EXPECT_EQ(FrameLogFailure().step, FileStep::None);

    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(Frames) + 1);
    EXPECT_EQ(lines[0], FrameLogHeader);
    for (int i = 0; i < Frames; ++i) ASSERT_EQ(lines[i + 1], expected[i]) << "row " << i;

    std::FILE* file = std::fopen(path.c_str(), "rb");
    const FrameLogColumns columns = ReadFrameLogColumns(file);
    std::fclose(file);
    EXPECT_TRUE(columns.wellFormed);
    EXPECT_EQ(columns.frameTimes.size(), static_cast<std::size_t>(Frames));
    EXPECT_EQ(columns.latencies.size(), static_cast<std::size_t>((Frames + 2) / 3));
    std::remove(path.c_str());

    // The summary counted every frame as it was presented: the same frames, input and time as the
    // file.
    const FrameSummary summary = SummarizeFrameLog();
    EXPECT_EQ(summary.frames, static_cast<uint64_t>(Frames));
    EXPECT_EQ(summary.framesWithInput, columns.latencies.size());
    double total = 0;
    for (double t : columns.frameTimes) total += t;
    EXPECT_NEAR(summary.seconds * 1000, total, 1e-6);
    EXPECT_EQ(summary.refusedFrames, 0u);
    EXPECT_EQ(summary.unwrittenRows, 0u);
}

// A stream over a "disk" that takes the header and then stalls: every later write waits until the
// test lets it go on (or, should the test hang, for at most StallLimit), then takes everything.
struct StalledDisk {
    static constexpr auto StallLimit = std::chrono::seconds(60);
    std::mutex mutex;
    std::condition_variable released;
    bool goOn = false;
    bool timedOut = false;  // a write gave up waiting: something waited for the disk
    std::string written;

    static ssize_t Write(void* cookie, const char* data, std::size_t size)
    {
        auto* disk = static_cast<StalledDisk*>(cookie);
        std::unique_lock<std::mutex> lock(disk->mutex);
        if (disk->written.size() >= std::strlen(FrameLogHeader) &&
            !disk->released.wait_for(lock, StallLimit, [disk] { return disk->goOn; })) {
            disk->timedOut = true;
        }
        disk->written.append(data, size);
        return static_cast<ssize_t>(size);
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            goOn = true;
        }
        released.notify_all();
    }
    std::FILE* Open()
    {
        cookie_io_functions_t functions{};
        functions.write = Write;
        std::FILE* file = fopencookie(this, "w", functions);
        // Unbuffered: the header and every batch of rows meet the disk in their own write.
        if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
        return file;
    }
};

TEST_F(FrameLogTest, RowsThatFindTheQueueFullAreLeftOutOfTheFileButNotOutOfTheSummary)
{
    StalledDisk disk;
    ASSERT_TRUE(OpenFrameLog(disk.Open()));
    // While the disk stalls the writer holds one batch of rows at most, the queue fills, and the
    // frames go on without waiting. Their last SlowFrames are slow, long after the queue filled:
    // those rows never reach the file, and the summary still has to see them.
    constexpr int64_t Frames = 2 * static_cast<int64_t>(FrameLogQueueCapacity) + 1000;
    constexpr int64_t SlowFrames = 1000;
    constexpr int64_t FastTicks = 10, SlowTicks = 40000;  // 10 µs and 40 ms
    int64_t t = 0;
    for (int64_t i = 0; i < Frames; ++i) {
        const int64_t length = i < Frames - SlowFrames ? FastTicks : SlowTicks;
        RunFrame({{}, t, t + length / 2, t + length});
        t += length;
    }
    const uint64_t dropped = DroppedFrameLogRows();
    disk.Release();
    EXPECT_TRUE(CloseFrameLog());
    EXPECT_FALSE(disk.timedOut) << "the frames waited for the disk";

    // The rows that found room are in the file, in order, none of them a slow frame's; the others
    // are counted.
    ASSERT_EQ(disk.written.compare(0, std::strlen(FrameLogHeader), FrameLogHeader), 0);
    uint64_t rows = 0;
    long long previous = -1;
    for (std::size_t at = std::strlen(FrameLogHeader); at < disk.written.size(); ++rows) {
        const std::size_t end = disk.written.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "a row without its line end";
        const long long frame = std::stoll(disk.written.substr(at, end - at));
        ASSERT_GT(frame, previous) << "row " << rows;
        previous = frame;
        at = end + 1;
    }
    EXPECT_LT(previous, Frames - SlowFrames);
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(rows + dropped, static_cast<uint64_t>(Frames));
    EXPECT_EQ(DroppedFrameLogRows(), dropped);

    // The summary counts every frame: the slow ones, whose rows were all dropped, are its slowest
    // 1 % and beyond.
    const FrameSummary summary = SummarizeFrameLog();
    EXPECT_EQ(summary.frames, static_cast<uint64_t>(Frames));
    EXPECT_EQ(summary.unwrittenRows, dropped);
    EXPECT_NEAR(summary.seconds,
                ((Frames - SlowFrames) * FastTicks + SlowFrames * SlowTicks) / static_cast<double>(TicksPerSecond),
                1e-6);
    EXPECT_NEAR(summary.frameTimeP99, 40.0, 40.0 / MillisecondHistogram::BinsPerDoubling);
    EXPECT_NEAR(summary.onePercentLowFramesPerSecond, 25.0, 25.0 / (MillisecondHistogram::BinsPerDoubling - 1));
    const std::string text = FormatFrameSummary(summary);
    EXPECT_NE(text.find("Frame log: " + std::to_string(Frames) + " frames in "), std::string::npos) << text;
    EXPECT_NE(text.find("\n" + std::to_string(dropped) + " rows not written: the disk fell behind\n"), std::string::npos)
        << text;
}

TEST_F(FrameLogTest, OpeningFailsWithoutAFileOrACounter)
{
    EXPECT_FALSE(OpenFrameLog(nullptr));
    FrameTiming = FrameTimingRecord{};  // no counter frequency yet
    EXPECT_FALSE(OpenFrameLog(std::tmpfile()));
    EXPECT_FALSE(FrameLogIsOpen());
    EXPECT_FALSE(CloseFrameLog());
}

TEST_F(FrameLogTest, RefusedFramesAreCountedForTheSummary)
{
    ASSERT_TRUE(OpenFrameLog(std::tmpfile()));
    RunFrame({{}, 0, 10, 20});
    NoteFrameRefused();
    RunFrame({{}, 30, 40, 50});
    NoteFrameRefused();
    RunFrame({{}, 60, 70, 80});
    EXPECT_TRUE(CloseFrameLog());
    const FrameSummary summary = SummarizeFrameLog();
    EXPECT_EQ(summary.frames, 3u);
    EXPECT_EQ(summary.refusedFrames, 2u);
}

// A stream over a "disk" that takes the first bytes it is given and then fails with ENOSPC, and
// whose closing can fail with EIO: a full disk or a lost device in the middle of a run.
struct FailingDisk {
    std::size_t room = 0;  // bytes it still takes
    bool closeFails = false;
    std::string written;

    static ssize_t Write(void* cookie, const char* data, std::size_t size)
    {
        auto* disk = static_cast<FailingDisk*>(cookie);
        const std::size_t taken = size < disk->room ? size : disk->room;
        disk->written.append(data, taken);
        disk->room -= taken;
        if (taken < size) errno = ENOSPC;
        return static_cast<ssize_t>(taken);
    }
    static int Close(void* cookie)
    {
        if (!static_cast<FailingDisk*>(cookie)->closeFails) return 0;
        errno = EIO;
        return -1;
    }
    std::FILE* Open()
    {
        cookie_io_functions_t functions{};
        functions.write = Write;
        functions.close = Close;
        return fopencookie(this, "w", functions);
    }
};

struct FailingLogCase {
    const char* name;
    std::size_t room;  // bytes the disk takes before it is full
    bool closeFails;
    FileStep expectedStep;
    int expectedError;
};

void PrintTo(const FailingLogCase& c, std::ostream* os) { *os << c.name; }

class FailingLogTest : public FrameLogTest, public ::testing::WithParamInterface<FailingLogCase> {};

TEST_P(FailingLogTest, TheFirstFailureIsKeptAndTheSummaryStillCountsEveryFrame)
{
    const FailingLogCase& c = GetParam();
    FailingDisk disk{c.room, c.closeFails, {}};
    std::FILE* file = disk.Open();
    ASSERT_NE(file, nullptr);
    // Unbuffered, every batch of rows meets the disk in its write, however the writer thread's
    // wake-ups split the run: the failing step does not depend on timing.
    std::setvbuf(file, nullptr, _IONBF, 0);
    ASSERT_TRUE(OpenFrameLog(file));
    constexpr int Frames = 3000;
    for (int64_t i = 0; i < Frames; ++i) RunFrame({{i * 100 + 1}, i * 100 + 5, i * 100 + 50, i * 100 + 90});

    EXPECT_EQ(CloseFrameLog(), c.expectedStep == FileStep::None);
    const FileFailure failure = FrameLogFailure();
    EXPECT_EQ(failure.step, c.expectedStep);
    EXPECT_EQ(failure.error, c.expectedError);
    // What reached the disk is the header and whole rows up to where it filled.
    ASSERT_GE(disk.written.size(), std::strlen(FrameLogHeader));
    EXPECT_EQ(disk.written.compare(0, std::strlen(FrameLogHeader), FrameLogHeader), 0);
    if (c.room >= 1000000) {
        EXPECT_EQ(std::count(disk.written.begin(), disk.written.end(), '\n'), Frames + 1);
    }

    const FrameSummary summary = SummarizeFrameLog();
    EXPECT_EQ(summary.frames, static_cast<uint64_t>(Frames));
    EXPECT_EQ(summary.framesWithInput, static_cast<uint64_t>(Frames));
    // Every frame but the first (which counts from its own work) lasted 100 ticks.
    EXPECT_NEAR(summary.frameTimeP99, 0.1, 0.001);
}

// A disk that fills and then has room again (a file deleted elsewhere): the file keeps the rows up
// to the failure and nothing after a gap, and the room is left for the summary.
TEST_F(FrameLogTest, AfterAFailureNothingMoreIsWrittenEvenWhenTheDiskHasRoomAgain)
{
    FailingDisk disk{2000, false, {}};
    std::FILE* file = disk.Open();
    ASSERT_NE(file, nullptr);
    std::setvbuf(file, nullptr, _IONBF, 0);
    ASSERT_TRUE(OpenFrameLog(file));
    for (int64_t i = 0; i < 500; ++i) RunFrame({{}, i * 100 + 5, i * 100 + 50, i * 100 + 90});
    // The writer takes the rows off the queue after it has met the full disk.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (QueuedFrameLogRows() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(QueuedFrameLogRows(), 0u);
    ASSERT_EQ(disk.written.size(), 2000u);
    disk.room = 1000000;
    for (int64_t i = 500; i < 1000; ++i) RunFrame({{}, i * 100 + 5, i * 100 + 50, i * 100 + 90});
    EXPECT_FALSE(CloseFrameLog());
    EXPECT_EQ(disk.written.size(), 2000u);
    EXPECT_EQ(FrameLogFailure().step, FileStep::Write);
    EXPECT_EQ(SummarizeFrameLog().frames, 1000u);
}

const FailingLogCase FailingLogCases[] = {
    // The header and a few hundred rows fit; the rest of the run's rows find the disk full.
    {"DiskFillsDuringTheRun", 12000, false, FileStep::Write, ENOSPC},
    // Not a byte of the rows fits.
    {"DiskFullAfterTheHeader", std::strlen(FrameLogHeader), false, FileStep::Write, ENOSPC},
    {"EveryRowFitsButClosingFails", 1000000, true, FileStep::Close, EIO},
    {"NothingFails", 1000000, false, FileStep::None, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, FailingLogTest, ::testing::ValuesIn(FailingLogCases),
                         [](const ::testing::TestParamInfo<FailingLogCase>& info) { return info.param.name; });

struct WholeFileCase {
    const char* name;
    std::size_t room;
    bool closeFails;
    std::size_t textBytes;
    FileStep expectedStep;
    int expectedError;
};

void PrintTo(const WholeFileCase& c, std::ostream* os) { *os << c.name; }

class WholeFileTest : public ::testing::TestWithParam<WholeFileCase> {};

TEST_P(WholeFileTest, ReportsTheFirstStepThatFailed)
{
    const WholeFileCase& c = GetParam();
    FailingDisk disk{c.room, c.closeFails, {}};
    const std::string text(c.textBytes, 'x');
    const FileFailure failure = WriteWholeFile(disk.Open(), text);
    EXPECT_EQ(failure.step, c.expectedStep);
    EXPECT_EQ(failure.error, c.expectedError);
    if (c.expectedStep == FileStep::None) {
        EXPECT_EQ(disk.written, text);
    }
}

const WholeFileCase WholeFileCases[] = {
    {"Written", 1000, false, 200, FileStep::None, 0},
    // A short text waits in the stream's buffer: the flush is what meets the full disk.
    {"ShortTextOnAFullDisk", 0, false, 200, FileStep::Flush, ENOSPC},
    // A text longer than the buffer goes out during the write itself.
    {"LongTextOnAFullDisk", 1000, false, 100000, FileStep::Write, ENOSPC},
    {"ClosingFails", 1000, true, 200, FileStep::Close, EIO},
};

INSTANTIATE_TEST_SUITE_P(Cases, WholeFileTest, ::testing::ValuesIn(WholeFileCases),
                         [](const ::testing::TestParamInfo<WholeFileCase>& info) { return info.param.name; });

TEST(WholeFile, NoFileIsAFailedWrite)
{
    EXPECT_EQ(WriteWholeFile(nullptr, "text").step, FileStep::Write);
}

TEST(FileFailureText, NamesTheFileTheStepAndTheReason)
{
    EXPECT_EQ(DescribeFileFailure(L"the frame log", L"logs\\frames.csv", FileFailure{FileStep::Write, ENOSPC}),
              L"Unable to write the frame log \"logs\\frames.csv\": a write failed (No space left on device).");
    EXPECT_EQ(DescribeFileFailure(L"the frame log summary", L"f.summary.txt", FileFailure{FileStep::Flush, ENOSPC}),
              L"Unable to write the frame log summary \"f.summary.txt\": writing out the buffered text failed "
              L"(No space left on device).");
    // Without an error number there is no reason to give.
    EXPECT_EQ(DescribeFileFailure(L"the frame log", L"f.csv", FileFailure{FileStep::Close, 0}),
              L"Unable to write the frame log \"f.csv\": closing the file failed.");
}

}  // namespace
