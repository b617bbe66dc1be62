// The frame log: for every frame, how long it took from Present to Present, how long its work and
// its Present took, how many raw-input messages it consumed and how long after the program took
// the oldest of them from its queue the frame's Present ended (the time the message waited in the
// queue before that is not seen), and how long the loop waited before it while nothing could be
// seen (a wait is not a frame: it is left out of the frame's time and named apart). The frame
// loop only notes counter readings, adds the frame to the summary's figures (frame_statistics.h,
// which take the same memory however long the run is) and queues one fixed-size row per frame; a
// background thread turns the rows into CSV text and writes them at intervals, so a frame never
// allocates and never waits for the disk. A row that finds the queue full (the disk fell behind)
// is left out of the file, but its frame is in the summary, which says how many rows are missing.
//
// Portable: every time arrives as a reading of a high-resolution counter in ticks, and the file
// comes in open. The Windows side reads QueryPerformanceCounter, opens the file and reports
// failures (timing/frame_log_win32.cpp).
#pragma once

#include "timing/frame_statistics.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// What one frame left in the log. Every time is in counter ticks.
struct FrameLogRow {
    uint64_t frame = 0;         // 0 for the first frame
    int64_t endTicks = 0;       // end of the frame's Present, from the start of the first frame's work
    int64_t frameTicks = 0;     // from the end of the previous Present (first frame: from the start
                                // of its work) to the end of this one, less waitedTicks
    int64_t presentTicks = 0;   // inside Present
    int64_t workTicks = 0;      // from the start of the frame's work to the start of Present
    uint32_t inputs = 0;        // raw-input messages handled since the previous frame's Present
    int64_t latencyTicks = -1;  // from taking the oldest of them off the queue to the end of Present;
                                // -1 without input
    int64_t waitedTicks = -1;   // how long the loop waited since the previous Present; -1 if it did not
    int64_t pacedTicks = -1;    // how long the frame was held back before its input (LowLatency,
                                // MaxFrameRate); part of frameTicks; -1 while pacing is off
};

constexpr const char* FrameLogHeader =
    "frame,time_s,frame_ms,present_ms,work_ms,inputs,input_to_present_ms,waited_ms,paced_ms\n";

// Rows the queue between the frame loop and the writer holds: about sixteen seconds of frames at a
// thousand frames per second, while the writer empties it ten times a second, so it fills only
// when the disk stalls for many seconds.
inline constexpr std::size_t FrameLogQueueCapacity = 16384;

// Room for the longest row FormatFrameLogRow writes, line end and terminator included.
constexpr std::size_t MaxFrameLogRowText = 160;

// Writes row as one CSV line (times rounded to whole microseconds: seconds with six decimals,
// milliseconds with three; the latency field empty without input, the wait's without a wait, the
// pacing's while pacing is off). Returns the length written, without the terminator.
std::size_t FormatFrameLogRow(char (&out)[MaxFrameLogRowText], const FrameLogRow& row, int64_t ticksPerSecond);

// The per-frame bookkeeping, one program-wide record. Nothing is noted until StartFrameTiming.
struct FrameTimingRecord {
    bool active = false;
    int64_t ticksPerSecond = 0;
    int64_t runLimitTicks = -1;  // the run's length; -1: no limit (0 is reached by the first frame)
    uint64_t frames = 0;         // frames whose Present has ended
    int64_t firstWorkStart = 0;
    int64_t workStart = 0;
    int64_t presentStart = 0;
    int64_t previousPresentEnd = 0;
    uint32_t pendingInputs = 0;  // raw-input messages since the last Present ended
    int64_t oldestInput = 0;     // when the first of them was taken from the queue
    bool waited = false;         // the loop waited since the last Present ended
    int64_t waitedTicks = 0;     // for so long, all its waits together
    int64_t pacedTicks = -1;     // how long the frame being built was held back; -1: pacing is off
    FrameLogRow lastRow;         // the row of the latest frame
    uint64_t refusedFrames = 0;  // frames the draw list refused (nothing of them was drawn)
};

extern FrameTimingRecord FrameTiming;

// Starts the bookkeeping with the counter's frequency; runSeconds > 0 sets the run's length. A
// length the counter cannot time (shorter than half a tick) counts as 0 ticks, which the first
// presented frame has reached: any positive length ends the run.
void StartFrameTiming(int64_t ticksPerSecond, double runSeconds);
// A raw-input message was taken from the message queue at now. When it arrived in the queue is not
// known: the message's own time (GetMessageTime) counts whole ticks of 10 to 16 ms.
void NoteRawInputTakenFromQueue(int64_t now);
// The loop waited for waitedTicks instead of drawing (the window minimised or covered). The next
// row names the wait and leaves it out of its frame time; before the first frame a wait is no
// part of any row, since the first frame counts from the start of its own work.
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
// True once the run has lasted its length at counter reading now: the time from the start of the
// first frame's work, waits included, so that a timed run ends on time whatever its window does.
// Always true after the first frame for a length shorter than any frame; never before it.
bool RunLengthReached(int64_t now);
// The ticks left of the run's length at now: 0 once it is over, -1 when the run has no length or
// has not started (no frame yet).
int64_t RunTicksLeft(int64_t now);

// Starts logging to file: writes the header and starts the writer thread. Call it after
// StartFrameTiming, whose counter frequency turns the ticks into times. The log owns the file
// from here on: false, with the file closed, when the header cannot be written or the log is
// already open.
bool OpenFrameLog(std::FILE* file);
// True between a successful OpenFrameLog and CloseFrameLog.
bool FrameLogIsOpen();
// Stops the writer thread, writes every queued row and closes the file. False when a write, a
// flush or the close failed at any time (FrameLogFailure says which came first).
bool CloseFrameLog();

// A failed step of writing a file: which step failed first, and the C library's error number
// after it (0 when it left none).
enum class FileStep : uint8_t { None,
                                Write,
                                Flush,
                                Close };
struct FileFailure {
    FileStep step = FileStep::None;
    int error = 0;
};
// The first failure of the log's file since OpenFrameLog; step None while there was none.
FileFailure FrameLogFailure();
// The summary of every frame presented since OpenFrameLog, whether or not its row reached the file,
// with the frames the draw list refused and the rows left out of the file. Complete once
// CloseFrameLog has returned.
FrameSummary SummarizeFrameLog();
// Writes text to file, flushes it and closes it (whatever happened before). The first failure,
// or step None when all went well.
FileFailure WriteWholeFile(std::FILE* file, std::string_view text);
// "Unable to write <what> "<path>": <the step> failed (<the C library's text for the error>)."
std::wstring DescribeFileFailure(std::wstring_view what, std::wstring_view path, FileFailure failure);

// Rows queued and not yet written.
uint64_t QueuedFrameLogRows();
// Rows that found the queue full and were left out of the file (the writer fell behind).
uint64_t DroppedFrameLogRows();
