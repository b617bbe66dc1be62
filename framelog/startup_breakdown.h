// The start-up breakdown: where the time from the process's launch to its first presented frame
// went, stage by stage, and the one line the frame log's summary gives it. Each step is closed by
// one counter reading, and a step's share runs from the previous step's reading to its own.
// Portable: the readings come from the caller (framelog/startup_breakdown_win32.h on Windows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The steps of start-up in the order they run. Launch is the time before the entry function (the
// loader and the system libraries); FirstFrame runs from the end of the last stage until the
// first frame's Present returned, the driver's compiles at the first draws included.
enum class StartupStep {
    Launch,
    Settings,  // the configuration, the console and the command line
    Window,
    Hardware,
    Device,
    Input,
    Shaders,
    Fonts,
    Scene,  // the starting graphics and the starting files
    FirstFrame,
};
constexpr size_t StartupStepCount = static_cast<size_t>(StartupStep::FirstFrame) + 1;

// The name a step has in the summary line ("settings", "first frame", ...).
const char* StartupStepName(StartupStep step);

struct StartupBreakdown {
    int64_t ticksPerSecond = 0;
    int64_t processStart = 0;  // counter reading of the process's launch; its Launch share ends at
                               // the Launch reading
    bool processStartKnown = false;
    // The counter reading that closed each step; 0 for a step not reached.
    std::array<int64_t, StartupStepCount> ends{};
};

// Closes step at counter reading now. A step closed twice keeps the later reading (a stage that
// runs in two parts); FirstFrame keeps its first reading, the first frame's.
void MarkStartupStepEnd(StartupBreakdown& breakdown, StartupStep step, int64_t now);

// "Start-up: 1412 ms to the first frame: launch 300, settings 3, window 40, hardware 120, device
// 310, input 90, shaders 210, fonts 60, scene 15; first frame 260 ms\n", in whole milliseconds
// rounded to nearest. The total counts from the launch when its time is known, otherwise from the
// Launch reading (and launch is left out). Before the first frame the line says how far start-up
// came instead; without a counter frequency or a Launch reading it is empty.
std::string FormatStartupBreakdown(const StartupBreakdown& breakdown);
