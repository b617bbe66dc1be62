// The frame-time, latency and GPU-time columns of a frame log, read back from its CSV text. The program
// never reads its log back; tests do, to check the file against the summary's figures.
#pragma once

#include "framelog/frame_log.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

struct FrameLogColumns {
    std::vector<double> frameTimes;
    std::vector<double> latencies;  // only the frames with input
    std::vector<double> gpuTimes;   // only the frames with a GPU time
    bool wellFormed = false;        // header as written and every row readable
};

namespace frame_log_reader_detail {

// A number of the log's own form (digits with a decimal point); false for anything else.
inline bool ReadNumber(std::string_view text, double& value)
{
    if (text.empty()) return false;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return status == std::errc{} && end == text.data() + text.size();
}

constexpr std::size_t FieldsPerRow = 10;

// Splits a row into its fields; false when it has a different number.
inline bool SplitRow(std::string_view line, std::string_view (&fields)[FieldsPerRow])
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

}  // namespace frame_log_reader_detail

inline FrameLogColumns ReadFrameLogColumns(std::FILE* file)
{
    using namespace frame_log_reader_detail;
    FrameLogColumns columns;
    if (file == nullptr) return columns;
    char line[MaxFrameLogRowText];
    if (!std::fgets(line, sizeof line, file) || std::strcmp(line, FrameLogHeader) != 0) return columns;
    while (std::fgets(line, sizeof line, file)) {
        std::string_view text(line);
        if (text.empty() || text.back() != '\n') return columns;  // cut short, or longer than a row can be
        text.remove_suffix(1);
        std::string_view fields[FieldsPerRow];
        double frameTime = 0, latency = 0, waited = 0, paced = 0;
        if (!SplitRow(text, fields) || !ReadNumber(fields[2], frameTime)) return columns;
        // A wait is in its own column, so the frame times hold no waits.
        if (!fields[7].empty() && !ReadNumber(fields[7], waited)) return columns;
        if (!fields[8].empty() && !ReadNumber(fields[8], paced)) return columns;
        double gpu = 0;
        if (!fields[9].empty()) {
            if (!ReadNumber(fields[9], gpu)) return columns;
            columns.gpuTimes.push_back(gpu);
        }
        columns.frameTimes.push_back(frameTime);
        if (!fields[6].empty()) {
            if (!ReadNumber(fields[6], latency)) return columns;
            columns.latencies.push_back(latency);
        }
    }
    columns.wellFormed = std::feof(file) != 0;
    return columns;
}
