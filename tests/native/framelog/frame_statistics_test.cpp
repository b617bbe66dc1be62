// The summary's figures in fixed memory: nearest-rank percentiles, the 1 % low and the mean from
// tables of cases, and, on a few thousand synthetic frames of several kinds, each figure against
// the exact one computed from every value sorted, within the bound the histogram promises.
#include "framelog/frame_statistics.h"
#include "native/framelog/exact_frame_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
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

// The accumulator is too large for a test's stack frame to hold comfortably: one per test binary.
FrameSummaryAccumulator& FreshAccumulator()
{
    static FrameSummaryAccumulator accumulator;
    accumulator.Clear();
    return accumulator;
}

MillisecondHistogram& FreshHistogram(const std::vector<double>& values)
{
    static MillisecondHistogram histogram;
    histogram.Clear();
    for (double v : values) histogram.Add(v);
    return histogram;
}

FrameSummary SummarizeWithoutInput(const std::vector<double>& frameTimes)
{
    FrameSummaryAccumulator& accumulator = FreshAccumulator();
    for (double t : frameTimes) accumulator.AddFrame(t, -1);
    return accumulator.Summarize();
}

// Values that each fall into a bin of their own come out exactly: these tables check the
// definitions, the bound test below the approximation.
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
    // A bin's mean is its sum divided by its count: equal values come back but for that rounding.
    const double expected = GetParam().expected;
    EXPECT_NEAR(FreshHistogram(GetParam().values).Percentile(GetParam().percent), expected, expected * 1e-12);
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
    {"FiftyValuesP99IsTheLargest", Sequence(1, 50), 99, 50},  // ceil(49.5) = 50
    {"TiesKeepTheirValue", {5, 5, 5, 1}, 99, 5},
    {"OneSlowFrameInAHundredIsNotTheP99", Repeat(10, 99, {50}), 99, 10},
    {"TwoSlowFramesInAHundredAreTheP99", Repeat(10, 98, {50, 40}), 99, 40},
    {"SteadyOddFrameTimeIsKept", Repeat(16.6667, 500), 99, 16.6667},
    {"MicrosecondsBelowTheFirstDoubling", {0.0005, 0.0125, 0.1275}, 50, 0.0125},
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
    EXPECT_DOUBLE_EQ(SummarizeWithoutInput(GetParam().frameTimes).onePercentLowFramesPerSecond,
                     GetParam().expectedFramesPerSecond);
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
    // 300 frames: two of the three 12 ms frames share the slowest hundredth with the one of 40 ms.
    {"PartOfABinOfEqualFrames", Repeat(5, 296, {12, 12, 12, 40}), 3000.0 / 64.0},
};

INSTANTIATE_TEST_SUITE_P(Cases, OnePercentLowTest, ::testing::ValuesIn(OnePercentLowCases),
                         [](const ::testing::TestParamInfo<OnePercentLowCase>& info) { return info.param.name; });

TEST(FrameStatistics, OnePercentLowLiesAtOrBelowTheRateOfTheNinetyNinthPercentile)
{
    // Frame times spread over a range, for every count from 1 to 400.
    for (int n = 1; n <= 400; ++n) {
        std::vector<double> frames;
        for (int i = 0; i < n; ++i) frames.push_back(5.0 + (i * 37 % 101) * 0.25);
        const FrameSummary s = SummarizeWithoutInput(frames);
        EXPECT_LE(s.onePercentLowFramesPerSecond, 1000.0 / s.frameTimeP99 + 1e-9) << n << " frames";
    }
}

TEST(FrameStatistics, SummarizesFramesAndLatencies)
{
    // 200 frames, 2.085 s in all; the 198th longest is 15 ms, the two slowest take 100 ms. Five
    // of them had input.
    const std::vector<double> frames = Repeat(10, 197, {15, 20, 80});
    const std::vector<double> latencies = {4, 9, 6, 30, 5};
    FrameSummaryAccumulator& accumulator = FreshAccumulator();
    for (std::size_t i = 0; i < frames.size(); ++i)
        accumulator.AddFrame(frames[i], i < latencies.size() ? latencies[i] : -1);
    const FrameSummary s = accumulator.Summarize();
    EXPECT_EQ(s.frames, 200u);
    EXPECT_DOUBLE_EQ(s.seconds, 2.085);
    EXPECT_DOUBLE_EQ(s.meanFramesPerSecond, 200 / 2.085);
    EXPECT_DOUBLE_EQ(s.onePercentLowFramesPerSecond, 2 * 1000.0 / 100.0);
    EXPECT_EQ(s.frameTimeP99, 15);
    EXPECT_EQ(s.framesWithInput, 5u);
    EXPECT_EQ(s.latencyMedian, 6);
    EXPECT_EQ(s.latencyP99, 30);
    EXPECT_EQ(s.refusedFrames, 0u);

    accumulator.Clear();
    const FrameSummary empty = accumulator.Summarize();
    EXPECT_EQ(empty.frames, 0u);
    EXPECT_EQ(empty.seconds, 0);
    EXPECT_EQ(empty.meanFramesPerSecond, 0);
    EXPECT_EQ(empty.onePercentLowFramesPerSecond, 0);
    EXPECT_EQ(empty.framesWithInput, 0u);
    EXPECT_EQ(empty.latencyP99, 0);
}

// What the writer could hand over by mistake is counted, never lost or allowed to poison a sum.
TEST(FrameStatistics, ValuesOutsideTheBinsAreCountedAtTheEdges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    MillisecondHistogram& h = FreshHistogram({-5, nan, 1e300, infinity, 3});
    EXPECT_EQ(h.Count(), 5u);
    EXPECT_EQ(h.Percentile(1), 0);  // -5 and NaN as 0
    EXPECT_EQ(h.Percentile(60), 3);
    EXPECT_EQ(h.Percentile(100), MillisecondHistogram::TopMilliseconds);
    EXPECT_EQ(h.Sum(), 3 + 2 * MillisecondHistogram::TopMilliseconds);
    EXPECT_EQ(h.SumOfLargest(2), 2 * MillisecondHistogram::TopMilliseconds);
    EXPECT_EQ(h.SumOfLargest(99), h.Sum());
}

// Synthetic runs of a few thousand frames; every figure is compared with the exact one.
struct RunShape {
    const char* name;
    int frames;
    // A frame time in ms, and its latency (negative: no input), from uniform numbers in [0, 1).
    double (*frameTime)(double u);
    double (*latency)(double u, double frame);
};

void PrintTo(const RunShape& c, std::ostream* os) { *os << c.name; }

class BoundTest : public ::testing::TestWithParam<RunShape> {};

// A percentile lies in the same bin as the exact value: within a bin's width, 1 microsecond below
// 0.128 ms and 1/128 of the value above. The tiny factor covers the bin edges' rounding.
void ExpectPercentileWithinTheBound(double estimate, double exact, const char* what)
{
    const double allowed = std::max(exact / MillisecondHistogram::BinsPerDoubling, 0.001) * (1 + 1e-9);
    EXPECT_LE(std::abs(estimate - exact), allowed) << what << ": " << estimate << " against exactly " << exact;
}

TEST_P(BoundTest, EveryFigureIsWithinTheHistogramsResolutionOfTheExactOne)
{
    const RunShape& shape = GetParam();
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> frames, latencies;
    FrameSummaryAccumulator& accumulator = FreshAccumulator();
    for (int i = 0; i < shape.frames; ++i) {
        const double frame = shape.frameTime(uniform(random));
        const double latency = shape.latency(uniform(random), frame);
        accumulator.AddFrame(frame, latency);
        frames.push_back(frame);
        if (latency >= 0) latencies.push_back(latency);
    }
    const FrameSummary s = accumulator.Summarize();
    const FrameSummary exact = exact_frame_figures::Summarize(frames, latencies);

    // Counts, the total and the mean are exact.
    EXPECT_EQ(s.frames, exact.frames);
    EXPECT_EQ(s.framesWithInput, exact.framesWithInput);
    EXPECT_DOUBLE_EQ(s.seconds, exact.seconds);
    EXPECT_DOUBLE_EQ(s.meanFramesPerSecond, exact.meanFramesPerSecond);

    ExpectPercentileWithinTheBound(s.frameTimeP99, exact.frameTimeP99, "99th percentile frame time");
    ExpectPercentileWithinTheBound(s.latencyMedian, exact.latencyMedian, "median latency");
    ExpectPercentileWithinTheBound(s.latencyP99, exact.latencyP99, "99th percentile latency");

    // The 1 % low's sum is exact but for the share of one bin, off by at most 1/128 of that
    // share when its frames are longer than 0.128 ms: the rate is within 1/127.
    ASSERT_GE(exact_frame_figures::ShortestOfTheSlowest(frames), 0.128);
    EXPECT_LE(std::abs(s.onePercentLowFramesPerSecond - exact.onePercentLowFramesPerSecond),
              exact.onePercentLowFramesPerSecond / (MillisecondHistogram::BinsPerDoubling - 1) * (1 + 1e-9))
        << s.onePercentLowFramesPerSecond << " against exactly " << exact.onePercentLowFramesPerSecond;
}

const RunShape RunShapes[] = {
    // A busy machine: 4 to 6 ms, now and then a frame of 16 to 200 ms; input on a third of them.
    {"BusyMachine", 4000,
     [](double u) { return u < 0.97 ? 4.0 + u * 2.0 : 16.0 + (u - 0.97) * 6000.0; },
     [](double u, double frame) { return u < 0.33 ? frame + u * 20.0 : -1.0; }},
    // Frame times spread evenly over seven doublings, from 10 microseconds to a second.
    {"SpreadOverDoublings", 5000, [](double u) { return 0.01 * std::pow(1e5, u); },
     [](double u, double frame) { return u < 0.5 ? frame * (1 + u) : -1.0; }},
    // VSync: 16.667 ms and, when a frame misses, 33.333 ms; every frame has input.
    {"VSyncWithMisses", 3000, [](double u) { return u < 0.985 ? 16.667 : 33.333; },
     [](double u, double frame) { return frame * u; }},
    // Very fast frames with one stall: the 1 % low is made of the few slow ones.
    {"FastWithStalls", 3000, [](double u) { return u < 0.995 ? 0.2 + u * 0.1 : 900.0 * u; },
     [](double, double) { return -1.0; }},
};

INSTANTIATE_TEST_SUITE_P(Shapes, BoundTest, ::testing::ValuesIn(RunShapes),
                         [](const ::testing::TestParamInfo<RunShape>& info) { return info.param.name; });

}  // namespace
