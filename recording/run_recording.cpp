// The recorded and the replayed run (see run_recording.h). Portable.
#include "recording/run_recording.h"

#include "base/frame_clock.h"
#include "input/control_states.h"
#include "input/controllers.h"
#include "input/raw_input_records.h"
#include "recording/play_digest.h"
#include "recording/recording_writer.h"

#include <cstdio>
#include <utility>
#include <vector>

WindowEventApplier ApplyRecordedWindowEvent = nullptr;

namespace {

constexpr uint32_t DeviceNotConnected = 1167;  // ERROR_DEVICE_NOT_CONNECTED
// Room kept for a frame's inputs and its record, so that ordinary frames never allocate.
constexpr size_t ReservedFrameBytes = size_t{64} * 1024;

// The live entries the taps stand in for.
struct LiveEntries {
    bool saved = false;
    RawInputConsumer consume = nullptr;
    ReadPadStateFunction readPad = nullptr;
    PressClockFunction readClock = nullptr;
};

struct Recorder {
    bool active = false;
    std::vector<uint8_t> pending;  // inputs consumed since the last frame began
    uint32_t pendingCount = 0;
    std::vector<uint8_t> frameEvents;  // the current frame's inputs
    uint32_t frameEventCount = 0;
    double frameDt = 0;
    bool frameBegun = false;
    std::vector<uint8_t> record;  // the current frame's whole record
    uint64_t frames = 0;
};

struct Replayer {
    bool active = false;
    RecordedRun run;
    size_t frame = 0;          // the frame the next BeginRecordedFrame plays
    size_t pullFrame = 0;      // whose controller reads and clock readings answer now
    uint32_t padCursor = 0;    // into the pull frame's events
    uint32_t clockCursor = 0;  // into the pull frame's events
    int32_t lastClock = 0;
    bool frameBegun = false;
    ReplayOutcome outcome;
};

LiveEntries Live;
Recorder Rec;
Replayer Play;

void SaveLiveEntries()
{
    if (Live.saved) return;
    Live.consume = ConsumeRawInput;
    Live.readPad = ReadPadState;
    Live.readClock = ReadPressClock;
    Live.saved = true;
}

void Note(const RecordedEvent& event)
{
    // Nothing after a replay's end is recorded (BeginRecordedFrame says why).
    if (!Rec.active || (Play.active && Play.frame >= Play.run.frames.size())) return;
    AppendRecordedEvent(Rec.pending, event);
    ++Rec.pendingCount;
}

void NoteRawInput(const RawInputEvent& raw, const AbsoluteMouseSpan& span)
{
    RecordedEvent event;
    switch (raw.kind) {
    case RawInputKind::Mouse:
        event.type = RecordedEventType::RawMouse;
        event.mouse = raw.mouse;
        event.span = span;
        break;
    case RawInputKind::Keyboard:
        event.type = RecordedEventType::RawKeyboard;
        event.keyboard = raw.keyboard;
        break;
    case RawInputKind::Hid:
        event.type = RecordedEventType::RawHid;
        break;
    case RawInputKind::Malformed:
    case RawInputKind::Other:
        return;  // they change nothing
    }
    Note(event);
}

// The taps while recording (and not replaying).
void RecordAndApplyRawInput(const RawInputEvent& raw, const AbsoluteMouseSpan& span)
{
    NoteRawInput(raw, span);
    ApplyRawInput(raw, span);
}

void NoteControllerRead(uint32_t userIndex, uint32_t answer, const PadState& pad, int32_t when)
{
    RecordedEvent event;
    event.type = RecordedEventType::ControllerRead;
    event.userIndex = static_cast<uint8_t>(userIndex);
    event.answer = answer;
    event.pad = pad;
    event.milliseconds = when;
    Note(event);
}

void NoteClockRead(int32_t milliseconds)
{
    RecordedEvent event;
    event.type = RecordedEventType::ClockRead;
    event.milliseconds = milliseconds;
    Note(event);
}

uint32_t RecordPadRead(uint32_t userIndex, PadState* state)
{
    const uint32_t answer = Live.readPad(userIndex, state);
    // When: the runtime's clock read beside the press clock, so that the reading itself is not
    // one the replay has to answer.
    NoteControllerRead(userIndex, answer, state != nullptr ? *state : PadState{}, Live.readClock());
    return answer;
}

int32_t RecordClockRead()
{
    const int32_t now = Live.readClock();
    NoteClockRead(now);
    return now;
}

// The replay's stand-ins.
void IgnoreLiveRawInput(const RawInputEvent&, const AbsoluteMouseSpan&) {}

const RecordedFrame* PullFrame()
{
    return Play.pullFrame < Play.run.frames.size() ? &Play.run.frames[Play.pullFrame] : nullptr;
}

// The pull frame's next event of type at or after cursor, or nullptr.
const RecordedEvent* NextOfType(RecordedEventType type, uint32_t& cursor)
{
    const RecordedFrame* frame = PullFrame();
    if (frame == nullptr) return nullptr;
    while (cursor < frame->eventCount) {
        const RecordedEvent& event = Play.run.events[frame->firstEvent + cursor++];
        if (event.type == type) return &event;
    }
    return nullptr;
}

uint32_t ReplayPadRead(uint32_t userIndex, PadState* state)
{
    const RecordedEvent* read = NextOfType(RecordedEventType::ControllerRead, Play.padCursor);
    // A read the recording does not have means play went another way; the digest says where.
    const uint32_t answer = read != nullptr ? read->answer : DeviceNotConnected;
    const PadState pad = read != nullptr ? read->pad : PadState{};
    if (state != nullptr) *state = pad;
    NoteControllerRead(userIndex, answer, pad, read != nullptr ? read->milliseconds : Play.lastClock);
    return answer;
}

int32_t ReplayClockRead()
{
    const RecordedEvent* read = NextOfType(RecordedEventType::ClockRead, Play.clockCursor);
    if (read != nullptr) Play.lastClock = read->milliseconds;
    NoteClockRead(Play.lastClock);
    return Play.lastClock;
}

void InstallTaps()
{
    SaveLiveEntries();
    if (Play.active) {
        ConsumeRawInput = IgnoreLiveRawInput;
        ReadPadState = ReplayPadRead;
        ReadPressClock = ReplayClockRead;
    } else if (Rec.active) {
        ConsumeRawInput = RecordAndApplyRawInput;
        ReadPadState = RecordPadRead;
        ReadPressClock = RecordClockRead;
    }
}

void ApplyRecordedEvent(const RecordedEvent& event)
{
    RawInputEvent raw;
    switch (event.type) {
    case RecordedEventType::RawMouse:
        raw.kind = RawInputKind::Mouse;
        raw.mouse = event.mouse;
        NoteRawInput(raw, event.span);
        ApplyRawInput(raw, event.span);
        break;
    case RecordedEventType::RawKeyboard:
        raw.kind = RawInputKind::Keyboard;
        raw.keyboard = event.keyboard;
        NoteRawInput(raw, {});
        ApplyRawInput(raw, {});
        break;
    case RecordedEventType::RawHid:
        raw.kind = RawInputKind::Hid;
        NoteRawInput(raw, {});
        ApplyRawInput(raw, {});
        break;
    case RecordedEventType::WindowEvent:
        RecordWindowEvent(event.message, event.wParam);
        if (ApplyRecordedWindowEvent != nullptr) ApplyRecordedWindowEvent(event.message, event.wParam);
        break;
    case RecordedEventType::ControllerRead:
    case RecordedEventType::ClockRead:
        break;  // answered when the input rules ask (ReplayPadRead, ReplayClockRead)
    }
}

void BeginReplayedFrame()
{
    Play.frameBegun = false;
    if (Play.frame >= Play.run.frames.size()) {
        // Past the recording's end the picture holds: play does not move, whatever time passes.
        FrameClock.FrameTime = 0;
        Play.pullFrame = Play.run.frames.size();
        return;
    }
    const RecordedFrame& frame = Play.run.frames[Play.frame];
    FrameClock.FrameTime = frame.dt;
    // The inputs the recorded frame consumed before its play, in their order; the reads they make
    // answer from the same frame.
    Play.pullFrame = Play.frame;
    for (uint32_t i = 0; i < frame.eventCount; ++i) ApplyRecordedEvent(Play.run.events[frame.firstEvent + i]);
    // Whatever asks from here on belongs to the next frame, as it did while recording.
    Play.pullFrame = Play.frame + 1;
    Play.padCursor = 0;
    Play.clockCursor = 0;
    Play.frameBegun = true;
}

bool EndReplayedFrame()
{
    if (!Play.frameBegun) return false;
    Play.frameBegun = false;
    const RecordedFrame& frame = Play.run.frames[Play.frame];
    ++Play.frame;
    ReplayOutcome& o = Play.outcome;
    o.framesPlayed = Play.frame;
    DigestPart part;
    if (!FirstDifferentPart(frame.digest, DigestPlayState(), part)) return false;
    ++o.differentFrames;
    if (o.firstDifferentFrame != 0) return false;
    o.firstDifferentFrame = Play.frame;
    o.firstDifferentPart = part;
    return true;
}

}  // namespace

RecordedSettings SettingsToRecord(const SettingsRecord& s)
{
    RecordedSettings r;
    r.cameraWobble = s.CameraWobble;
    r.invertMouseXAxis = s.InvertMouseXAxis;
    r.invertMouseYAxis = s.InvertMouseYAxis;
    r.invertControllerXAxis = s.InvertControllerXAxis;
    r.invertControllerYAxis = s.InvertControllerYAxis;
    r.mSensibility = s.mSensibility;
    r.xSensibility = s.xSensibility;
    const int32_t keys[7] = {s.kForward, s.kBackward, s.kLeft, s.kRight, s.kSprint, s.kJump, s.kAction};
    for (int i = 0; i < 7; ++i) r.keys[i] = keys[i];
    return r;
}

void ApplyRecordedSettings(const RecordedSettings& r, SettingsRecord& s)
{
    s.CameraWobble = r.cameraWobble;
    s.InvertMouseXAxis = r.invertMouseXAxis;
    s.InvertMouseYAxis = r.invertMouseYAxis;
    s.InvertControllerXAxis = r.invertControllerXAxis;
    s.InvertControllerYAxis = r.invertControllerYAxis;
    s.mSensibility = r.mSensibility;
    s.xSensibility = r.xSensibility;
    int32_t* keys[7] = {&s.kForward, &s.kBackward, &s.kLeft, &s.kRight, &s.kSprint, &s.kJump, &s.kAction};
    for (int i = 0; i < 7; ++i) *keys[i] = r.keys[i];
}

bool StartRunRecording(std::FILE* file, const RecordingHeader& header)
{
    std::vector<uint8_t> bytes;
    AppendRecordingHeader(bytes, header);
    if (!StartRecordingWriter(file, bytes.data(), bytes.size())) return false;
    Rec.active = true;
    Rec.pending.clear();
    Rec.pending.reserve(ReservedFrameBytes);
    Rec.frameEvents.clear();
    Rec.frameEvents.reserve(ReservedFrameBytes);
    Rec.record.clear();
    Rec.record.reserve(ReservedFrameBytes);
    Rec.pendingCount = 0;
    Rec.frameEventCount = 0;
    Rec.frameBegun = false;
    Rec.frames = 0;
    InstallTaps();
    return true;
}

bool RunIsRecorded()
{
    return Rec.active;
}

void RecordWindowEvent(uint32_t message, uint32_t wParam)
{
    RecordedEvent event;
    event.type = RecordedEventType::WindowEvent;
    event.message = message;
    event.wParam = wParam;
    Note(event);
}

bool StopRunRecording()
{
    if (!Rec.active) return false;
    Rec.active = false;
    std::vector<uint8_t> tail;
    AppendEndRecord(tail, Rec.frames, FramesHeldForDisk());
    return StopRecordingWriter(tail.data(), tail.size());
}

uint64_t RecordedFrameCount()
{
    return Rec.frames;
}

void StartRunReplay(RecordedRun run)
{
    Play = Replayer{};
    Play.run = std::move(run);
    Play.active = true;
    Play.outcome.framesRecorded = Play.run.frames.size();
    ApplyRecordedSettings(Play.run.header.settings, Settings);
    InstallTaps();
}

bool RunIsReplayed()
{
    return Play.active;
}

bool ReplayFinished()
{
    return Play.active && Play.frame >= Play.run.frames.size();
}

void BeginRecordedFrame()
{
    if (Play.active) BeginReplayedFrame();
    // A replay recorded in turn ends with the replay: the frames that hold its last picture are
    // not the recorded run's, and its recording is then the same file again.
    if (!Rec.active || (Play.active && !Play.frameBegun)) return;
    // The inputs consumed so far are this frame's; what comes later belongs to the next.
    std::swap(Rec.frameEvents, Rec.pending);
    Rec.frameEventCount = Rec.pendingCount;
    Rec.pending.clear();
    Rec.pendingCount = 0;
    Rec.frameDt = FrameClock.FrameTime;
    Rec.frameBegun = true;
}

bool EndRecordedFrame()
{
    const bool firstDifference = Play.active && EndReplayedFrame();
    if (Rec.active && Rec.frameBegun) {
        Rec.frameBegun = false;
        Rec.record.clear();
        AppendFrameRecord(Rec.record, static_cast<uint32_t>(Rec.frames), Rec.frameDt, Rec.frameEvents.data(),
                          Rec.frameEvents.size(), Rec.frameEventCount, DigestPlayState());
        QueueRecordingBytes(Rec.record.data(), Rec.record.size());
        ++Rec.frames;
    }
    return firstDifference;
}

const ReplayOutcome& ReplayResult()
{
    return Play.outcome;
}

std::string DescribeFirstDifference(const ReplayOutcome& o)
{
    if (o.firstDifferentFrame == 0) return {};
    return "Replay: frame " + std::to_string(o.firstDifferentFrame) + " differs from the recording first, in the " +
           DigestPartName(o.firstDifferentPart) + ".";
}

std::string DescribeReplayOutcome(const ReplayOutcome& o)
{
    std::string text = "Replay: " + std::to_string(o.framesPlayed) + " of " + std::to_string(o.framesRecorded) +
                       " frames played; ";
    if (o.firstDifferentFrame == 0) {
        text += o.framesPlayed == o.framesRecorded ? "every digest matched.\n"
                                                   : "every digest played matched (the replay was ended early).\n";
    } else {
        text += std::to_string(o.differentFrames) + " frames differ from the recording.\n";
        text += DescribeFirstDifference(o) + "\n";
    }
    return text;
}

std::string DescribeTimedemo(const FrameSummary& s)
{
    char text[300];
    std::snprintf(text, sizeof text,
                  "Timedemo: %llu frames in %.3f s, %.1f FPS mean, 1%% low %.1f FPS, 99th percentile frame time "
                  "%.3f ms\n",
                  static_cast<unsigned long long>(s.frames), s.seconds, s.meanFramesPerSecond,
                  s.onePercentLowFramesPerSecond, s.frameTimeP99);
    return text;
}

void ResetRunRecording()
{
    if (Rec.active) {
        Rec.active = false;
        StopRecordingWriter(nullptr, 0);
    }
    Rec = Recorder{};
    Play = Replayer{};
    if (Live.saved) {
        ConsumeRawInput = Live.consume;
        ReadPadState = Live.readPad;
        ReadPressClock = Live.readClock;
        Live = LiveEntries{};
    }
}
