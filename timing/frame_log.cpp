// The frame log's bookkeeping, its row text and its background writer (see frame_log.h).
// Portable.
#include "timing/frame_log.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr auto WriteInterval = std::chrono::milliseconds(100);
// Rows formatted into one write.
constexpr std::size_t RowsPerWrite = 256;

// The rows between the frame loop (the only producer) and the writer (the only consumer). Each
// side writes only its own counter, so neither ever waits for the other.
struct RowQueue {
    FrameLogRow rows[FrameLogQueueCapacity];
    std::atomic<uint64_t> pushed{0};
    std::atomic<uint64_t> popped{0};
    std::atomic<uint64_t> dropped{0};
};

struct LogWriter {
    std::FILE* file = nullptr;
    int64_t ticksPerSecond = 0;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool started = false;   // guarded by mutex
    bool stopping = false;  // guarded by mutex
    std::atomic<bool> open{false};
    // The writer thread's, or the closer's after the join:
    FileFailure failure;
    char text[RowsPerWrite * MaxFrameLogRowText];

    // A start-up failure leaves the entry point with the log still open: the thread is stopped
    // and the file closed as the process exits, since a running std::thread would end it through
    // std::terminate instead.
    ~LogWriter()
    {
        if (open) CloseFrameLog();
    }
};

RowQueue Queue;
LogWriter Writer;
// Every frame presented while the log is open, for the summary: the frame loop's alone, so the
// rows the queue had no room for are in it as well.
FrameSummaryAccumulator Summary;

double ToMilliseconds(int64_t ticks, int64_t ticksPerSecond)
{
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(ticksPerSecond);
}

// Keeps the first failure: what follows it is often only its consequence.
void NoteFailure(FileFailure& failure, FileStep step, int error)
{
    if (failure.step == FileStep::None) failure = FileFailure{step, error};
}

bool PushRow(const FrameLogRow& row)
{
    const uint64_t pushed = Queue.pushed.load(std::memory_order_relaxed);
    if (pushed - Queue.popped.load(std::memory_order_acquire) >= FrameLogQueueCapacity) {
        Queue.dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Queue.rows[pushed % FrameLogQueueCapacity] = row;
    Queue.pushed.store(pushed + 1, std::memory_order_release);
    return true;
}

// Formats and writes every row queued so far; a failure is noted in Writer.failure.
void WriteQueuedRows()
{
    uint64_t popped = Queue.popped.load(std::memory_order_relaxed);
    const uint64_t pushed = Queue.pushed.load(std::memory_order_acquire);
    while (popped < pushed) {
        const uint64_t batchEnd = pushed - popped > RowsPerWrite ? popped + RowsPerWrite : pushed;
        std::size_t length = 0;
        for (; popped < batchEnd; ++popped) {
            const FrameLogRow& row = Queue.rows[popped % FrameLogQueueCapacity];
            char line[MaxFrameLogRowText];
            const std::size_t n = FormatFrameLogRow(line, row, Writer.ticksPerSecond);
            std::memcpy(Writer.text + length, line, n);
            length += n;
        }
        // The slots are free again once their text is out of them.
        Queue.popped.store(popped, std::memory_order_release);
        errno = 0;
        if (std::fwrite(Writer.text, 1, length, Writer.file) != length)
            NoteFailure(Writer.failure, FileStep::Write, errno);
    }
    // Flushed at every interval, so a run that is cut short loses at most the last interval.
    errno = 0;
    if (std::fflush(Writer.file) != 0) NoteFailure(Writer.failure, FileStep::Flush, errno);
}

void RunWriter()
{
    std::unique_lock<std::mutex> lock(Writer.mutex);
    Writer.started = true;
    Writer.wake.notify_all();
    while (!Writer.stopping) {
        Writer.wake.wait_for(lock, WriteInterval);
        lock.unlock();
        WriteQueuedRows();
        lock.lock();
    }
}

// ticks as whole microseconds, rounded to the nearest; split so that no product overflows for any
// counter frequency below a few gigahertz.
int64_t ToMicroseconds(int64_t ticks, int64_t ticksPerSecond)
{
    constexpr int64_t MicrosecondsPerSecond = 1000000;
    const bool negative = ticks < 0;
    const int64_t magnitude = negative ? -ticks : ticks;
    const int64_t whole = magnitude / ticksPerSecond;
    const int64_t rest = magnitude % ticksPerSecond;
    const int64_t micro = whole * MicrosecondsPerSecond + (rest * MicrosecondsPerSecond + ticksPerSecond / 2) / ticksPerSecond;
    return negative ? -micro : micro;
}

// Appends microseconds as a decimal number of units (1 000 000 per second or 1000 per
// millisecond) with exactly the digits that keep every microsecond. Integer arithmetic only, so
// the text does not depend on the C library's locale.
void AppendFixed(char*& cursor, const char* end, int64_t microseconds, int64_t microsecondsPerUnit, int digits)
{
    const char* sign = microseconds < 0 ? "-" : "";
    const int64_t magnitude = microseconds < 0 ? -microseconds : microseconds;
    const int n = std::snprintf(cursor, static_cast<std::size_t>(end - cursor), "%s%lld.%0*lld", sign,
                                static_cast<long long>(magnitude / microsecondsPerUnit), digits,
                                static_cast<long long>(magnitude % microsecondsPerUnit));
    if (n > 0) cursor += n < end - cursor ? n : end - cursor - 1;
}

void AppendText(char*& cursor, const char* end, const char* text)
{
    const int n = std::snprintf(cursor, static_cast<std::size_t>(end - cursor), "%s", text);
    if (n > 0) cursor += n < end - cursor ? n : end - cursor - 1;
}

}  // namespace

FrameTimingRecord FrameTiming;

std::size_t FormatFrameLogRow(char (&out)[MaxFrameLogRowText], const FrameLogRow& row, int64_t ticksPerSecond)
{
    constexpr int64_t PerSecond = 1000000, PerMillisecond = 1000;
    char* cursor = out;
    const char* end = out + MaxFrameLogRowText;
    const int n = std::snprintf(cursor, MaxFrameLogRowText, "%llu,", static_cast<unsigned long long>(row.frame));
    if (n > 0) cursor += n;
    AppendFixed(cursor, end, ToMicroseconds(row.endTicks, ticksPerSecond), PerSecond, 6);
    AppendText(cursor, end, ",");
    AppendFixed(cursor, end, ToMicroseconds(row.frameTicks, ticksPerSecond), PerMillisecond, 3);
    AppendText(cursor, end, ",");
    AppendFixed(cursor, end, ToMicroseconds(row.presentTicks, ticksPerSecond), PerMillisecond, 3);
    AppendText(cursor, end, ",");
    AppendFixed(cursor, end, ToMicroseconds(row.workTicks, ticksPerSecond), PerMillisecond, 3);
    char inputs[16];
    std::snprintf(inputs, sizeof inputs, ",%u,", static_cast<unsigned>(row.inputs));
    AppendText(cursor, end, inputs);
    if (row.inputs > 0) AppendFixed(cursor, end, ToMicroseconds(row.latencyTicks, ticksPerSecond), PerMillisecond, 3);
    AppendText(cursor, end, ",");
    if (row.waitedTicks >= 0) AppendFixed(cursor, end, ToMicroseconds(row.waitedTicks, ticksPerSecond), PerMillisecond, 3);
    AppendText(cursor, end, ",");
    if (row.pacedTicks >= 0) AppendFixed(cursor, end, ToMicroseconds(row.pacedTicks, ticksPerSecond), PerMillisecond, 3);
    AppendText(cursor, end, "\n");
    return static_cast<std::size_t>(cursor - out);
}

void StartFrameTiming(int64_t ticksPerSecond, double runSeconds)
{
    FrameTiming = FrameTimingRecord{};
    FrameTiming.active = ticksPerSecond > 0;
    FrameTiming.ticksPerSecond = ticksPerSecond;
    if (runSeconds > 0) FrameTiming.runLimitTicks = std::llround(runSeconds * static_cast<double>(ticksPerSecond));
}

void NoteRawInputTakenFromQueue(int64_t now)
{
    FrameTimingRecord& t = FrameTiming;
    if (!t.active) return;
    if (t.pendingInputs == 0) t.oldestInput = now;
    ++t.pendingInputs;
}

void NoteLoopWait(int64_t waitedTicks)
{
    FrameTimingRecord& t = FrameTiming;
    if (!t.active || waitedTicks < 0) return;
    t.waited = true;
    t.waitedTicks += waitedTicks;
}

void NoteFramePaced(int64_t pacedTicks)
{
    if (FrameTiming.active) FrameTiming.pacedTicks = pacedTicks;
}

void NoteFrameWorkStart(int64_t now)
{
    FrameTimingRecord& t = FrameTiming;
    if (!t.active) return;
    if (t.frames == 0) {
        t.firstWorkStart = now;
        t.waited = false;
        t.waitedTicks = 0;
    }
    t.workStart = now;
}

void NotePresentStart(int64_t now)
{
    if (FrameTiming.active) FrameTiming.presentStart = now;
}

void NotePresentEnd(int64_t now)
{
    FrameTimingRecord& t = FrameTiming;
    if (!t.active) return;
    FrameLogRow row;
    row.frame = t.frames;
    row.endTicks = now - t.firstWorkStart;
    // The first frame has no earlier Present: it counts from the start of its own work, so the
    // frame times and the waits add up to the time since the start of the first frame.
    row.frameTicks = now - (t.frames == 0 ? t.firstWorkStart : t.previousPresentEnd) - t.waitedTicks;
    row.waitedTicks = t.waited ? t.waitedTicks : -1;
    row.presentTicks = now - t.presentStart;
    row.workTicks = t.presentStart - t.workStart;
    row.inputs = t.pendingInputs;
    row.latencyTicks = t.pendingInputs > 0 ? now - t.oldestInput : -1;
    row.pacedTicks = t.pacedTicks;

    t.pendingInputs = 0;
    t.waited = false;
    t.waitedTicks = 0;
    t.pacedTicks = -1;
    t.previousPresentEnd = now;
    ++t.frames;
    t.lastRow = row;
    if (Writer.open.load(std::memory_order_relaxed)) {
        // The summary describes the frames, not the file: a frame counts whether or not its row
        // finds room in the queue. A few integer steps into fixed bins, no allocation.
        Summary.AddFrame(ToMilliseconds(row.frameTicks, t.ticksPerSecond),
                         row.inputs > 0 ? ToMilliseconds(row.latencyTicks, t.ticksPerSecond) : -1);
        PushRow(row);
    }
}

void NoteFrameRefused()
{
    if (FrameTiming.active) ++FrameTiming.refusedFrames;
}

bool RunLengthReached(int64_t now)
{
    return RunTicksLeft(now) == 0;
}

int64_t RunTicksLeft(int64_t now)
{
    const FrameTimingRecord& t = FrameTiming;
    if (!t.active || t.runLimitTicks < 0 || t.frames == 0) return -1;
    const int64_t left = t.runLimitTicks - (now - t.firstWorkStart);
    return left > 0 ? left : 0;
}

bool OpenFrameLog(std::FILE* file)
{
    if (file == nullptr) return false;
    if (Writer.open || FrameTiming.ticksPerSecond <= 0) {
        std::fclose(file);
        return false;
    }
    // The header is written here, not by the writer: the stream sets up its buffer on its first
    // write, and that allocation belongs to start-up, not to a frame.
    if (std::fputs(FrameLogHeader, file) < 0 || std::fflush(file) != 0) {
        std::fclose(file);
        return false;
    }
    Queue.pushed = 0;
    Queue.popped = 0;
    Queue.dropped = 0;
    Writer.file = file;
    Writer.ticksPerSecond = FrameTiming.ticksPerSecond;
    Writer.started = false;
    Writer.stopping = false;
    Writer.failure = FileFailure{};
    Summary.Clear();
    Writer.thread = std::thread(RunWriter);
    {
        // The thread's own setting-up (its stack, the runtime's bookkeeping) is part of opening
        // the log, not of the first frames.
        std::unique_lock<std::mutex> lock(Writer.mutex);
        Writer.wake.wait(lock, [] { return Writer.started; });
    }
    Writer.open = true;
    return true;
}

bool FrameLogIsOpen()
{
    return Writer.open.load(std::memory_order_relaxed);
}

bool CloseFrameLog()
{
    if (!Writer.open) return false;
    Writer.open = false;
    {
        std::lock_guard<std::mutex> lock(Writer.mutex);
        Writer.stopping = true;
    }
    Writer.wake.notify_one();
    Writer.thread.join();
    WriteQueuedRows();
    errno = 0;
    if (std::fclose(Writer.file) != 0) NoteFailure(Writer.failure, FileStep::Close, errno);
    Writer.file = nullptr;
    return Writer.failure.step == FileStep::None;
}

FileFailure FrameLogFailure()
{
    return Writer.failure;
}

FrameSummary SummarizeFrameLog()
{
    FrameSummary summary = Summary.Summarize();
    summary.refusedFrames = FrameTiming.refusedFrames;
    summary.unwrittenRows = DroppedFrameLogRows();
    return summary;
}

std::wstring DescribeFileFailure(std::wstring_view what, std::wstring_view path, FileFailure failure)
{
    std::wstring text = L"Unable to write ";
    text.append(what);
    text += L" \"";
    text.append(path);
    text += L"\": ";
    switch (failure.step) {
    case FileStep::None: text += L"nothing"; break;
    case FileStep::Write: text += L"a write"; break;
    case FileStep::Flush: text += L"writing out the buffered text"; break;
    case FileStep::Close: text += L"closing the file"; break;
    }
    text += L" failed";
    if (failure.error != 0) {
        // The C library's texts are ASCII.
        text += L" (";
        for (const char* c = std::strerror(failure.error); *c != '\0'; ++c)
            text += static_cast<wchar_t>(static_cast<unsigned char>(*c));
        text += L")";
    }
    text += L".";
    return text;
}

FileFailure WriteWholeFile(std::FILE* file, std::string_view text)
{
    FileFailure failure;
    if (file == nullptr) {
        failure.step = FileStep::Write;
        return failure;
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) NoteFailure(failure, FileStep::Write, errno);
    errno = 0;
    if (std::fflush(file) != 0) NoteFailure(failure, FileStep::Flush, errno);
    errno = 0;
    if (std::fclose(file) != 0) NoteFailure(failure, FileStep::Close, errno);
    return failure;
}

uint64_t DroppedFrameLogRows()
{
    return Queue.dropped.load(std::memory_order_relaxed);
}

uint64_t QueuedFrameLogRows()
{
    return Queue.pushed.load(std::memory_order_acquire) - Queue.popped.load(std::memory_order_acquire);
}
