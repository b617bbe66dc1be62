// The recording's ring and background writer (see recording_writer.h). Portable.
#include "recording/recording_writer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {

constexpr auto WriteInterval = std::chrono::milliseconds(100);
// How long a producer waiting for room sleeps between looks, should a wake-up cross its wait.
constexpr auto RoomCheckInterval = std::chrono::milliseconds(5);

struct RecordingRing {
    std::unique_ptr<uint8_t[]> bytes;
    // Each side writes only its own counter (bytes ever pushed, bytes ever popped).
    std::atomic<uint64_t> pushed{0};
    std::atomic<uint64_t> popped{0};
    std::atomic<uint64_t> held{0};
};

struct RecordingFileWriter {
    std::FILE* file = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;  // the writer: time to write
    std::condition_variable room;  // the producer: bytes were written out
    bool started = false;          // guarded by mutex
    bool stopping = false;         // guarded by mutex
    std::atomic<bool> open{false};
    FileFailure failure;  // the writer thread's, or the stopper's after the join

    // A run that ends without stopping the writer (a start-up failure) still joins the thread:
    // a running std::thread would end the process through std::terminate.
    ~RecordingFileWriter()
    {
        if (open) StopRecordingWriter(nullptr, 0);
    }
};

RecordingRing Ring;
RecordingFileWriter Writer;

// Writes every byte queued so far. After a failure nothing more is written and the ring is
// emptied at once, so the frame loop never waits for a disk that is gone.
void WriteQueuedBytes()
{
    uint64_t popped = Ring.popped.load(std::memory_order_relaxed);
    const uint64_t pushed = Ring.pushed.load(std::memory_order_acquire);
    if (Writer.failure.step == FileStep::None) {
        while (popped < pushed) {
            const std::size_t at = static_cast<std::size_t>(popped % RecordingRingCapacity);
            const std::size_t span = static_cast<std::size_t>(
                pushed - popped < RecordingRingCapacity - at ? pushed - popped : RecordingRingCapacity - at);
            errno = 0;
            if (std::fwrite(Ring.bytes.get() + at, 1, span, Writer.file) != span) {
                NoteFileFailure(Writer.failure, FileStep::Write, errno);
                break;
            }
            popped += span;
            Ring.popped.store(popped, std::memory_order_release);
            Writer.room.notify_all();
        }
        // Flushed at every interval, so a run that is cut short loses at most the last interval.
        errno = 0;
        if (Writer.failure.step == FileStep::None && std::fflush(Writer.file) != 0)
            NoteFileFailure(Writer.failure, FileStep::Flush, errno);
    }
    if (Writer.failure.step != FileStep::None) {
        Ring.popped.store(pushed, std::memory_order_release);
        Writer.room.notify_all();
    }
}

void RunWriter()
{
    std::unique_lock<std::mutex> lock(Writer.mutex);
    Writer.started = true;
    Writer.wake.notify_all();
    while (!Writer.stopping) {
        Writer.wake.wait_for(lock, WriteInterval);
        lock.unlock();
        WriteQueuedBytes();
        lock.lock();
    }
}

}  // namespace

bool StartRecordingWriter(std::FILE* file, const uint8_t* header, std::size_t headerSize)
{
    if (file == nullptr) return false;
    if (Writer.open) {
        std::fclose(file);
        return false;
    }
    if (!Ring.bytes) Ring.bytes.reset(new (std::nothrow) uint8_t[RecordingRingCapacity]);
    // The header is written here, so that a file that cannot be written is reported at start-up.
    if (!Ring.bytes || std::fwrite(header, 1, headerSize, file) != headerSize || std::fflush(file) != 0) {
        std::fclose(file);
        return false;
    }
    Ring.pushed = 0;
    Ring.popped = 0;
    Ring.held = 0;
    Writer.file = file;
    Writer.started = false;
    Writer.stopping = false;
    Writer.failure = FileFailure{};
    Writer.thread = std::thread(RunWriter);
    {
        std::unique_lock<std::mutex> lock(Writer.mutex);
        Writer.wake.wait(lock, [] { return Writer.started; });
    }
    Writer.open = true;
    return true;
}

bool RecordingWriterRunning()
{
    return Writer.open.load(std::memory_order_relaxed);
}

void QueueRecordingBytes(const uint8_t* bytes, std::size_t size)
{
    if (!Writer.open) return;
    bool waited = false;
    while (size > 0) {
        const uint64_t pushed = Ring.pushed.load(std::memory_order_relaxed);
        const uint64_t free = RecordingRingCapacity - (pushed - Ring.popped.load(std::memory_order_acquire));
        if (free == 0) {
            // The disk fell this far behind: wait for the writer rather than lose the frame.
            waited = true;
            Writer.wake.notify_all();
            std::unique_lock<std::mutex> lock(Writer.mutex);
            Writer.room.wait_for(lock, RoomCheckInterval);
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(pushed % RecordingRingCapacity);
        std::size_t piece = size < free ? size : static_cast<std::size_t>(free);
        if (piece > RecordingRingCapacity - at) piece = RecordingRingCapacity - at;
        std::memcpy(Ring.bytes.get() + at, bytes, piece);
        Ring.pushed.store(pushed + piece, std::memory_order_release);
        bytes += piece;
        size -= piece;
    }
    if (waited) Ring.held.fetch_add(1, std::memory_order_relaxed);
}

bool StopRecordingWriter(const uint8_t* tail, std::size_t tailSize)
{
    if (!Writer.open) return false;
    Writer.open = false;
    {
        std::lock_guard<std::mutex> lock(Writer.mutex);
        Writer.stopping = true;
    }
    Writer.wake.notify_all();
    Writer.thread.join();
    WriteQueuedBytes();
    if (Writer.failure.step == FileStep::None && tailSize > 0) {
        errno = 0;
        if (std::fwrite(tail, 1, tailSize, Writer.file) != tailSize)
            NoteFileFailure(Writer.failure, FileStep::Write, errno);
    }
    errno = 0;
    if (Writer.failure.step == FileStep::None && std::fflush(Writer.file) != 0)
        NoteFileFailure(Writer.failure, FileStep::Flush, errno);
    errno = 0;
    if (std::fclose(Writer.file) != 0) NoteFileFailure(Writer.failure, FileStep::Close, errno);
    Writer.file = nullptr;
    return Writer.failure.step == FileStep::None;
}

FileFailure RecordingWriteFailure()
{
    return Writer.failure;
}

uint64_t FramesHeldForDisk()
{
    return Ring.held.load(std::memory_order_relaxed);
}
