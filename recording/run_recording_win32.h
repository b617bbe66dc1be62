// The recorded and the replayed run on Windows: the options --record, --replay and --timedemo, the
// files, the window events that change play, and the reports. Windows-only; the recording itself
// is portable (run_recording.h).
#pragma once

#include <string>

// Starts what the command line's --record (recordPath), --replay (replayPath) and --timedemo ask for, after the settings
// were loaded and before the controllers are probed and the keys bound. A replay's file is read
// whole and checked first: one that cannot be played is reported (a box, or standard error in a
// timed run, or the console with Debug on) and false returned: the program ends, nothing played.
// Its settings that shape play replace those of config.ini; a timedemo also turns off VSync, the
// frame gate and the frame-rate cap. A recording file that cannot be created is reported as the
// frame log's is, and the run goes on unrecorded.
bool ApplyRecordingOptions(const std::wstring& recordPath, const std::wstring& replayPath, bool timedemo);

// Just before the loop: the window's events that change play are recorded, or in a replay
// ignored and played from the recording instead.
void StartRecordedRun();

// At the end of every frame (after the controls advanced): the frame's digest is recorded or
// compared, a first difference reported at once, and a replay that has played its last frame
// ends the run (a timed run holds the last picture until its time is up).
void EndRecordedFrameOnWindows();

// After the loop and the graphics: closes the recording (a failed write is reported as the frame
// log's failures are), prints the replay's summary and the timedemo's figures.
void FinishRecordedRun();
