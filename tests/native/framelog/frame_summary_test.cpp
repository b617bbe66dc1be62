// The frame log's summary as text, and the log read back from its CSV text, from tables of cases.
// The figures themselves are tested in frame_statistics_test.cpp.
#include "framelog/frame_log.h"
#include "framelog/frame_summary.h"
#include "native/framelog/frame_log_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

TEST(FrameSummary, FormatsOneLineWithAndWithoutInput)
{
    FrameSummary s;
    s.frames = 612;
    s.seconds = 5.0084;
    s.meanFramesPerSecond = 122.19;
    s.onePercentLowFramesPerSecond = 61.34;
    s.frameTimeP99 = 16.4004;
    EXPECT_EQ(FormatFrameSummary(s),
              "Frame log: 612 frames in 5.008 s, 122.2 FPS mean, 1% low 61.3 FPS, 99th percentile frame time "
              "16.400 ms; input to present: no frame had input\nGPU time: not available\n");
    s.framesWithInput = 212;
    s.latencyMedian = 9.1234;
    s.latencyP99 = 15.8;
    EXPECT_EQ(FormatFrameSummary(s),
              "Frame log: 612 frames in 5.008 s, 122.2 FPS mean, 1% low 61.3 FPS, 99th percentile frame time "
              "16.400 ms; input to present: median 9.123 ms, 99th percentile 15.800 ms (212 frames with input)\n"
              "GPU time: not available\n");
    // Frames the draw list refused get a line of their own.
    s.refusedFrames = 3;
    EXPECT_EQ(FormatFrameSummary(s),
              "Frame log: 612 frames in 5.008 s, 122.2 FPS mean, 1% low 61.3 FPS, 99th percentile frame time "
              "16.400 ms; input to present: median 9.123 ms, 99th percentile 15.800 ms (212 frames with input)\n"
              "GPU time: not available\n"
              "Frame log: 3 frames were refused: they did not fit the draw list, and nothing of them was drawn.\n");
    // Rows the disk could not take in time get a line of their own; their frames are counted above.
    s.refusedFrames = 0;
    s.unwrittenRows = 1234;
    EXPECT_EQ(FormatFrameSummary(s),
              "Frame log: 612 frames in 5.008 s, 122.2 FPS mean, 1% low 61.3 FPS, 99th percentile frame time "
              "16.400 ms; input to present: median 9.123 ms, 99th percentile 15.800 ms (212 frames with input)\n"
              "GPU time: not available\n"
              "1234 rows not written: the disk fell behind\n");
}

// A temporary file holding text, rewound for reading.
std::FILE* FileWithText(const std::string& text)
{
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return nullptr;
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

struct ReadBackCase {
    const char* name;
    std::string text;
    bool wellFormed;
    std::vector<double> frameTimes;
    std::vector<double> latencies;
    std::vector<double> gpuTimes;  // of the rows with one
};

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class ReadBackTest : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBackTest, TakesTheFrameTimeLatencyAndGpuTimeColumns)
{
    const ReadBackCase& c = GetParam();
    std::FILE* file = FileWithText(c.text);
    ASSERT_NE(file, nullptr);
    const FrameLogColumns columns = ReadFrameLogColumns(file);
    std::fclose(file);
    EXPECT_EQ(columns.wellFormed, c.wellFormed);
    if (c.wellFormed) {
        EXPECT_EQ(columns.frameTimes, c.frameTimes);
        EXPECT_EQ(columns.latencies, c.latencies);
        EXPECT_EQ(columns.gpuTimes, c.gpuTimes);
    }
}

const std::string Header = FrameLogHeader;

const ReadBackCase ReadBackCases[] = {
    {"HeaderOnly", Header, true, {}, {}, {}},
    {"Rows",
     Header + "0,0.020000,20.000,1.000,18.000,0,,,,\n1,0.036500,16.500,2.250,13.000,2,9.125,,,\n"
              "2,0.053000,16.500,2.000,13.500,0,,,,\n",
     true,
     {20, 16.5, 16.5},
     {9.125},
     {}},
    // A frame after a five-second wait: its frame time leaves the wait out, and nothing else
    // takes the wait for a frame.
    {"RowAfterAWait",
     Header + "0,0.020000,20.000,1.000,18.000,0,,,,\n1,5.036500,16.500,2.250,13.000,1,9.125,5000.000,,\n",
     true,
     {20, 16.5},
     {9.125},
     {}},
    // A paced frame: the hold is part of its frame time.
    {"PacedRows", Header + "0,0.016667,16.667,0.500,2.000,0,,,14.000,\n", true, {16.667}, {}, {}},
    // A GPU time in the last column; a row without one (its figure never came) has none.
    {"GpuTime", Header + "0,0.016667,16.667,0.500,2.000,0,,,,7.912\n", true, {16.667}, {}, {7.912}},
    {"GpuTimeOnSomeRows",
     Header + "0,0.020000,20.000,1.000,18.000,0,,,,12.500\n1,0.036500,16.500,2.250,13.000,2,9.125,,,\n"
              "2,0.053000,16.500,2.000,13.500,0,,,0.250,3.125\n",
     true,
     {20, 16.5, 16.5},
     {9.125},
     {12.5, 3.125}},
    {"WordForGpuTime", Header + "0,0.016667,16.667,0.500,2.000,0,,,,busy\n", false, {}, {}, {}},
    {"Empty", "", false, {}, {}, {}},
    {"OtherHeader", "frame,time\n0,1\n", false, {}, {}, {}},
    {"RowOfTheSevenColumnLog", Header + "0,0.020000,20.000,1.000,18.000,0,\n", false, {}, {}, {}},
    {"RowOfTheNineColumnLog", Header + "0,0.020000,20.000,1.000,18.000,0,,,\n", false, {}, {}, {}},
    {"RowOfTheEightColumnLog", Header + "0,0.020000,20.000,1.000,18.000,0,,\n", false, {}, {}, {}},
    {"TooManyFields", Header + "0,0.020000,20.000,1.000,18.000,0,,,,,\n", false, {}, {}, {}},
    {"WordForFrameTime", Header + "0,0.020000,fast,1.000,18.000,0,,,,\n", false, {}, {}, {}},
    {"WordForLatency", Header + "0,0.020000,20.000,1.000,18.000,1,soon,,,\n", false, {}, {}, {}},
    {"WordForWait", Header + "0,0.020000,20.000,1.000,18.000,0,,long,,\n", false, {}, {}, {}},
    {"WordForPacing", Header + "0,0.020000,20.000,1.000,18.000,0,,,held,\n", false, {}, {}, {}},
    {"LastRowCutShort", Header + "0,0.020000,20.000,1.000,18.000,0,,,,\n1,0.03", false, {}, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadBackTest, ::testing::ValuesIn(ReadBackCases),
                         [](const ::testing::TestParamInfo<ReadBackCase>& info) { return info.param.name; });

}  // namespace
