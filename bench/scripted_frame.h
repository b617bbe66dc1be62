// One frame of the program's own CPU work with the platform scripted away, shared by the frame
// benchmark and the frame tests: raw-input records through the portable decoder and rules, the
// frame clock at a fake reading, player movement, follow camera, the whole RenderScene into the
// frame's draw list and its submission to a recording draw target that keeps no snapshots, and
// the end-of-frame input steps. Every clock,
// memory figure and controller read is a fake, so the same frames give the same work on any host.
// Portable; the Direct3D calls, Present and the console line are not part of it.
#pragma once

#include "app/render_scene.h"
#include "base/cpu_usage_monitor.h"
#include "base/frame_clock.h"
#include "base/settings.h"
#include "framelog/frame_time_history.h"
#include "game/follow_camera.h"
#include "game/player_movement.h"
#include "gfx/display_info.h"
#include "gfx/draw_list.h"
#include "gfx/recording_draw_target.h"
#include "gfx/scene_matrices.h"
#include "hud/performance_overlay.h"
#include "input/control_states.h"
#include "input/controllers.h"
#include "input/controls.h"
#include "input/mouse_keyboard_input.h"
#include "input/raw_input_records.h"
#include "tests/native/input/raw_record_bytes.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace scripted_frame {

using RawRecord = std::vector<uint8_t>;

// The fake platform: one millisecond reading drives the frame clock, the press clock, the tick
// count and the processor times; controller 0 answers with a pad that changes every poll.
struct FakePlatform {
    static inline double milliseconds = 0;
    static inline uint32_t polls = 0;

    static int32_t ReadPressClock() { return static_cast<int32_t>(milliseconds); }
    static uint32_t ReadTickCount() { return 1 + static_cast<uint32_t>(milliseconds); }
    // Two processors: 20 000 units of 100 ns per millisecond in all, a quarter of it this process.
    static bool ReadSystemTimes(uint64_t& kernel, uint64_t& user)
    {
        const auto units = static_cast<uint64_t>(milliseconds * 10000.0);
        kernel = units;
        user = units;
        return true;
    }
    static bool ReadProcessTimes(uint64_t& kernel, uint64_t& user)
    {
        const auto units = static_cast<uint64_t>(milliseconds * 2500.0);
        kernel = units / 4;
        user = units - units / 4;
        return true;
    }
    static bool ReadWorkingSetSize(uint64_t& bytes)
    {
        bytes = 48ull * 1024 * 1024;
        return true;
    }
    static uint32_t ReadPad(uint32_t userIndex, PadState* state)
    {
        constexpr uint32_t DeviceNotConnected = 1167;
        if (userIndex != 0) return DeviceNotConnected;
        ++polls;
        PadState pad;
        pad.dwPacketNumber = polls;
        pad.wButtons = (polls & 1) ? 0x1000 : 0x0000;  // "A" goes down and up
        pad.bLeftTrigger = static_cast<uint8_t>(polls * 7);
        pad.sThumbLX = 16000;
        pad.sThumbLY = static_cast<int16_t>((polls & 2) ? 20000 : -20000);
        pad.sThumbRX = -12000;
        pad.sThumbRY = 9000;
        *state = pad;
        return 0;
    }
};

// The frame's time step in milliseconds: about 60 frames per second, so dt alternates between
// 16 and 17 ms after the clock's truncation.
constexpr double FrameMilliseconds = 16.7;

// The high-resolution counter of the frame-time graph: a million ticks a second on the fake clock.
constexpr int64_t FakeCounterTicksPerSecond = 1000000;
inline int64_t FakeCounterReading()
{
    return static_cast<int64_t>(FakePlatform::milliseconds * 1000.0);
}

// The input of four successive frames, repeated: mouse motion every frame, a key held and let
// go, the right button dragging, a wheel notch and a controller report.
inline std::vector<std::vector<RawRecord>> DefaultInputScript()
{
    constexpr uint32_t KeyDown = 0x0100, KeyUp = 0x0101;
    constexpr uint16_t ForwardKey = 0x57, StrafeLeftKey = 0x41;
    constexpr uint16_t RightDown = 0x0004, RightUp = 0x0008, Wheel = 0x0400;
    return {
        {raw_bytes::Keyboard(ForwardKey, KeyDown), raw_bytes::Mouse(0, 0, 3, -2),
         raw_bytes::Mouse(0, 0, 2, -1)},
        {raw_bytes::Mouse(RightDown, 0, -1, 1), raw_bytes::Mouse(Wheel, 120, 0, 0),
         raw_bytes::Keyboard(StrafeLeftKey, KeyDown)},
        {raw_bytes::Hid(), raw_bytes::Mouse(0, 0, 2, 0), raw_bytes::Keyboard(ForwardKey, KeyDown)},
        {raw_bytes::Keyboard(ForwardKey, KeyUp), raw_bytes::Mouse(RightUp, 0, 0, 1),
         raw_bytes::Keyboard(StrafeLeftKey, KeyUp)},
    };
}

// One message of a mouse flood, as the decoder will read it back.
struct FloodMessage {
    uint16_t buttonFlags;
    uint16_t buttonData;
    int32_t lastX;
    int32_t lastY;
};

// Message i of a flood of count messages. Motion in every message; the wheel flag in every
// fourth (i % 4 == 1), alternately one notch forward and two back, while the others carry
// button data the wheel must ignore. Buttons: the right one goes down on every even message and
// up on every odd one; the middle one goes down once, at message 7; the left one goes down at
// message 0, up halfway, and the last message reports it both down and up.
inline FloodMessage MouseFloodMessage(int i, int count)
{
    constexpr uint16_t LeftDown = 0x0001, LeftUp = 0x0002, RightDown = 0x0004, RightUp = 0x0008;
    constexpr uint16_t MiddleDown = 0x0010, Wheel = 0x0400;
    FloodMessage m{0, 0x7777, (i % 13) - 6, 5 - (i % 11)};
    m.buttonFlags = (i % 2 == 0) ? RightDown : RightUp;
    if (i == 7) m.buttonFlags |= MiddleDown;
    if (i == 0) m.buttonFlags |= LeftDown;
    if (i == count / 2) m.buttonFlags |= LeftUp;
    if (i == count - 1) m.buttonFlags |= LeftDown | LeftUp;
    if (i % 4 == 1) {
        m.buttonFlags |= Wheel;
        m.buttonData = (i % 8 == 1) ? uint16_t{120} : uint16_t{0xFF10};  // +120 or -240
    }
    return m;
}

inline std::vector<RawRecord> MouseFlood(int count)
{
    std::vector<RawRecord> records;
    records.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const FloodMessage m = MouseFloodMessage(i, count);
        records.push_back(raw_bytes::Mouse(m.buttonFlags, m.buttonData, m.lastX, m.lastY));
    }
    return records;
}

// Owns the draw list and the recording target and sets every global the frame reads to its
// start-up value, as the start-up stages would leave it.
class ScriptedFrame {
public:
    ScriptedFrame() : ScriptedFrame(DefaultInputScript()) {}
    explicit ScriptedFrame(std::vector<std::vector<RawRecord>> inputScript)
        : script_(std::move(inputScript))
    {
        recorder.keepSnapshots = false;

        FakePlatform::milliseconds = 0;
        FakePlatform::polls = 0;
        ReadPressClock = FakePlatform::ReadPressClock;
        ReadPadState = FakePlatform::ReadPad;
        CpuTimeSource = CpuTimeSources{FakePlatform::ReadTickCount, FakePlatform::ReadSystemTimes,
                                       FakePlatform::ReadProcessTimes};
        OverlaySource = OverlaySources{FakePlatform::ReadWorkingSetSize};
        DisplayInfo.physicalMemory = 24ull * 1024 * 1024 * 1024;

        Settings = SettingsRecord{};
        BindKeyControls();
        ResetInputTables();
        ProbeControllers();
        FrameClock = FrameClockRecord{};
        StartFrameTimeHistory(FrameTimeHistory, FakeCounterTicksPerSecond);
        InitCpuHistory();
        BuildSceneMatrices(Settings.WindowWidth, Settings.WindowHeight, Settings.AspectRatio);
        SpinAngle = 0.0f;

        ResetFollowCamera();
        SetStartingCameraGoals();
        ResetPlayerBody();
        SetFirstGoal(PlayerBody, Float3{0.0f, 0.0f, -3.0f}, -1);
        FollowCamera.pair.active = 1;
    }
    ScriptedFrame(const ScriptedFrame&) = delete;
    ScriptedFrame& operator=(const ScriptedFrame&) = delete;

    // One whole frame with the next entry of the input script.
    void Run()
    {
        if (!script_.empty()) FeedInput(script_[frames_ % script_.size()]);
        UpdateAndRender();
        EndFrame();
    }

    // What the message loop does with the frame's WM_INPUT messages once their bytes are read.
    static void FeedInput(const std::vector<RawRecord>& records)
    {
        for (const RawRecord& record : records)
            ApplyRawInput(DecodeRawInput(record.data(), record.size()), AbsoluteMouseSpan{1920, 1080, 1920, 1080});
    }

    // Clock tick, gameplay and every draw of the frame, submitted to the recorder.
    void UpdateAndRender() { UpdateAndRender(recorder); }

    // The same, submitted to another target.
    void UpdateAndRender(DrawTarget& target)
    {
        FakePlatform::milliseconds += FrameMilliseconds;
        TickFrameClockAt(FakePlatform::milliseconds);
        const double dt = FrameClock.FrameTime;
        UpdatePlayerMovement(dt, FollowCamera.heading);
        UpdateFollowCamera(dt);
        list.Reset();
        RenderScene(list, dt);
        lastSubmit = SubmitDrawList(list, target);
    }

    // After Present: the frame-time graph takes the frame's end (when it is on, as the loop
    // does), the mouse axes report no change until the next message, and the control states
    // take their end-of-frame step.
    void EndFrame()
    {
        if (Settings.FrameTimeGraph) RecordFrameEnd(FrameTimeHistory, FakeCounterReading());
        ResetMouseAxes();
        AdvanceMouseKeyboardStates();
        AdvanceControllerStates();
        ++frames_;
    }

    uint64_t frames() const { return frames_; }

    DrawList list;
    RecordingDrawTarget recorder;
    // What the last frame's submit returned.
    int32_t lastSubmit = 0;

private:
    std::vector<std::vector<RawRecord>> script_;
    uint64_t frames_ = 0;
};

}  // namespace scripted_frame
