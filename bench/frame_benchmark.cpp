// The frame benchmark: the time of one frame of the program's own CPU work (also with the
// overlay's frame-time graph on), and of a frame whose input is a flood of 10,000 mouse messages. The frame includes its input rules, gameplay and
// every draw into a recording target that keeps no snapshots; Direct3D, Present and the console
// are not part of it. Targets: under 100 microseconds for a frame on our machines; the flood
// frame well under a second, so that a burst of input never stalls the program.
//
// --frame_iterations=N runs every case for exactly N iterations (for counting instructions under
// callgrind, where timing-driven iteration counts would take far too long); the number of frames
// the counted frame function ran is printed at the end.
#include "bench/frame_step.h"
#include "bench/scripted_frame.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace scripted_frame;

constexpr int FloodSize = 10000;

void BenchmarkFrame(benchmark::State& state)
{
    ScriptedFrame frame;
    // Warm-up outside the counted function: the first CPU measurement, the first key presses.
    frame.Run();
    const uint32_t drawsBefore = frame.recorder.drawCallCount;
    for (auto _ : state) StepScriptedFrame(frame);
    state.counters["draws"] = benchmark::Counter(
        static_cast<double>(frame.recorder.drawCallCount - drawsBefore),
        benchmark::Counter::kAvgIterations);
}

// The same frame with the overlay's frame-time graph on: a full ring drawn every frame.
void BenchmarkFrameWithTheFrameTimeGraph(benchmark::State& state)
{
    ScriptedFrame frame;
    Settings.FrameTimeGraph = true;
    for (uint32_t i = 0; i < FrameTimeHistoryRecord::Capacity; ++i) frame.Run();
    for (auto _ : state) StepScriptedFrame(frame);
    Settings.FrameTimeGraph = false;
}

void BenchmarkFrameWithMouseFlood(benchmark::State& state)
{
    ScriptedFrame frame(std::vector<std::vector<RawRecord>>{});
    const std::vector<RawRecord> flood = MouseFlood(FloodSize);
    for (auto _ : state) {
        ScriptedFrame::FeedInput(flood);
        frame.UpdateAndRender();
        frame.EndFrame();
    }
    benchmark::DoNotOptimize(MouseAxes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * FloodSize);
}

// Takes "--frame_iterations=N" out of the arguments; 0 when absent.
int64_t TakeIterationFlag(int& argc, char** argv)
{
    constexpr const char* Flag = "--frame_iterations=";
    int64_t iterations = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], Flag, std::strlen(Flag)) == 0) {
            iterations = std::strtoll(argv[i] + std::strlen(Flag), nullptr, 10);
            if (iterations <= 0) {
                std::fprintf(stderr, "frame_iterations must be a positive number: %s\n", argv[i]);
                std::exit(2);
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return iterations;
}

}  // namespace

int main(int argc, char** argv)
{
    const int64_t iterations = TakeIterationFlag(argc, argv);
    benchmark::internal::Benchmark* cases[] = {
        benchmark::RegisterBenchmark("Frame", BenchmarkFrame),
        benchmark::RegisterBenchmark("FrameWithTheFrameTimeGraph", BenchmarkFrameWithTheFrameTimeGraph),
        benchmark::RegisterBenchmark("FrameWithMouseFlood/10000", BenchmarkFrameWithMouseFlood),
    };
    for (benchmark::internal::Benchmark* c : cases) {
        c->Unit(benchmark::kMicrosecond);
        if (iterations > 0) c->Iterations(iterations);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fprintf(stderr, "frames stepped: %llu\n",
                 static_cast<unsigned long long>(SteppedFrameCount()));
    return 0;
}
