// A recorded run replays with every digest matching, a replay recorded in turn matches too, and a
// recording with one input moved by a frame is caught at that frame. The frames here run play as
// the program's loop does: clock, recorded frame's start, player, camera, end-of-frame advance,
// recorded frame's end.
#include "base/frame_clock.h"
#include "base/settings.h"
#include "game/follow_camera.h"
#include "game/player_movement.h"
#include "input/control_states.h"
#include "input/controllers.h"
#include "input/controls.h"
#include "input/mouse_keyboard_input.h"
#include "input/raw_input_records.h"
#include "recording/play_digest.h"
#include "recording/recording_file.h"
#include "recording/recording_writer.h"
#include "recording/run_recording.h"
#include "recording_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int32_t ScriptedMilliseconds = 0;
int32_t ReadScriptedPressClock() { return ScriptedMilliseconds; }

// A controller at index 0 whose left stick leans right; the others are absent.
uint32_t ReadScriptedPad(uint32_t userIndex, PadState* state)
{
    if (userIndex != 0) return 1167;
    *state = PadState{};
    state->sThumbLX = 30000;
    state->wButtons = 0x1000;  // A
    return 0;
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRunRecording();
        ReadPressClock = ReadScriptedPressClock;
        ReadPadState = ReadScriptedPad;
        ScriptedMilliseconds = 0;
        Settings = SettingsRecord{};
        directory_ = std::filesystem::temp_directory_path() /
                     ("vantorel_replay_test_" + std::to_string(static_cast<long long>(::testing::UnitTest::GetInstance()->random_seed())) +
                      "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override
    {
        ResetRunRecording();
        std::filesystem::remove_all(directory_);
        Settings = SettingsRecord{};
        ResetInputTables();
        ResetPlayerBody();
        ResetFollowCamera();
    }

    // What start-up does before the first frame; the recording or replay has started already, as
    // the command line is read before the controllers are probed.
    static void StartPlay()
    {
        ResetInputTables();
        BindKeyControls();
        ProbeControllers();
        ResetPlayerBody();
        ResetFollowCamera();
        SetStartingCameraGoals();
        SetFirstGoal(PlayerBody, Float3{0.0f, 0.0f, -3.0f}, -1);
        FollowCamera.pair.active = 1;
        FrameClock = FrameClockRecord{};
    }

    // One frame of play after its inputs were consumed.
    static void PlayFrame(double dt)
    {
        FrameClock.FrameTime = dt;
        BeginRecordedFrame();
        const double step = FrameClock.FrameTime;
        UpdatePlayerMovement(step, FollowCamera.heading);
        UpdateFollowCamera(step);
        ResetMouseAxes();
        AdvanceMouseKeyboardStates();
        AdvanceControllerStates();
        EndRecordedFrame();
    }

    static void Key(uint16_t virtualKey, bool down)
    {
        RawInputEvent event;
        event.kind = RawInputKind::Keyboard;
        event.keyboard.VKey = virtualKey;
        event.keyboard.Message = down ? 0x100 : 0x101;
        ConsumeRawInput(event, {});
    }

    static void Mouse(int32_t dx, int32_t dy, uint16_t buttons = 0, int16_t wheel = 0)
    {
        RawInputEvent event;
        event.kind = RawInputKind::Mouse;
        event.mouse.lLastX = dx;
        event.mouse.lLastY = dy;
        event.mouse.usButtonFlags = buttons;
        event.mouse.usButtonData = static_cast<uint16_t>(wheel);
        ConsumeRawInput(event, {});
    }

    static void Hid()
    {
        RawInputEvent event;
        event.kind = RawInputKind::Hid;
        ConsumeRawInput(event, {});
    }

    // Forty frames of walking, turning, a right-button drag, the wheel and a controller, with
    // dt and the press clock varying as they do in a run.
    static void PlayScript()
    {
        for (int frame = 0; frame < 40; ++frame) {
            ScriptedMilliseconds += 13 + frame % 5;
            if (frame == 5) Key(0x57, true);  // forward
            if (frame == 9) Mouse(25, -4);
            if (frame == 10) Mouse(0, 0, 0x0004);  // right button down
            if (frame == 12) Mouse(-3, 18);
            if (frame == 14) Mouse(0, 0, 0x0008);  // right button up
            if (frame == 16) Mouse(0, 0, 0x0400, -120);
            if (frame == 18) Key(0xA0, true);  // sprint (left Shift, as bound)
            if (frame == 20) Hid();
            if (frame == 22) Key(0xA0, false);
            if (frame == 25) Key(0x57, false);
            if (frame == 27) Key(0x41, true);  // tapped: down and up in one frame
            if (frame == 27) Key(0x41, false);
            PlayFrame(0.013 + 0.001 * (frame % 5));
        }
    }

    std::string PathOf(const char* name) const { return (directory_ / name).string(); }

    static void Record(const std::string& path)
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        RecordingHeader header;
        header.settings = SettingsToRecord(Settings);
        ASSERT_TRUE(StartRunRecording(file, header));
    }

    static RecordedRun Load(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        RecordedRun run;
        RecordingReadError error;
        EXPECT_TRUE(ReadRecording(bytes.data(), bytes.size(), run, error)) << error.reason << " at " << error.offset;
        return run;
    }

    // Replays run from a fresh start of play, every frame, and returns the outcome.
    static ReplayOutcome Replay(RecordedRun run, const std::string& recordTo = {})
    {
        ResetRunRecording();
        // The live press clock and controllers of the replaying machine differ; they must not count.
        ReadPressClock = [] { return int32_t{777777}; };
        ReadPadState = [](uint32_t, PadState*) { return uint32_t{1167}; };
        Settings = SettingsRecord{};
        StartRunReplay(std::move(run));
        if (!recordTo.empty()) Record(recordTo);
        StartPlay();
        // Live input during the replay is ignored.
        Key(0x44, true);
        Mouse(500, 500);
        while (!ReplayFinished()) PlayFrame(0.5);
        // Past its end the replay holds: play stands still and nothing more is recorded.
        const PlayDigest last = DigestPlayState();
        for (int frame = 0; frame < 3; ++frame) PlayFrame(0.5);
        EXPECT_EQ(FrameClock.FrameTime, 0.0);
        EXPECT_EQ(DigestPlayState().parts[static_cast<int>(DigestPart::Player)],
                  last.parts[static_cast<int>(DigestPart::Player)]);
        if (!recordTo.empty()) EXPECT_TRUE(StopRunRecording());
        return ReplayResult();
    }

    std::filesystem::path directory_;
};

TEST_F(ReplayTest, EveryDigestMatchesAndTheRunMoved)
{
    const std::string path = PathOf("run.vrec");
    Record(path);
    StartPlay();
    PlayScript();
    const Float3 walked = PlayerBody.firstCurrent;
    ASSERT_TRUE(StopRunRecording());
    EXPECT_EQ(RecordedFrameCount(), 40u);

    const RecordedRun run = Load(path);
    ASSERT_EQ(run.frames.size(), 40u);
    // The script moved the player and the camera: a replay that did nothing would not match.
    EXPECT_NE(run.frames[4].digest.parts[static_cast<int>(DigestPart::Player)],
              run.frames[39].digest.parts[static_cast<int>(DigestPart::Player)]);
    EXPECT_NE(run.frames[8].digest.parts[static_cast<int>(DigestPart::Camera)],
              run.frames[13].digest.parts[static_cast<int>(DigestPart::Camera)]);

    const ReplayOutcome outcome = Replay(run);
    EXPECT_EQ(outcome.framesPlayed, 40u);
    EXPECT_EQ(outcome.framesRecorded, 40u);
    EXPECT_EQ(outcome.firstDifferentFrame, 0u) << DescribeFirstDifference(outcome);
    EXPECT_EQ(outcome.differentFrames, 0u);
    EXPECT_EQ(PlayerBody.firstCurrent.x, walked.x);
    EXPECT_EQ(PlayerBody.firstCurrent.z, walked.z);
    EXPECT_EQ(DescribeReplayOutcome(outcome), "Replay: 40 of 40 frames played; every digest matched.\n");
}

TEST_F(ReplayTest, AReplayRecordedInTurnMatches)
{
    const std::string first = PathOf("first.vrec");
    const std::string second = PathOf("second.vrec");
    Record(first);
    StartPlay();
    PlayScript();
    ASSERT_TRUE(StopRunRecording());
    const RecordedRun original = Load(first);
    EXPECT_EQ(Replay(original, second).firstDifferentFrame, 0u);

    const RecordedRun again = Load(second);
    ASSERT_EQ(again.frames.size(), original.frames.size());
    EXPECT_EQ(EncodeRecordedRun(again), EncodeRecordedRun(original));
    EXPECT_EQ(Replay(again).firstDifferentFrame, 0u);
}

TEST_F(ReplayTest, AnInputMovedByAFrameIsCaughtAtThatFrame)
{
    const std::string path = PathOf("run.vrec");
    Record(path);
    StartPlay();
    PlayScript();
    ASSERT_TRUE(StopRunRecording());
    RecordedRun run = Load(path);

    // Frame 9 (counted from 0) holds the first mouse motion; move it to frame 10, in front of the
    // right button's press there.
    RecordedFrame& from = run.frames[9];
    RecordedFrame& to = run.frames[10];
    ASSERT_EQ(from.eventCount, 1u);
    ASSERT_EQ(run.events[from.firstEvent].type, RecordedEventType::RawMouse);
    ASSERT_EQ(to.firstEvent, from.firstEvent + 1);
    from.eventCount = 0;
    to.firstEvent = from.firstEvent;
    to.eventCount += 1;

    const ReplayOutcome outcome = Replay(run);
    EXPECT_EQ(outcome.framesPlayed, 40u);
    EXPECT_EQ(outcome.firstDifferentFrame, 10u);  // counted from 1: frame 9 counted from 0
    EXPECT_EQ(outcome.firstDifferentPart, DigestPart::Camera);
    EXPECT_EQ(DescribeFirstDifference(outcome), "Replay: frame 10 differs from the recording first, in the camera.");
    EXPECT_NE(DescribeReplayOutcome(outcome).find("frames differ from the recording"), std::string::npos);
}

TEST_F(ReplayTest, AKeyMovedByAFrameIsNamed)
{
    const std::string path = PathOf("run.vrec");
    Record(path);
    StartPlay();
    PlayScript();
    ASSERT_TRUE(StopRunRecording());
    RecordedRun run = Load(path);

    // Frame 5's forward press goes to frame 6, which held no input.
    RecordedFrame& from = run.frames[5];
    RecordedFrame& to = run.frames[6];
    ASSERT_EQ(to.eventCount, 0u);
    to.firstEvent = from.firstEvent;
    to.eventCount = from.eventCount;
    from.eventCount = 0;
    const ReplayOutcome outcome = Replay(run);
    EXPECT_EQ(outcome.firstDifferentFrame, 6u);
    EXPECT_EQ(outcome.firstDifferentPart, DigestPart::Player);
}

TEST_F(ReplayTest, TheRecordingTakesTheSettingsThatShapePlay)
{
    Settings.mSensibility = 2.5f;
    Settings.InvertMouseYAxis = true;
    Settings.kForward = 0x26;
    const std::string path = PathOf("run.vrec");
    Record(path);
    StartPlay();
    PlayFrame(0.01);
    ASSERT_TRUE(StopRunRecording());
    const RecordedRun run = Load(path);
    Settings = SettingsRecord{};
    StartRunReplay(run);
    EXPECT_EQ(Settings.mSensibility, 2.5f);
    EXPECT_TRUE(Settings.InvertMouseYAxis);
    EXPECT_EQ(Settings.kForward, 0x26);
}

}  // namespace

namespace {

// The timedemo's figures are the frame log summary's, from the same accumulator: 99 frames of
// 10 ms and one of 50 ms.
TEST(Timedemo, PrintsTheFrameLogSummarysFigures)
{
    FrameSummaryAccumulator frames;
    for (int i = 0; i < 99; ++i) frames.AddFrame(10.0, -1);
    frames.AddFrame(50.0, -1);
    EXPECT_EQ(DescribeTimedemo(frames.Summarize()),
              "Timedemo: 100 frames in 1.040 s, 96.2 FPS mean, 1% low 20.0 FPS, 99th percentile frame time 10.000 ms\n");
}

// More than the ring holds, in pieces of odd sizes, while the writer thread writes: the file holds
// every byte in order (a piece that finds the ring full waits rather than goes missing).
TEST(RecordingWriter, KeepsEveryByteInOrderPastTheRingsSize)
{
    const std::string path = ::testing::TempDir() + "vantorel_recording_writer_test.bin";
    const uint8_t header[3] = {1, 2, 3};
    ASSERT_TRUE(StartRecordingWriter(std::fopen(path.c_str(), "wb"), header, sizeof header));
    EXPECT_TRUE(RecordingWriterRunning());
    std::vector<uint8_t> piece(RecordingRingCapacity / 3 + 12345);
    uint64_t written = 0;
    for (int round = 0; round < 7; ++round) {
        for (uint8_t& byte : piece) byte = static_cast<uint8_t>(written++ % 251);
        QueueRecordingBytes(piece.data(), piece.size());
    }
    const uint8_t tail[2] = {9, 9};
    ASSERT_TRUE(StopRecordingWriter(tail, sizeof tail));
    EXPECT_FALSE(RecordingWriterRunning());

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::remove(path.c_str());
    ASSERT_EQ(bytes.size(), sizeof header + written + sizeof tail);
    EXPECT_EQ(bytes[0], 1);
    for (uint64_t i = 0; i < written; ++i) {
        if (bytes[sizeof header + i] != static_cast<uint8_t>(i % 251)) {
            FAIL() << "byte " << i << " of the queued ones differs";
        }
    }
    EXPECT_EQ(bytes.back(), 9);
}

TEST(RecordingWriter, ADiskThatFillsUpIsReportedAndNothingWaitsForIt)
{
#if defined(__linux__)
    // An empty header passes; the first rows' write then fails, as on a disk that fills up.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(StartRecordingWriter(full, nullptr, 0));
    // Twice the ring: had the failed writer stopped taking bytes, this would wait for ever.
    std::vector<uint8_t> piece(RecordingRingCapacity / 2, 7);
    for (int round = 0; round < 4; ++round) QueueRecordingBytes(piece.data(), piece.size());
    EXPECT_FALSE(StopRecordingWriter(nullptr, 0));
    const FileFailure failure = RecordingWriteFailure();
    EXPECT_TRUE(failure.step == FileStep::Write || failure.step == FileStep::Flush);
    EXPECT_NE(failure.error, 0);
#else
    GTEST_SKIP() << "needs /dev/full";
#endif

    // A header that cannot be written is found at the start.
    std::FILE* again = std::fopen("/dev/full", "wb");
    if (again == nullptr) return;
    const uint8_t header[3] = {1, 2, 3};
    EXPECT_FALSE(StartRecordingWriter(again, header, sizeof header));
    EXPECT_FALSE(RecordingWriterRunning());
}

}  // namespace
