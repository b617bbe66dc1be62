// The start-up breakdown's bookkeeping and its summary line (see startup_breakdown.h). Portable.
#include "framelog/startup_breakdown.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr std::array<const char*, StartupStepCount> StepNames = {
    "launch",
    "settings",
    "window",
    "hardware",
    "device",
    "input",
    "shaders",
    "fonts",
    "scene",
    "first frame",
};

size_t IndexOf(StartupStep step) { return static_cast<size_t>(step); }

// Whole milliseconds of a span of counter ticks, rounded to nearest; a span that runs backwards
// (a reading out of order) counts as 0 rather than as a negative share.
long long Milliseconds(int64_t ticks, int64_t ticksPerSecond)
{
    if (ticks <= 0) return 0;
    return std::llround(static_cast<double>(ticks) * 1000.0 / static_cast<double>(ticksPerSecond));
}

std::string Share(const char* name, long long milliseconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s %lld", name, milliseconds);
    return text;
}

}  // namespace

const char* StartupStepName(StartupStep step) { return StepNames[IndexOf(step)]; }

void MarkStartupStepEnd(StartupBreakdown& breakdown, StartupStep step, int64_t now)
{
    int64_t& end = breakdown.ends[IndexOf(step)];
    if (step == StartupStep::FirstFrame && end != 0) return;
    end = now;
}

std::string FormatStartupBreakdown(const StartupBreakdown& b)
{
    const int64_t launchEnd = b.ends[IndexOf(StartupStep::Launch)];
    if (b.ticksPerSecond <= 0 || launchEnd == 0) return {};

    // The shares of the stages that ran, each from the previous reading to its own.
    std::string shares;
    const bool withLaunch = b.processStartKnown && b.processStart <= launchEnd;
    int64_t previous = launchEnd;
    if (withLaunch) shares = Share(StartupStepName(StartupStep::Launch), Milliseconds(launchEnd - b.processStart, b.ticksPerSecond));
    for (size_t i = IndexOf(StartupStep::Settings); i < IndexOf(StartupStep::FirstFrame); ++i) {
        const int64_t end = b.ends[i];
        if (end == 0) continue;
        if (!shares.empty()) shares += ", ";
        shares += Share(StepNames[i], Milliseconds(end - previous, b.ticksPerSecond));
        previous = end;
    }

    const int64_t start = withLaunch ? b.processStart : launchEnd;
    const int64_t firstFrameEnd = b.ends[IndexOf(StartupStep::FirstFrame)];
    char head[96];
    if (firstFrameEnd == 0) {
        std::snprintf(head, sizeof head, "Start-up: no frame was presented; %lld ms until the last step: ",
                      Milliseconds(previous - start, b.ticksPerSecond));
        return head + shares + "\n";
    }
    std::snprintf(head, sizeof head, "Start-up: %lld ms to the first frame: ",
                  Milliseconds(firstFrameEnd - start, b.ticksPerSecond));
    char tail[64];
    std::snprintf(tail, sizeof tail, "; first frame %lld ms\n", Milliseconds(firstFrameEnd - previous, b.ticksPerSecond));
    return head + shares + tail;
}
