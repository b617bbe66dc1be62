// The recording's writer: a ring of bytes between the frame loop (the only producer) and a
// background thread (the only consumer), which writes them to the file at intervals, so that a
// frame never waits for the disk while the disk keeps up. Unlike a frame log row, a frame of a
// recording cannot be left out: a replay needs every one. When the disk falls so far behind that
// the ring is full, the frame waits for room and is counted; memory stays bounded either way.
// Portable (std::thread).
#pragma once

#include "framelog/file_failure.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Bytes the ring holds: minutes of ordinary frames, and seconds of a mouse flooding records.
inline constexpr std::size_t RecordingRingCapacity = std::size_t{8} << 20;

// Writes header (header bytes) and starts the writer thread, which owns file from here on. False,
// with the file closed, when the header cannot be written or a writer is already running.
bool StartRecordingWriter(std::FILE* file, const uint8_t* header, std::size_t headerSize);
// True between a successful StartRecordingWriter and StopRecordingWriter.
bool RecordingWriterRunning();
// Queues bytes; waits for room only when the ring is full (then counted in FramesHeldForDisk).
void QueueRecordingBytes(const uint8_t* bytes, std::size_t size);
// Writes everything queued, then tail (the end record), and closes the file. False when a write,
// a flush or the close failed at any time (RecordingWriteFailure says which came first).
bool StopRecordingWriter(const uint8_t* tail, std::size_t tailSize);
// The first failure of the file since the writer started; step None while there was none.
FileFailure RecordingWriteFailure();
// Queued pieces that found the ring full and waited for the writer.
uint64_t FramesHeldForDisk();
