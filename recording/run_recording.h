// The recorded and the replayed run: what the frame loop hands a recording and takes from a
// replay. Portable; the platform's side (the command line, the files, the window's events, the
// reports) is run_recording_win32.cpp.
//
// Recording taps the input layer's own seams: the decoded raw-input records (ConsumeRawInput),
// the controller reads (ReadPadState) and the press clock (ReadPressClock), plus the window events
// the platform reports. Everything consumed before a frame's BeginRecordedFrame belongs to that
// frame. EndRecordedFrame adds the digest and queues the frame for the writer thread.
//
// Replay stands in for the same seams: live raw input is ignored, controller reads and clock
// readings answer from the recording, and BeginRecordedFrame applies the frame's recorded inputs
// in their order and puts the recorded dt in the frame clock. EndRecordedFrame compares the
// digests. A replay may be recorded in turn.
#pragma once

#include "base/settings.h"
#include "framelog/frame_statistics.h"
#include "recording/recording_file.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The settings of the record that shape play, and their application to it.
RecordedSettings SettingsToRecord(const SettingsRecord& settings);
void ApplyRecordedSettings(const RecordedSettings& recorded, SettingsRecord& settings);

// Applies a recorded window event (focus lost or regained, activation, size): the platform sets it.
using WindowEventApplier = void (*)(uint32_t message, uint32_t wParam);
extern WindowEventApplier ApplyRecordedWindowEvent;

// Starts recording into file (header first). Installs the taps. False, with the file closed, when
// the header cannot be written.
bool StartRunRecording(std::FILE* file, const RecordingHeader& header);
bool RunIsRecorded();
// A window event that changes play reached the window (recorded when the run is).
void RecordWindowEvent(uint32_t message, uint32_t wParam);
// Writes the end record and closes the file; false when any write failed
// (RecordingWriteFailure in recording_writer.h says how). Frames recorded: RecordedFrameCount.
bool StopRunRecording();
uint64_t RecordedFrameCount();

// Starts replaying run: its settings go into Settings, its inputs stand in for the live ones.
void StartRunReplay(RecordedRun run);
bool RunIsReplayed();
// True once every recorded frame has been played.
bool ReplayFinished();

// After the frame clock's tick, before the frame's play.
void BeginRecordedFrame();
// After the frame's play and the end-of-frame advance of the controls. In a replay, true when this
// frame's digest was the first to differ (the caller says so at once).
bool EndRecordedFrame();

struct ReplayOutcome {
    uint64_t framesPlayed = 0;
    uint64_t framesRecorded = 0;
    uint64_t differentFrames = 0;
    uint64_t firstDifferentFrame = 0;  // counted from 1; 0 while every digest matched
    DigestPart firstDifferentPart = DigestPart::Player;
};
const ReplayOutcome& ReplayResult();

// "Replay: frame 12 differs from the recording first, in the player." (no line end)
std::string DescribeFirstDifference(const ReplayOutcome& outcome);
// The replay's summary lines, each ending in "\n": frames played of recorded, and whether every
// digest matched (with the first difference when one did not).
std::string DescribeReplayOutcome(const ReplayOutcome& outcome);

// The timedemo's line, ending in "\n", with the frame log summary's figures: "Timedemo: N frames in
// X s, F FPS mean, 1% low L FPS, 99th percentile frame time P ms".
std::string DescribeTimedemo(const FrameSummary& summary);

// Ends recording and replay without writing anything and puts every tap back (tests).
void ResetRunRecording();
