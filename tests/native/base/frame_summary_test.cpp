// The frame log's summary: nearest-rank percentiles, the 1 % low, the mean frame rate, the
// summary line, and the log read back from its CSV text, from tables of cases.
#include "base/frame_summary.h"

#include "base/frame_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<double> Sequence(int first, int last)
{
    std::vector<double> values;
    for (int v = first; v <= last; ++v) values.push_back(v);
    return values;
}

std::vector<double> Repeat(double value, int count, std::vector<double> tail = {})
{
    std::vector<double> values(static_cast<std::size_t>(count), value);
    values.insert(values.end(), tail.begin(), tail.end());
    return values;
}

struct PercentileCase {
    const char* name;
    std::vector<double> values;
    int percent;
    double expected;
};

void PrintTo(const PercentileCase& c, std::ostream* os) { *os << c.name; }

class PercentileTest : public ::testing::TestWithParam<PercentileCase> {};

TEST_P(PercentileTest, IsTheValueAtRankCeilingOfPercentTimesCount)
{
    std::vector<double> values = GetParam().values;
    EXPECT_EQ(NearestRankPercentile(values, GetParam().percent), GetParam().expected);
}

const PercentileCase PercentileCases[] = {
    {"NoValues", {}, 50, 0},
    {"OneValueMedian", {7}, 50, 7},
    {"OneValueP99", {7}, 99, 7},
    {"OddCountMedianUnsorted", {3, 1, 2}, 50, 2},
    {"EvenCountMedianIsTheLowerMiddle", {4, 1, 3, 2}, 50, 2},
    {"HundredValuesP99", Sequence(1, 100), 99, 99},
    {"HundredValuesMedian", Sequence(1, 100), 50, 50},
    {"HundredAndOneValuesP99RoundsUp", Sequence(1, 101), 99, 100},  // ceil(99.99) = 100
    {"TwoHundredValuesP99", Sequence(1, 200), 99, 198},
    {"FiftyValuesP99IsTheLargest", Sequence(1, 50), 99, 50},        // ceil(49.5) = 50
    {"TiesKeepTheirValue", {5, 5, 5, 1}, 99, 5},
    {"OneSlowFrameInAHundredIsNotTheP99", Repeat(10, 99, {50}), 99, 10},
    {"TwoSlowFramesInAHundredAreTheP99", Repeat(10, 98, {50, 40}), 99, 40},
};

INSTANTIATE_TEST_SUITE_P(Cases, PercentileTest, ::testing::ValuesIn(PercentileCases),
                         [](const ::testing::TestParamInfo<PercentileCase>& info) { return info.param.name; });

struct OnePercentLowCase {
    const char* name;
    std::vector<double> frameTimes;
    double expectedFramesPerSecond;
};

void PrintTo(const OnePercentLowCase& c, std::ostream* os) { *os << c.name; }

class OnePercentLowTest : public ::testing::TestWithParam<OnePercentLowCase> {};

TEST_P(OnePercentLowTest, IsTheFrameRateOfTheSlowestHundredth)
{
    std::vector<double> frameTimes = GetParam().frameTimes;
    EXPECT_DOUBLE_EQ(OnePercentLow(frameTimes), GetParam().expectedFramesPerSecond);
}

const OnePercentLowCase OnePercentLowCases[] = {
    {"NoFrames", {}, 0},
    {"OneFrame", {20}, 50},
    {"SteadyFrames", Repeat(10, 100), 100},
    {"OneSlowFrameInAHundred", Repeat(10, 99, {50}), 20},
    // 101 frames: the slowest ceil(1.01) = 2 are 50 and 30 ms, 2 frames in 80 ms.
    {"HundredAndOneFramesTakeTheTwoSlowest", Repeat(10, 99, {30, 50}), 25},
    // 201 frames: the slowest 3 are 60, 40 and 10 ms.
    {"TwoHundredAndOneFrames", Repeat(10, 199, {40, 60}), 3000.0 / 110.0},
    {"OrderDoesNotMatter", {50, 10, 10, 10, 10}, 20},
};

INSTANTIATE_TEST_SUITE_P(Cases, OnePercentLowTest, ::testing::ValuesIn(OnePercentLowCases),
                         [](const ::testing::TestParamInfo<OnePercentLowCase>& info) { return info.param.name; });

TEST(FrameSummary, OnePercentLowLiesAtOrBelowTheRateOfTheNinetyNinthPercentile)
{
    // Frame times spread over a range, for every count from 1 to 400.
    for (int n = 1; n <= 400; ++n) {
        std::vector<double> frames;
        for (int i = 0; i < n; ++i) frames.push_back(5.0 + (i * 37 % 101) * 0.25);
        std::vector<double> copy = frames;
        const double p99 = NearestRankPercentile(copy, 99);
        copy = frames;
        EXPECT_LE(OnePercentLow(copy), 1000.0 / p99 + 1e-9) << n << " frames";
    }
}

TEST(FrameSummary, SummarizesFramesAndLatencies)
{
    // 200 frames, 2.085 s in all; the 198th longest is 15 ms, the two slowest take 100 ms.
    const FrameSummary s = SummarizeFrames(Repeat(10, 197, {15, 20, 80}), {4, 9, 6, 30, 5});
    EXPECT_EQ(s.frames, 200u);
    EXPECT_DOUBLE_EQ(s.seconds, 2.085);
    EXPECT_DOUBLE_EQ(s.meanFramesPerSecond, 200 / 2.085);
    EXPECT_DOUBLE_EQ(s.onePercentLowFramesPerSecond, 2 * 1000.0 / 100.0);
    EXPECT_EQ(s.frameTimeP99, 15);
    EXPECT_EQ(s.framesWithInput, 5u);
    EXPECT_EQ(s.latencyMedian, 6);
    EXPECT_EQ(s.latencyP99, 30);
}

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
              "16.400 ms; input to present: no frame had input\n");
    s.framesWithInput = 212;
    s.latencyMedian = 9.1234;
    s.latencyP99 = 15.8;
    EXPECT_EQ(FormatFrameSummary(s),
              "Frame log: 612 frames in 5.008 s, 122.2 FPS mean, 1% low 61.3 FPS, 99th percentile frame time "
              "16.400 ms; input to present: median 9.123 ms, 99th percentile 15.800 ms (212 frames with input)\n");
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
};

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class ReadBackTest : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBackTest, TakesTheFrameTimeAndLatencyColumns)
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
    }
}

const std::string Header = FrameLogHeader;

const ReadBackCase ReadBackCases[] = {
    {"HeaderOnly", Header, true, {}, {}},
    {"Rows",
     Header + "0,0.020000,20.000,1.000,18.000,0,,\n1,0.036500,16.500,2.250,13.000,2,9.125,\n"
              "2,0.053000,16.500,2.000,13.500,0,,\n",
     true, {20, 16.5, 16.5}, {9.125}},
    // A frame after a five-second wait: its frame time leaves the wait out, and nothing else
    // takes the wait for a frame.
    {"RowAfterAWait",
     Header + "0,0.020000,20.000,1.000,18.000,0,,\n1,5.036500,16.500,2.250,13.000,1,9.125,5000.000\n",
     true, {20, 16.5}, {9.125}},
    {"Empty", "", false, {}, {}},
    {"OtherHeader", "frame,time\n0,1\n", false, {}, {}},
    {"RowOfTheSevenColumnLog", Header + "0,0.020000,20.000,1.000,18.000,0,\n", false, {}, {}},
    {"TooManyFields", Header + "0,0.020000,20.000,1.000,18.000,0,,,\n", false, {}, {}},
    {"WordForFrameTime", Header + "0,0.020000,fast,1.000,18.000,0,,\n", false, {}, {}},
    {"WordForLatency", Header + "0,0.020000,20.000,1.000,18.000,1,soon,\n", false, {}, {}},
    {"WordForWait", Header + "0,0.020000,20.000,1.000,18.000,0,,long\n", false, {}, {}},
    {"LastRowCutShort", Header + "0,0.020000,20.000,1.000,18.000,0,,\n1,0.03", false, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadBackTest, ::testing::ValuesIn(ReadBackCases),
                         [](const ::testing::TestParamInfo<ReadBackCase>& info) { return info.param.name; });

}  // namespace
