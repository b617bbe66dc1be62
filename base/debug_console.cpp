// The texts of the debug console's lines and the timer that limits the frame-rate line to one
// update per 0.05 s of frame time. Portable; the console itself is in debug_console_win32.cpp.
#include "base/debug_console.h"

#include <cwchar>

namespace {
// At most about twenty frame-rate lines per second, so the console never slows the loop down.
constexpr float FrameRateLinePeriod = 0.05f;
}  // namespace

float FrameRateLineTimer = 0;

bool AdvanceFrameRateLineTimer(double frameTime)
{
    FrameRateLineTimer = static_cast<float>(FrameRateLineTimer + frameTime);
    if (FrameRateLineTimer < FrameRateLinePeriod) return false;
    // Any excess over the period is dropped, not carried into the next line.
    FrameRateLineTimer = 0;
    return true;
}

void FormatFrameRateLine(wchar_t* out, std::size_t capacity, float framesPerSecond,
                         int32_t framesInInterval, int32_t usage)
{
    if (capacity == 0) return;
    if (std::swprintf(out, capacity, L"%f FPS (%d) %d", static_cast<double>(framesPerSecond),
                      static_cast<int>(framesInInterval), static_cast<int>(usage)) < 0) {
        out[capacity - 1] = L'\0';
    }
}

void FormatErrorLine(wchar_t* out, std::size_t capacity, ResultCode code)
{
    if (capacity == 0) return;
    if (std::swprintf(out, capacity, L"ERROR: %d\n", static_cast<int>(code)) < 0) out[capacity - 1] = L'\0';
}
