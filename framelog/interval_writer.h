// A background thread that writes a file at intervals, so that the frame loop never waits for the
// disk: the frame log's writer and the recording's share it, each with its own queue and its own
// answer to a full one (a log row is dropped and counted, a recorded frame waits). The owner's
// write function takes what its queue holds to the file; it runs on the thread every interval, at
// once after Wake, and one last time in Stop after the thread has ended. Portable (std::thread).
#pragma once

#include "framelog/file_failure.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <thread>

class IntervalWriter {
public:
    // Writes what the queue holds to file; a failure is noted in failure (the first one stays).
    using WriteFunction = void (*)(std::FILE* file, FileFailure& failure);

    IntervalWriter() = default;
    IntervalWriter(const IntervalWriter&) = delete;
    IntervalWriter& operator=(const IntervalWriter&) = delete;
    // A run that ends without stopping the writer (a start-up failure) still joins the thread: a
    // running std::thread would end the process through std::terminate.
    ~IntervalWriter();

    // Starts the thread, which owns file from here on, and returns once it runs: its own setting-up
    // (its stack, the runtime's bookkeeping) belongs to opening the file, not to the first frames.
    // False, with file closed, when a writer is already running.
    bool Start(std::FILE* file, WriteFunction write);
    // True between a successful Start and Stop.
    bool Running() const { return open_.load(std::memory_order_relaxed); }
    // Asks the thread to write now rather than at the end of its interval.
    void Wake() { wake_.notify_all(); }
    // Ends the thread, writes what is left, then tail (tailSize bytes, may be none), flushes and
    // closes the file. False when a write, a flush or the close failed at any time.
    bool Stop(const void* tail = nullptr, std::size_t tailSize = 0);
    // The first failure since Start; step None while there was none. The thread's own until Stop.
    const FileFailure& Failure() const { return failure_; }

private:
    void Run();

    static constexpr std::chrono::milliseconds Interval{100};
    std::FILE* file_ = nullptr;
    WriteFunction write_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool started_ = false;   // guarded by mutex_
    bool stopping_ = false;  // guarded by mutex_
    std::atomic<bool> open_{false};
    FileFailure failure_;
};
