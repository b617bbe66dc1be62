// The frame log's writer: a queue of fixed-size rows between the frame loop (the only producer)
// and a background thread (the only consumer), which turns them into CSV text and writes them at
// intervals, so that a frame never allocates and never waits for the disk. A row that finds the
// queue full (the disk fell behind) is left out of the file and counted. Portable (std::thread).
#pragma once

#include "framelog/file_failure.h"
#include "framelog/frame_log_row.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Rows the queue holds: about sixteen seconds of frames at a thousand frames per second, while the
// writer empties it ten times a second, so it fills only when the disk stalls for many seconds.
inline constexpr std::size_t FrameLogQueueCapacity = 16384;

// Writes the header and starts the writer thread, which owns file from here on; ticksPerSecond
// turns the rows' ticks into times. False, with the file closed, when the header cannot be
// written, the frequency is not positive or the writer is already running.
bool StartFrameLogWriter(std::FILE* file, int64_t ticksPerSecond);
// True between a successful StartFrameLogWriter and StopFrameLogWriter.
bool FrameLogWriterRunning();
// Queues a row without waiting; false (and counted) when the queue is full.
bool QueueFrameLogRow(const FrameLogRow& row);
// Stops the thread, writes every queued row and closes the file. False when a write, a flush or
// the close failed at any time (FrameLogFailure says which came first).
bool StopFrameLogWriter();

// The first failure of the log's file since the writer started; step None while there was none.
FileFailure FrameLogFailure();
// Rows queued and not yet written.
uint64_t QueuedFrameLogRows();
// Rows that found the queue full and were left out of the file (the writer fell behind).
uint64_t DroppedFrameLogRows();
