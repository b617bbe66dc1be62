// The frame log's summary keeps the same memory however long the run: a hundred million frames
// (about a day at a thousand frames a second) go into the accumulator the writer thread feeds,
// with every allocation counted, and the figures still come out within the histogram's bound.
#include "allocation_counter.h"
#include "framelog/frame_statistics.h"
#include "native/framelog/exact_frame_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace {

// Its size is fixed when the program is built: no pointer to memory of its own, nothing to grow.
static_assert(std::is_trivially_copyable_v<FrameSummaryAccumulator>);
static_assert(sizeof(FrameSummaryAccumulator) < 256 * 1024);

constexpr uint64_t Frames = 100000000;
// The run repeats a cycle of frames; the exact figures of the whole run are those of one cycle,
// each value being repeated the same number of times.
constexpr uint64_t Cycle = 1000;
static_assert(Frames % Cycle == 0);

TEST(FrameSummaryMemory, AHundredMillionFramesAllocateNothing)
{
    // 4 to 11.3 ms; a quarter of the frames had input, 1.5 to 22.8 ms of it.
    double frameTimes[Cycle], latencyTimes[Cycle];
    std::vector<double> frames, latencies;
    for (uint64_t i = 0; i < Cycle; ++i) {
        frameTimes[i] = 4.0 + static_cast<double>(i) * 0.00731;
        latencyTimes[i] = i % 4 == 0 ? 1.5 + static_cast<double>(i) * 0.0213 : -1;
        frames.push_back(frameTimes[i]);
        if (latencyTimes[i] >= 0) latencies.push_back(latencyTimes[i]);
    }
    static FrameSummaryAccumulator accumulator;
    accumulator.Clear();

    // The writer's work per row, and nothing else: this loop is the test's whole run time.
    StartCountingAllocations();
    for (uint64_t done = 0; done < Frames; done += Cycle)
        for (uint64_t i = 0; i < Cycle; ++i) accumulator.AddFrame(frameTimes[i], latencyTimes[i]);
    const AllocationTally tally = StopCountingAllocations();
    EXPECT_EQ(tally.newCalls, 0u) << tally.newBytes << " bytes through operator new";
    if (tally.mallocCounted) {
        EXPECT_EQ(tally.mallocCalls, 0u) << "malloc-level allocations";
    }

    const FrameSummary exact = exact_frame_figures::Summarize(frames, latencies);
    const FrameSummary s = accumulator.Summarize();
    EXPECT_EQ(s.frames, Frames);
    EXPECT_EQ(s.framesWithInput, Frames / 4);
    // The sum of a hundred million doubles drifts by rounding alone; far below what is printed.
    EXPECT_NEAR(s.meanFramesPerSecond, exact.meanFramesPerSecond, exact.meanFramesPerSecond * 1e-9);
    for (const auto& [estimate, reference] : {std::pair{s.frameTimeP99, exact.frameTimeP99},
                                              std::pair{s.latencyMedian, exact.latencyMedian},
                                              std::pair{s.latencyP99, exact.latencyP99}}) {
        EXPECT_LE(std::abs(estimate - reference), reference / MillisecondHistogram::BinsPerDoubling)
            << estimate << " against exactly " << reference;
    }
    EXPECT_LE(std::abs(s.onePercentLowFramesPerSecond - exact.onePercentLowFramesPerSecond),
              exact.onePercentLowFramesPerSecond / (MillisecondHistogram::BinsPerDoubling - 1));
}

}  // namespace
