// The recording's ring and background writer (see recording_writer.h). Portable.
#include "recording/recording_writer.h"

#include "framelog/interval_writer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace {

// How long a producer waiting for room sleeps between looks, should a wake-up cross its wait.
constexpr auto RoomCheckInterval = std::chrono::milliseconds(5);

struct RecordingRing {
    std::unique_ptr<uint8_t[]> bytes;
    // Each side writes only its own counter (bytes ever pushed, bytes ever popped).
    std::atomic<uint64_t> pushed{0};
    std::atomic<uint64_t> popped{0};
    std::atomic<uint64_t> held{0};
};

// Where a producer waits for room when the disk has fallen behind.
struct RoomSignal {
    std::mutex mutex;
    std::condition_variable room;  // bytes were written out
};

RecordingRing Ring;
RoomSignal Room;
// After the ring: destroyed first, it writes the ring out if a run ended without stopping it.
IntervalWriter Writer;

// Writes every byte queued so far. After a failure nothing more is written and the ring is
// emptied at once, so the frame loop never waits for a disk that is gone.
void WriteQueuedBytes(std::FILE* file, FileFailure& failure)
{
    uint64_t popped = Ring.popped.load(std::memory_order_relaxed);
    const uint64_t pushed = Ring.pushed.load(std::memory_order_acquire);
    if (failure.step == FileStep::None) {
        while (popped < pushed) {
            const std::size_t at = static_cast<std::size_t>(popped % RecordingRingCapacity);
            const std::size_t span = static_cast<std::size_t>(
                pushed - popped < RecordingRingCapacity - at ? pushed - popped : RecordingRingCapacity - at);
            errno = 0;
            if (std::fwrite(Ring.bytes.get() + at, 1, span, file) != span) {
                NoteFileFailure(failure, FileStep::Write, errno);
                break;
            }
            popped += span;
            Ring.popped.store(popped, std::memory_order_release);
            Room.room.notify_all();
        }
        // Flushed at every interval, so a run that is cut short loses at most the last interval.
        errno = 0;
        if (failure.step == FileStep::None && std::fflush(file) != 0)
            NoteFileFailure(failure, FileStep::Flush, errno);
    }
    if (failure.step != FileStep::None) {
        Ring.popped.store(pushed, std::memory_order_release);
        Room.room.notify_all();
    }
}

}  // namespace

bool StartRecordingWriter(std::FILE* file, const uint8_t* header, std::size_t headerSize)
{
    if (file == nullptr) return false;
    if (Writer.Running()) {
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
    return Writer.Start(file, WriteQueuedBytes);
}

bool RecordingWriterRunning()
{
    return Writer.Running();
}

void QueueRecordingBytes(const uint8_t* bytes, std::size_t size)
{
    if (!Writer.Running()) return;
    bool waited = false;
    while (size > 0) {
        const uint64_t pushed = Ring.pushed.load(std::memory_order_relaxed);
        const uint64_t free = RecordingRingCapacity - (pushed - Ring.popped.load(std::memory_order_acquire));
        if (free == 0) {
            // The disk fell this far behind: wait for the writer rather than lose the frame.
            waited = true;
            Writer.Wake();
            std::unique_lock<std::mutex> lock(Room.mutex);
            Room.room.wait_for(lock, RoomCheckInterval);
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
    return Writer.Stop(tail, tailSize);
}

FileFailure RecordingWriteFailure()
{
    return Writer.Failure();
}

uint64_t FramesHeldForDisk()
{
    return Ring.held.load(std::memory_order_relaxed);
}
