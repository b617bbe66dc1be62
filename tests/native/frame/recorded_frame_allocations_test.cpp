// A recorded frame makes no heap allocation either: 1000 scripted frames with mouse and keyboard
// input through the recording's tap, each frame's inputs and digest queued for the writer thread,
// with every allocation counted until the thread has written them all.
#include "allocation_counter.h"
#include "bench/scripted_frame.h"
#include "input/raw_input_records.h"
#include "recording/recording_file.h"
#include "recording/recording_writer.h"
#include "recording/run_recording.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using scripted_frame::ScriptedFrame;

constexpr int RecordedSteadyFrames = 1000;

// One frame as the loop runs it with --record: the drain hands each record to the tap, the clock
// ticks, the recorded frame begins, play and drawing, the end of frame, the recorded frame ends.
void RunRecordedFrame(ScriptedFrame& frame, const std::vector<scripted_frame::RawRecord>& input)
{
    for (const scripted_frame::RawRecord& record : input)
        ConsumeRawInput(DecodeRawInput(record.data(), record.size()), AbsoluteMouseSpan{1920, 1080, 1920, 1080});
    BeginRecordedFrame();
    frame.UpdateAndRender();
    frame.EndFrame();
    EndRecordedFrame();
}

TEST(FrameAllocations, SteadyStateRecordedFramesAllocateNothing)
{
    const std::vector<std::vector<scripted_frame::RawRecord>> script = scripted_frame::DefaultInputScript();
    ScriptedFrame frame(std::vector<std::vector<scripted_frame::RawRecord>>{});
    const std::string path = ::testing::TempDir() + "vantorel_recorded_frame_allocations.vrec";
    ResetRunRecording();
    ASSERT_TRUE(StartRunRecording(std::fopen(path.c_str(), "wb"), RecordingHeader{}));
    RunRecordedFrame(frame, script[0]);  // warm-up

    // The mouse and keyboard records the frames consume (the script also holds records that
    // change nothing, which are not recorded).
    const auto countKept = [](const std::vector<scripted_frame::RawRecord>& input) {
        std::size_t kept = 0;
        for (const scripted_frame::RawRecord& record : input) {
            const RawInputKind kind = DecodeRawInput(record.data(), record.size()).kind;
            if (kind == RawInputKind::Mouse || kind == RawInputKind::Keyboard) ++kept;
        }
        return kept;
    };
    std::size_t inputs = countKept(script[0]);
    for (int i = 1; i <= RecordedSteadyFrames; ++i) inputs += countKept(script[i % script.size()]);

    StartCountingAllocations();
    for (int i = 1; i <= RecordedSteadyFrames; ++i) RunRecordedFrame(frame, script[i % script.size()]);
    // The writer thread writes meanwhile: count until it has had time to write everything.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const AllocationTally tally = StopCountingAllocations();

    EXPECT_EQ(tally.newCalls, 0u) << tally.newBytes << " bytes through operator new";
    if (tally.mallocCounted) { EXPECT_EQ(tally.mallocCalls, 0u) << "malloc-level allocations"; }

    // Every frame reached the file with its inputs.
    ASSERT_TRUE(StopRunRecording());
    ResetRunRecording();
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::remove(path.c_str());
    RecordedRun run;
    RecordingReadError error;
    ASSERT_TRUE(ReadRecording(bytes.data(), bytes.size(), run, error)) << error.reason << " at " << error.offset;
    EXPECT_EQ(run.frames.size(), static_cast<std::size_t>(RecordedSteadyFrames) + 1);
    std::size_t rawInputs = 0;
    for (const RecordedEvent& event : run.events)
        if (event.type == RecordedEventType::RawMouse || event.type == RecordedEventType::RawKeyboard) ++rawInputs;
    EXPECT_EQ(rawInputs, inputs);
    EXPECT_GT(inputs, static_cast<std::size_t>(RecordedSteadyFrames));
}

}  // namespace
