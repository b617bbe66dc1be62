// The frame log's queue and background writer (see frame_log_writer.h). Portable.
#include "framelog/frame_log_writer.h"

#include "framelog/interval_writer.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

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

// The writer thread's own: the counter frequency rows are formatted with, and the text a batch of
// rows is formatted into.
struct RowText {
    int64_t ticksPerSecond = 0;
    char text[RowsPerWrite * MaxFrameLogRowText];
};

RowQueue Queue;
RowText Rows;
// After the queue: destroyed first, it writes the queue out if a run ended without closing the log.
IntervalWriter Writer;

// Formats and writes every row queued so far; a failure is noted in failure. After a failure
// nothing more is written, so the file holds the rows up to it and no later ones after a gap: a
// disk that has room again keeps it for the summary.
void WriteQueuedRows(std::FILE* file, FileFailure& failure)
{
    uint64_t popped = Queue.popped.load(std::memory_order_relaxed);
    const uint64_t pushed = Queue.pushed.load(std::memory_order_acquire);
    if (failure.step != FileStep::None) {
        Queue.popped.store(pushed, std::memory_order_release);
        return;
    }
    while (popped < pushed) {
        const uint64_t batchEnd = pushed - popped > RowsPerWrite ? popped + RowsPerWrite : pushed;
        std::size_t length = 0;
        for (; popped < batchEnd; ++popped) {
            const FrameLogRow& row = Queue.rows[popped % FrameLogQueueCapacity].row;
            char line[MaxFrameLogRowText];
            const std::size_t n = FormatFrameLogRow(line, row, Rows.ticksPerSecond);
            std::memcpy(Rows.text + length, line, n);
            length += n;
        }
        // The slots are free again once their text is out of them.
        Queue.popped.store(popped, std::memory_order_release);
        errno = 0;
        if (std::fwrite(Rows.text, 1, length, file) != length) {
            NoteFileFailure(failure, FileStep::Write, errno);
            Queue.popped.store(pushed, std::memory_order_release);
            return;
        }
    }
    // Flushed at every interval, so a run that is cut short loses at most the last interval.
    errno = 0;
    if (std::fflush(file) != 0) NoteFileFailure(failure, FileStep::Flush, errno);
}

}  // namespace

bool StartFrameLogWriter(std::FILE* file, int64_t ticksPerSecond)
{
    if (file == nullptr) return false;
    if (Writer.Running() || ticksPerSecond <= 0) {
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
    Rows.ticksPerSecond = ticksPerSecond;
    return Writer.Start(file, WriteQueuedRows);
}

bool FrameLogWriterRunning()
{
    return Writer.Running();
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
    return Writer.Stop();
}

FileFailure FrameLogFailure()
{
    return Writer.Failure();
}

uint64_t DroppedFrameLogRows()
{
    return Queue.dropped.load(std::memory_order_relaxed);
}

uint64_t QueuedFrameLogRows()
{
    return Queue.pushed.load(std::memory_order_acquire) - Queue.popped.load(std::memory_order_acquire);
}
