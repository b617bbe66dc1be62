// The background writer thread shared by the frame log and the recording (see interval_writer.h).
// Portable.
#include "framelog/interval_writer.h"

#include <cerrno>

IntervalWriter::~IntervalWriter()
{
    if (Running()) Stop();
}

bool IntervalWriter::Start(std::FILE* file, WriteFunction write)
{
    if (file == nullptr) return false;
    if (Running() || write == nullptr) {
        // The file is the caller's no longer even when the start is refused, so it is closed here.
        std::fclose(file);
        return false;
    }
    file_ = file;
    write_ = write;
    started_ = false;
    stopping_ = false;
    failure_ = FileFailure{};
    thread_ = std::thread([this] { Run(); });
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers a thread that set started_ and notified before this wait began.
        wake_.wait(lock, [this] { return started_; });
    }
    open_ = true;
    return true;
}

void IntervalWriter::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    started_ = true;
    wake_.notify_all();
    while (!stopping_) {
        // No predicate: a timeout, a Wake or a spurious return each just lead to one more write.
        wake_.wait_for(lock, Interval);
        // Unlocked while writing, so Stop can set stopping_ during a slow write; the loop sees it
        // after locking again.
        lock.unlock();
        write_(file_, failure_);
        lock.lock();
    }
}

bool IntervalWriter::Stop(const void* tail, std::size_t tailSize)
{
    if (!Running()) return false;
    open_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // With the thread joined, this call has file_ and failure_ to itself and takes what was queued
    // after the last pass.
    write_(file_, failure_);
    if (failure_.step == FileStep::None && tailSize > 0) {
        errno = 0;
        if (std::fwrite(tail, 1, tailSize, file_) != tailSize) NoteFileFailure(failure_, FileStep::Write, errno);
    }
    errno = 0;
    if (failure_.step == FileStep::None && std::fflush(file_) != 0) NoteFileFailure(failure_, FileStep::Flush, errno);
    errno = 0;
    // Closed even after an earlier failure, which skips only the tail and the flush.
    if (std::fclose(file_) != 0) NoteFileFailure(failure_, FileStep::Close, errno);
    file_ = nullptr;
    return failure_.step == FileStep::None;
}
