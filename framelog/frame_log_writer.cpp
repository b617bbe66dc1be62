// The frame log's queue and background writer (see frame_log_writer.h). Portable.
#include "framelog/frame_log_writer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr auto WriteInterval = std::chrono::milliseconds(100);
// Rows formatted into one write.
constexpr std::size_t RowsPerWrite = 256;

// A queue slot is always written before it is read, so it needs no starting value. With a row's
// own defaults (-1 for its absent figures) the compiler stored all 16384 of them in the program
// file, 1.25 MB of its 4.8; an empty slot lives in zeroed memory instead.
union RowSlot {
    // "= default" would be deleted: the row's own defaults make its default constructor non-trivial.
    constexpr RowSlot() {}  // NOLINT(modernize-use-equals-default)
    FrameLogRow row;
};

// Each side writes only its own counter, so neither ever waits for the other.
struct RowQueue {
    RowSlot rows[FrameLogQueueCapacity];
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
        if (open) StopFrameLogWriter();
    }
};

RowQueue Queue;
LogWriter Writer;

// Formats and writes every row queued so far; a failure is noted in Writer.failure. After a
// failure nothing more is written, so the file holds the rows up to it and no later ones after a
// gap: a disk that has room again keeps it for the summary.
void WriteQueuedRows()
{
    uint64_t popped = Queue.popped.load(std::memory_order_relaxed);
    const uint64_t pushed = Queue.pushed.load(std::memory_order_acquire);
    if (Writer.failure.step != FileStep::None) {
        Queue.popped.store(pushed, std::memory_order_release);
        return;
    }
    while (popped < pushed) {
        const uint64_t batchEnd = pushed - popped > RowsPerWrite ? popped + RowsPerWrite : pushed;
        std::size_t length = 0;
        for (; popped < batchEnd; ++popped) {
            const FrameLogRow& row = Queue.rows[popped % FrameLogQueueCapacity].row;
            char line[MaxFrameLogRowText];
            const std::size_t n = FormatFrameLogRow(line, row, Writer.ticksPerSecond);
            std::memcpy(Writer.text + length, line, n);
            length += n;
        }
        // The slots are free again once their text is out of them.
        Queue.popped.store(popped, std::memory_order_release);
        errno = 0;
        if (std::fwrite(Writer.text, 1, length, Writer.file) != length) {
            NoteFileFailure(Writer.failure, FileStep::Write, errno);
            Queue.popped.store(pushed, std::memory_order_release);
            return;
        }
    }
    // Flushed at every interval, so a run that is cut short loses at most the last interval.
    errno = 0;
    if (std::fflush(Writer.file) != 0) NoteFileFailure(Writer.failure, FileStep::Flush, errno);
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

}  // namespace

bool StartFrameLogWriter(std::FILE* file, int64_t ticksPerSecond)
{
    if (file == nullptr) return false;
    if (Writer.open || ticksPerSecond <= 0) {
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
    Writer.ticksPerSecond = ticksPerSecond;
    Writer.started = false;
    Writer.stopping = false;
    Writer.failure = FileFailure{};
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

bool FrameLogWriterRunning()
{
    return Writer.open.load(std::memory_order_relaxed);
}

bool QueueFrameLogRow(const FrameLogRow& row)
{
    const uint64_t pushed = Queue.pushed.load(std::memory_order_relaxed);
    if (pushed - Queue.popped.load(std::memory_order_acquire) >= FrameLogQueueCapacity) {
        Queue.dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Queue.rows[pushed % FrameLogQueueCapacity].row = row;
    Queue.pushed.store(pushed + 1, std::memory_order_release);
    return true;
}

bool StopFrameLogWriter()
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
    if (std::fclose(Writer.file) != 0) NoteFileFailure(Writer.failure, FileStep::Close, errno);
    Writer.file = nullptr;
    return Writer.failure.step == FileStep::None;
}

FileFailure FrameLogFailure()
{
    return Writer.failure;
}

uint64_t DroppedFrameLogRows()
{
    return Queue.dropped.load(std::memory_order_relaxed);
}

uint64_t QueuedFrameLogRows()
{
    return Queue.pushed.load(std::memory_order_acquire) - Queue.popped.load(std::memory_order_acquire);
}
