// The command line and the frame log on Windows: the options read from the process's command
// line, the high-resolution counter readings the main loop hands to the frame log, the log file
// and its summary. Windows-only; the options, the bookkeeping, the writer and the summary
// arithmetic are portable (timing/command_line.cpp, timing/frame_log.cpp,
// timing/frame_log_writer.cpp, timing/frame_summary.cpp); the run's length is timing/run_length.h.
#pragma once

#include <cstdint>

// Reads the command line and starts what it asks for. A malformed option of ours is reported
// (on the console when Debug is on, otherwise in an "Error" box) and false returned: the program
// then ends. A log file that cannot be created is reported the same way, except in a timed run
// (--seconds), whose problems go to standard error instead of a box; the run goes on without the
// log.
bool ApplyCommandLine();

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
void FinishFrameLog();
