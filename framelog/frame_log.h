// The frame log: for every frame, how long it took from Present to Present, how long its work and
// its Present took, how many raw-input messages it consumed and how long after the program took
// the oldest of them from its queue the frame's Present ended (the time the message waited in the
// queue before that is not seen), and how long the loop waited before it while nothing could be
// seen or while full screen was put back (a wait is not a frame: it is left out of the frame's time
// and named apart). The frame loop only notes counter readings, adds the frame to the summary's
// figures (frame_statistics.h, which take the same memory however long the run is) and queues one
// fixed-size row per frame for the writer thread (frame_log_writer.h), so a frame never allocates
// and never waits for the disk. A row that finds the queue full (the disk fell behind) is left out
// of the file, but its frame is in the summary, which says how many rows are missing.
//
// The GPU's time of a frame (gpu_ms) arrives a few frames after the frame's Present, when its
// timestamp queries have been answered (framelog/gpu_frame_timer.h). So that each figure goes on the
// row of the frame it measured, a finished row waits in a small ring here until its figure comes,
// or it is known that none will, or for at most FrameLogGpuWaitFrames frames; then its frame is
// added to the summary and its row queued for the writer. A figure that comes later than that is
// dropped: the row keeps an empty gpu_ms.
//
// Where the parts live: the marks and the summary's figures here (frame_log.cpp); the row and its
// text in frame_log_row.h; the queue and the writer thread in frame_log_writer.h; the texts of a
// file that failed in file_failure.h; the run's length (--seconds) in run_length.h.
//
// Portable: every time arrives as a reading of a high-resolution counter in ticks, and the file
// comes in open. The Windows side reads QueryPerformanceCounter, opens the file and reports
// failures (framelog/frame_log_win32.cpp).
#pragma once

#include "framelog/file_failure.h"
#include "framelog/frame_log_row.h"
#include "framelog/frame_log_writer.h"
#include "framelog/frame_statistics.h"

#include <cstdint>
#include <cstdio>

// The most frames a finished row waits for its GPU time before it is written without one: above
// the GPU timer's patience, after which a figure no longer comes.
inline constexpr uint32_t FrameLogGpuWaitFrames = 20;

// The per-frame bookkeeping, one program-wide record. Nothing is noted until StartFrameTiming.
struct FrameTimingRecord {
    bool active = false;
    int64_t ticksPerSecond = 0;
    uint64_t frames = 0;  // frames whose Present has ended
    int64_t firstWorkStart = 0;
    int64_t workStart = 0;
    int64_t presentStart = 0;
    int64_t previousPresentEnd = 0;
    uint32_t pendingInputs = 0;  // raw-input messages since the last Present ended
    int64_t oldestInput = 0;     // when the first of them was taken from the queue
    bool waited = false;         // the loop waited since the last Present ended
    int64_t waitedTicks = 0;     // for so long, all its waits together
    int64_t pacedTicks = -1;     // how long the frame being built was held back; -1: pacing is off
    FrameLogRow lastRow;         // the row of the latest frame, without its GPU time
    uint64_t refusedFrames = 0;  // frames the draw list refused (nothing of them was drawn)
    bool gpuTimed = false;       // GPU times will come: finished rows wait for theirs
    bool noGpuTime = false;      // the frame being built is known to get no GPU time
    // The finished rows waiting for their GPU time, oldest first, frames firstHeld onwards.
    FrameLogRow held[FrameLogGpuWaitFrames];
    bool settled[FrameLogGpuWaitFrames] = {};  // the row's figure came, or none will
    uint64_t firstHeld = 0;
    uint32_t heldCount = 0;
};

extern FrameTimingRecord FrameTiming;

// Starts the bookkeeping with the counter's frequency.
void StartFrameTiming(int64_t ticksPerSecond);
// A raw-input message was taken from the message queue at now. When it arrived in the queue is not
// known: the message's own time (GetMessageTime) counts whole ticks of 10 to 16 ms.
void NoteRawInputTakenFromQueue(int64_t now);
// The loop waited for waitedTicks instead of drawing (the window minimised or covered, full screen
// being put back). The next row names the wait and leaves it out of its frame time; before the
// first frame a wait is no part of any row, since the first frame counts from the start of its own
// work.
void NoteLoopWait(int64_t waitedTicks);
// The frame about to start was held back for pacedTicks before it read its input (frame pacing on).
void NoteFramePaced(int64_t pacedTicks);
// The frame's work starts at now.
void NoteFrameWorkStart(int64_t now);
// Present is called at now.
void NotePresentStart(int64_t now);
// Present returned at now: completes the frame's row and, when the log is open, adds the frame to
// the summary and queues its row.
void NotePresentEnd(int64_t now);
// The frame was refused by the draw list: counted for the summary.
void NoteFrameRefused();
// GPU times will (true) or will not come: without them a finished row is queued at once.
void ExpectGpuFrameTimes(bool expected);
// The GPU time of frame (its number from 0, as the rows count them) in nanoseconds, or -1 when the
// frame will have none (which may be said of the frame being built, before its row exists). Goes
// on the frame's row while the row waits; dropped otherwise.
void NoteGpuFrameTime(uint64_t frame, int64_t nanoseconds);

// Starts logging to file: writes the header and starts the writer thread. Call it after
// StartFrameTiming, whose counter frequency turns the ticks into times. The log owns the file
// from here on: false, with the file closed, when the header cannot be written or the log is
// already open.
bool OpenFrameLog(std::FILE* file);
// True between a successful OpenFrameLog and CloseFrameLog.
bool FrameLogIsOpen();
// Queues every row still waiting for its GPU time, stops the writer thread, writes every queued
// row and closes the file. False when a write, a
// flush or the close failed at any time (FrameLogFailure says which came first).
bool CloseFrameLog();

// The summary of every frame presented since OpenFrameLog, whether or not its row reached the file,
// with the frames the draw list refused and the rows left out of the file. Complete once
// CloseFrameLog has returned.
FrameSummary SummarizeFrameLog();
