// The program's command line: the options it knows and the messages for malformed ones.
// Portable; the Windows side (app/command_line_win32.cpp) splits the process's command line into
// arguments and reports a malformed one.
//
//   --frame-log FILE   write one CSV row per frame to FILE (and a summary to FILE.summary.txt)
//   --seconds N        end the program by itself after N seconds of frames (N > 0, decimal);
//                      a length shorter than the first frame, however short, ends the run after it
//   --record FILE      record the run's inputs, frame by frame, into FILE
//   --replay FILE      play a recorded run back, frame for frame, instead of the live input
//   --timedemo         with --replay: play it as fast as the machine goes and print the frame rate
//
// Every option with a value also takes it after "=" (--seconds=5). Arguments the program does not
// know are ignored; an option given twice keeps its last value.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct CommandLineOptions {
    std::wstring frameLogPath;  // empty: no frame log
    double seconds = 0;         // 0: run until the user quits
    std::wstring recordPath;    // empty: the run is not recorded
    std::wstring replayPath;    // empty: live input
    bool timedemo = false;      // only with replayPath
    std::wstring error;         // not empty: an option of ours was malformed; the text says how
};

// The longest run --seconds accepts: about eleven and a half days.
constexpr double MaxRunSeconds = 1000000;

// Reads the arguments that follow the program's name.
CommandLineOptions ParseCommandLine(std::span<const std::wstring_view> arguments);

// Reads a number of seconds: decimal digits with at most one "." and at least one digit, above 0
// and at most MaxRunSeconds. False, with seconds untouched, for anything else.
bool ParseRunSeconds(std::wstring_view text, double& seconds);
