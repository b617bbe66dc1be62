// The frame log on Windows: the high-resolution counter readings the main loop hands to the frame
// log, the log file and its summary. Windows-only; the bookkeeping, the writer and the summary
// arithmetic are portable (framelog/frame_log.cpp, framelog/frame_log_writer.cpp,
// framelog/frame_summary.cpp). The command line that asks for it is read by the entry
// (app/command_line_win32.cpp).
#pragma once

#include <cstdint>
#include <string>

// Creates the log file at path (after StartFrameTiming). A file that cannot be created is reported
// as every problem of the run is (base/run_problems_win32.h); the run goes on without the log.
void OpenFrameLogFile(const std::wstring& path);

// The main loop's marks. Each does nothing unless --frame-log or --seconds was given.
// The frame was held back for pacedTicks before it read its input (frame pacing on).
void MarkFramePaced(int64_t pacedTicks);
void MarkFrameWorkStart();
void MarkPresentStart();
// Present returned at counter reading now.
void MarkPresentEnd(int64_t now);
// The draw list refused the frame: counted in the log's summary.
void MarkFrameRefused();
// Stamps a raw-input message as the drain takes it from the queue: its input-to-present time
// starts here, not when the message arrived in the queue.
void MarkRawInputTakenFromQueue();

// After the loop and after the graphics are released: writes the rest of the log, closes it, and
// writes its summary to the console and to the companion file (the log's name followed by
// ".summary.txt"). A failure to write, flush or close either file is reported then: on the console
// when Debug is on; in a timed run (--seconds) on standard error and, for the log's own failure,
// in the summary file, so that the run ends by itself; otherwise in an "Error" box. The exit code
// stays 0.
// pacing is the summary's lines on the frame pacing in force, which the entry hands over.
void FinishFrameLog(const std::string& pacing);
