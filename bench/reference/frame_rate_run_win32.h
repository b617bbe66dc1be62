// The timed frame loop shared by the reference programs: drains the window's messages, calls one
// frame function as fast as it returns, and after a warm-up counts the frames presented in a
// fixed span of wall time. The result goes to standard output and, when asked, to a file (Wine
// does not always hand a windowed program's standard output to the terminal). Windows-only.
#pragma once

#include <windows.h>

#include <string>

struct FrameRateOptions {
    double warmupSeconds = 2.0;  // frames drawn before counting starts
    double seconds = 10.0;       // span of wall time in which frames are counted
    std::wstring outputPath;     // empty: standard output only
    // Draw-cost benchmark only: draws per frame (0: its default).
    double draws = 0;
    // Key-latency reference only: what each frame waits for before it reads its input ("none",
    // "event" or "chain").
    std::wstring gate = L"none";
};

// The program's own start-up as far as a device: settings (console off), window, hardware and
// device, with the program's own boxes when a stage fails. False when one failed.
bool StartReferenceDevice(HINSTANCE instance, int showCommand);

// Handles the window's queued messages like the program's loop; raw-input messages go to
// onRawInput when one is given (and are not dispatched). False once the quit message arrived.
bool DrainWindowMessages(void (*onRawInput)(HRAWINPUT) = nullptr);

// Reads "--seconds S", "--warmup W", "--out PATH", "--draws N" and "--gate G" from the process command line; unknown or
// malformed arguments keep the defaults and are reported on standard error.
FrameRateOptions ReadFrameRateOptions();

struct FrameRateResult {
    long long frames = 0;
    double seconds = 0;
    double framesPerSecond = 0;
    // The mean of the per-second figures the program's own frame clock gives for these frames
    // (the figure its console line shows), for a comparison by the same counting rule.
    double programClockFramesPerSecond = 0;
    int programClockIntervals = 0;
    double slowestSecond = 0;  // lowest count of any whole second of the measurement
    double fastestSecond = 0;  // highest count of any whole second of the measurement
    bool quitEarly = false;    // the window asked to quit before the span was over
};

// Runs frame() until the warm-up and the measured span are over or a quit message arrives.
// tickFrameClock: advance the program's frame clock after every frame (off when frame() already
// does, as the program's own frame does).
FrameRateResult RunTimedFrames(const FrameRateOptions& options, void (*frame)(), bool tickFrameClock = true);

// Writes "name frames_per_second=... program_clock_fps=... frames=... seconds=... slowest_second=...
// fastest_second=..."
// plus any extra text, to standard output and to the options' file. False when the file could not
// be written.
bool WriteFrameRateResult(const FrameRateOptions& options, const char* name,
                          const FrameRateResult& result, const std::string& extra);
