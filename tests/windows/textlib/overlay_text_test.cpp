// The overlay's text lines formatted by the Windows build's runtime (its wide formatting differs
// from the host's in places), as the draw list queues them for the text library.
#include "base/cpu_usage_monitor.h"
#include "base/frame_clock.h"
#include "base/settings.h"
#include "gfx/display_info.h"
#include "gfx/draw_list.h"
#include "hud/performance_overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint64_t WorkingSetBytes = 0;
bool ReadWorkingSet(uint64_t& bytes)
{
    bytes = WorkingSetBytes;
    return true;
}

std::vector<std::wstring> DrawOverlayLines()
{
    static DrawList list;
    list.Reset();
    DrawPerformanceOverlay(list, 400.0f, -300.0f);
    std::vector<std::wstring> lines;
    for (uint32_t i = 0; i < list.TextCount(); ++i) lines.push_back(list.Texts()[i].text);
    return lines;
}

TEST(OverlayTextTest, FormatsTheFiveLinesWithTheWindowsRuntime)
{
    struct Case {
        float fps, maxFps;
        int32_t frames;
        int16_t cpu;
        uint64_t total, workingSet;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {59.5f, 61.25f, 30, 37, 8000000000ull, 200123456, {L"FPS: 59.50 (30)", L"Max: 61.25", L"CPU usage: 37%", L"RAM usage: 2.50%", L"Alloc.: 200.123 MB"}},
        {0.0f, -1.0f, 3, -1, 1000, 0, {L"FPS: 0.00 (3)", L"Max: -1.00", L"CPU usage: -1%", L"RAM usage: 0.00%", L"Alloc.: 0.000 MB"}},
        {1234.567f, 99999.0f, 1000, 150, 0, 50000000, {L"FPS: 1234.57 (1000)", L"Max: 99999.00", L"CPU usage: 150%", L"RAM usage: 0.00%", L"Alloc.: 50.000 MB"}},
    };
    Settings = SettingsRecord{};
    OverlaySource.readWorkingSetSize = ReadWorkingSet;
    CpuTimeSource = CpuTimeSources{};  // the monitor hands back lastMeasured
    for (const Case& c : cases) {
        FrameClock = FrameClockRecord{};
        FrameClock.framesPerSecond = c.fps;
        FrameClock.maxFramesPerSecond = c.maxFps;
        FrameClock.framesInInterval = c.frames;
        CpuUsageMonitor.lastMeasured = c.cpu;
        DisplayInfo.physicalMemory = c.total;
        WorkingSetBytes = c.workingSet;
        ForgetOverlayMemory();  // every case reads its own working set
        EXPECT_EQ(DrawOverlayLines(), c.expected);
    }
    OverlaySource = OverlaySources{};
}

}  // namespace
