// The frame log's row text (see frame_log_row.h). Portable.
#include "framelog/frame_log_row.h"

#include <cstdio>

namespace {

// ticks as whole microseconds, rounded to the nearest; split so that no product overflows for any
// counter frequency below a few gigahertz.
int64_t ToMicroseconds(int64_t ticks, int64_t ticksPerSecond)
{
    constexpr int64_t MicrosecondsPerSecond = 1000000;
    const bool negative = ticks < 0;
    const int64_t magnitude = negative ? -ticks : ticks;
    const int64_t whole = magnitude / ticksPerSecond;
    const int64_t rest = magnitude % ticksPerSecond;
    const int64_t micro = whole * MicrosecondsPerSecond + (rest * MicrosecondsPerSecond + ticksPerSecond / 2) / ticksPerSecond;
    return negative ? -micro : micro;
}

// Appends microseconds as a decimal number of units (1 000 000 per second or 1000 per
// millisecond) with exactly the digits that keep every microsecond. Integer arithmetic only, so
// the text does not depend on the C library's locale.
void AppendFixed(char*& cursor, const char* end, int64_t microseconds, int64_t microsecondsPerUnit, int digits)
{
    const char* sign = microseconds < 0 ? "-" : "";
    const int64_t magnitude = microseconds < 0 ? -microseconds : microseconds;
    const int n = std::snprintf(cursor, static_cast<std::size_t>(end - cursor), "%s%lld.%0*lld", sign,
                                static_cast<long long>(magnitude / microsecondsPerUnit), digits,
                                static_cast<long long>(magnitude % microsecondsPerUnit));
    if (n > 0) cursor += n < end - cursor ? n : end - cursor - 1;
}

void AppendText(char*& cursor, const char* end, const char* text)
{
    const int n = std::snprintf(cursor, static_cast<std::size_t>(end - cursor), "%s", text);
    if (n > 0) cursor += n < end - cursor ? n : end - cursor - 1;
}

}  // namespace

std::size_t FormatFrameLogRow(char (&out)[MaxFrameLogRowText], const FrameLogRow& row, int64_t ticksPerSecond)
{
    constexpr int64_t PerSecond = 1000000, PerMillisecond = 1000;
    char* cursor = out;
    const char* end = out + MaxFrameLogRowText;
    const int n = std::snprintf(cursor, MaxFrameLogRowText, "%llu,", static_cast<unsigned long long>(row.frame));
    if (n > 0) cursor += n;
    AppendFixed(cursor, end, ToMicroseconds(row.endTicks, ticksPerSecond), PerSecond, 6);
    AppendText(cursor, end, ",");
    AppendFixed(cursor, end, ToMicroseconds(row.frameTicks, ticksPerSecond), PerMillisecond, 3);
    AppendText(cursor, end, ",");
    AppendFixed(cursor, end, ToMicroseconds(row.presentTicks, ticksPerSecond), PerMillisecond, 3);
    AppendText(cursor, end, ",");
    AppendFixed(cursor, end, ToMicroseconds(row.workTicks, ticksPerSecond), PerMillisecond, 3);
    char inputs[16];
    std::snprintf(inputs, sizeof inputs, ",%u,", static_cast<unsigned>(row.inputs));
    AppendText(cursor, end, inputs);
    if (row.inputs > 0) AppendFixed(cursor, end, ToMicroseconds(row.latencyTicks, ticksPerSecond), PerMillisecond, 3);
    AppendText(cursor, end, ",");
    if (row.waitedTicks >= 0) AppendFixed(cursor, end, ToMicroseconds(row.waitedTicks, ticksPerSecond), PerMillisecond, 3);
    AppendText(cursor, end, ",");
    if (row.pacedTicks >= 0) AppendFixed(cursor, end, ToMicroseconds(row.pacedTicks, ticksPerSecond), PerMillisecond, 3);
    AppendText(cursor, end, ",");
    if (row.gpuNanoseconds >= 0) AppendFixed(cursor, end, (row.gpuNanoseconds + 500) / 1000, PerMillisecond, 3);
    AppendText(cursor, end, "\n");
    return static_cast<std::size_t>(cursor - out);
}
