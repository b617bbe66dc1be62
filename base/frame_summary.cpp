// The frame log's summary as text, and the log read back (see frame_summary.h). Portable.
#include "base/frame_summary.h"

#include "base/frame_log.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// A number of the log's own form (digits with a decimal point); false for anything else.
bool ReadNumber(std::string_view text, double& value)
{
    if (text.empty()) return false;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return status == std::errc{} && end == text.data() + text.size();
}

constexpr std::size_t FieldsPerRow = 8;

// Splits a row into its fields; false when it has a different number.
bool SplitRow(std::string_view line, std::string_view (&fields)[FieldsPerRow])
{
    std::size_t field = 0;
    while (true) {
        const std::size_t comma = line.find(',');
        if (field == FieldsPerRow - 1) {
            fields[field] = line;
            return comma == std::string_view::npos;
        }
        if (comma == std::string_view::npos) return false;
        fields[field++] = line.substr(0, comma);
        line.remove_prefix(comma + 1);
    }
}

}  // namespace

FrameLogColumns ReadFrameLogColumns(std::FILE* file)
{
    FrameLogColumns columns;
    if (file == nullptr) return columns;
    char line[MaxFrameLogRowText];
    if (!std::fgets(line, sizeof line, file) || std::strcmp(line, FrameLogHeader) != 0) return columns;
    while (std::fgets(line, sizeof line, file)) {
        std::string_view text(line);
        if (text.empty() || text.back() != '\n') return columns;  // cut short, or longer than a row can be
        text.remove_suffix(1);
        std::string_view fields[FieldsPerRow];
        double frameTime = 0, latency = 0, waited = 0;
        if (!SplitRow(text, fields) || !ReadNumber(fields[2], frameTime)) return columns;
        // A wait is in its own column, so the frame times hold no waits.
        if (!fields[7].empty() && !ReadNumber(fields[7], waited)) return columns;
        columns.frameTimes.push_back(frameTime);
        if (!fields[6].empty()) {
            if (!ReadNumber(fields[6], latency)) return columns;
            columns.latencies.push_back(latency);
        }
    }
    columns.wellFormed = std::feof(file) != 0;
    return columns;
}

std::string FormatFrameSummary(const FrameSummary& s)
{
    char text[400];
    int n = std::snprintf(text, sizeof text,
                          "Frame log: %llu frames in %.3f s, %.1f FPS mean, 1%% low %.1f FPS, "
                          "99th percentile frame time %.3f ms; ",
                          static_cast<unsigned long long>(s.frames), s.seconds, s.meanFramesPerSecond,
                          s.onePercentLowFramesPerSecond, s.frameTimeP99);
    if (n < 0) return {};
    const std::size_t used = static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1;
    if (s.framesWithInput == 0) {
        std::snprintf(text + used, sizeof text - used, "input to present: no frame had input\n");
    } else {
        std::snprintf(text + used, sizeof text - used,
                      "input to present: median %.3f ms, 99th percentile %.3f ms (%llu frames with input)\n",
                      s.latencyMedian, s.latencyP99, static_cast<unsigned long long>(s.framesWithInput));
    }
    std::string summary = text;
    if (s.refusedFrames > 0) {
        std::snprintf(text, sizeof text,
                      "Frame log: %llu frames were refused: they did not fit the draw list, and nothing of "
                      "them was drawn.\n",
                      static_cast<unsigned long long>(s.refusedFrames));
        summary += text;
    }
    return summary;
}
