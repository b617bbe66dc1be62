// libFuzzer target: raw-input record decoding (DecodeRawInput) and its effects on the control
// tables, the mouse axes and the controllers (ApplyRawInput), interleaved with the end-of-frame
// advance and focus loss. Every step is checked against a small model of the documented rules.
// Portable; built by the native preset (fuzz/CMakeLists.txt), which replays the committed seeds as
// a test, and fuzzed by scripts/fuzz.sh; never part of the product.
//
// Input: a stream of operations; the first byte of each, modulo 5, selects it:
//   0 record   next byte n, then n bytes (fewer at the end of the input): one raw-input record,
//              decoded from a heap block of exactly its size so that any over-read is caught
//   1 frame    ResetMouseAxes, AdvanceMouseKeyboardStates, AdvanceControllerStates; then the
//              press clock moves on by FrameMilliseconds (it stands still within a frame)
//   2 focus    ReleaseMouseKeyboardControls and ForgetAbsoluteMousePosition, as the window
//              procedure does when the focus goes
//   3 pad      next byte b, then 16 bytes: what the pad reader answers for controller b & 3 from
//              now on (b & 4: it answers; otherwise it fails after writing the bytes anyway)
//   4 bind     next 14 bytes: seven little-endian 16-bit key codes, bound with BindKeyControls
// Every input starts from the default bindings, all controls Idle, no controller answering (each
// index found empty by the start-up probe at clock 0, so asked again only a second later), no
// absolute position known. Absolute mouse records are converted with a fixed 1920 x 1080 screen in
// a 3840 x 1080 virtual desktop.
#include "base/settings.h"
#include "input/control_states.h"
#include "input/controllers.h"
#include "input/controls.h"
#include "input/mouse_keyboard_input.h"
#include "input/raw_input_records.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

static_assert(sizeof(void*) == 8, "the record offsets below are those of a 64-bit process");
constexpr size_t HeaderSize = 24;
constexpr size_t MouseRecordSize = HeaderSize + 24;
constexpr size_t KeyboardRecordSize = HeaderSize + 16;

constexpr int KeyCount = MouseKeyboardControlCount - FirstKeySlot;
constexpr uint16_t MouseUpFlags[FirstKeySlot] = {0x0002, 0x0020, 0x0008};  // left, middle, right
constexpr uint16_t MouseDownFlags[FirstKeySlot] = {0x0001, 0x0010, 0x0004};
constexpr uint16_t WheelFlag = 0x0400;
constexpr uint32_t KeyDown = 0x0100, KeyUp = 0x0101, SystemKeyUp = 0x0105;
constexpr uint16_t MoveAbsolute = 0x0001, VirtualDesktop = 0x0002;
constexpr AbsoluteMouseSpan Span{1920, 1080, 3840, 1080};

// The model's own memory of the last absolute position: coordinates as the record gave them.
struct ModelAbsolute {
    bool known = false;
    bool virtualDesktop = false;
    int32_t x = 0, y = 0;
};
ModelAbsolute modelAbsolute;

// Pixels of an absolute coordinate: its share of 65535 times the size, truncated.
double AbsolutePixels(int32_t coordinate, int32_t size)
{
    return std::trunc(coordinate / 65535.0 * size);
}

// ---- scripted platform ----------------------------------------------------------------------

// The press clock in milliseconds, moved on by the frame operation alone. A quarter of a second
// per frame reaches the controllers' one-second rest in four frames, and lands on its end exactly.
constexpr int32_t FrameMilliseconds = 250;
int32_t clockReading = 0;
int32_t ReadScriptedClock() { return clockReading; }

struct PadScript {
    bool answers = false;
    PadState state{};
};
PadScript padScripts[ControllerCount];

// The model's memory of each controller index: whether the last read found a controller, and when
// the last read that found none was made. An index that did not answer is asked again only once
// EmptyIndexRestMilliseconds have passed on the press clock; until then a poll leaves its block
// as that read left it.
constexpr int32_t EmptyIndexRestMilliseconds = 1000;
struct PadModel {
    bool connected = false;
    bool emptyKnown = false;
    int32_t emptyAt = 0;
};
PadModel padModels[ControllerCount];

bool Resting(const PadModel& model)
{
    return !model.connected && model.emptyKnown && clockReading - model.emptyAt < EmptyIndexRestMilliseconds;
}

// What a read of the index teaches the model.
void NoteRead(PadModel& model, bool answered)
{
    model.connected = answered;
    model.emptyKnown = !answered;
    if (!answered) model.emptyAt = clockReading;
}

uint32_t ReadScriptedPad(uint32_t userIndex, PadState* state)
{
    if (userIndex >= ControllerCount) std::abort();
    *state = padScripts[userIndex].state;
    return padScripts[userIndex].answers ? 0 : 1167;
}

// ---- checks ---------------------------------------------------------------------------------

[[noreturn]] void Fail(const char* what, int index = -1)
{
    std::fprintf(stderr, "raw_input: %s (index %d)\n", what, index);
    std::abort();
}

uint32_t ReadLE(const uint8_t* p, size_t bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(p[i]) << (8 * i);
    return value;
}

// The state's byte as stored, so that a corrupt value is seen rather than being undefined.
uint8_t StateByte(const InputControl& record)
{
    uint8_t byte;
    std::memcpy(&byte, &record.state, 1);
    return byte;
}

struct ControlSnapshot {
    uint8_t state;
    int32_t pressTime;
};

// Everything of a controller block a poll may change, besides its controls.
struct PadSnapshot {
    PadState padState;
    AxisAccumulator sticks[4];
    uint8_t rightTrigger, leftTrigger, connected;
};

struct Snapshot {
    ControlSnapshot keys[MouseKeyboardControlCount];
    ControlSnapshot pads[ControllerCount][ControllerControlCount];
    PadSnapshot blocks[ControllerCount];
    MouseAxisSet axes;
};

Snapshot Capture()
{
    Snapshot s;
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot)
        s.keys[slot] = {StateByte(MouseKeyboardControls[slot]), MouseKeyboardControls[slot].pressTime};
    for (int pad = 0; pad < ControllerCount; ++pad) {
        const ControllerBlock& block = Controllers[pad];
        for (int slot = 0; slot < ControllerControlCount; ++slot)
            s.pads[pad][slot] = {StateByte(block[slot]), block[slot].pressTime};
        s.blocks[pad] = {block.padState,
                         {block.rightStickX, block.leftStickX, block.rightStickY, block.leftStickY},
                         block.rightTrigger,
                         block.leftTrigger,
                         block.connected};
    }
    s.axes = MouseAxes;
    return s;
}

bool SameControl(const ControlSnapshot& a, const ControlSnapshot& b)
{
    return a.state == b.state && a.pressTime == b.pressTime;
}

bool SameAxis(const AxisAccumulator& a, const AxisAccumulator& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

constexpr uint8_t Idle = 0, Pressed = 1, Held = 2, Released = 3;

// A press: Held stays Held with its time, anything else becomes Pressed with a fresh time.
void CheckPressed(const ControlSnapshot& before, const ControlSnapshot& after, int index)
{
    if (before.state == Held) {
        if (!SameControl(before, after)) Fail("press changed a held control", index);
    } else if (after.state != Pressed || after.pressTime < 0) {
        Fail("press did not give Pressed with a press time", index);
    }
}

void CheckReleased(const ControlSnapshot& after, int index)
{
    if (after.state != Released || after.pressTime != -1) Fail("release did not give Released, time -1", index);
}

// Holds after every operation: states in range, a press time exactly while down, tables intact.
void CheckInvariants()
{
    auto check = [](const InputControl& record, int index) {
        const uint8_t state = StateByte(record);
        if (state > Released) Fail("control state out of range", index);
        const bool down = state == Pressed || state == Held;
        if (down != (record.pressTime >= 0)) Fail("press time does not match the state", index);
    };
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot) {
        const InputControl& record = MouseKeyboardControls[slot];
        check(record, slot);
        if (&record != &MouseKeyboardControls.records[slot]) Fail("table reference moved", slot);
        if (slot < FirstKeySlot &&
            (record.code != MouseUpFlags[slot] || record.downFlag != MouseDownFlags[slot] ||
             record.device != ControlDevice::Mouse))
            Fail("mouse button record changed", slot);
    }
    for (int pad = 0; pad < ControllerCount; ++pad) {
        const ControllerBlock& block = Controllers[pad];
        if (block.connected > 1 || block.userIndex != pad) Fail("controller block identity", pad);
        for (int slot = 0; slot < ControllerControlCount; ++slot) {
            check(block[slot], pad * 100 + slot);
            if (&block[slot] != &block.records[slot]) Fail("controller reference moved", pad * 100 + slot);
        }
    }
}

// The left/right key code the platform reports only through the scan code (Shift) or the E0 flag
// (Ctrl, Alt).
uint16_t ExpectedSideKey(uint16_t vkey, uint16_t makeCode, uint16_t flags)
{
    const bool e0 = (flags & 0x0002) != 0;
    if (vkey == 0x10) return makeCode == 0x2A ? 0xA0 : makeCode == 0x36 ? 0xA1
                                                                        : 0;
    if (vkey == 0x11) return e0 ? 0xA3 : 0xA2;
    if (vkey == 0x12) return e0 ? 0xA5 : 0xA4;
    return 0;
}

void CheckMouse(const Snapshot& before, const Snapshot& after, const uint8_t* data)
{
    const uint16_t buttons = static_cast<uint16_t>(ReadLE(data + HeaderSize + 4, 2));
    const uint16_t wheel = static_cast<uint16_t>(ReadLE(data + HeaderSize + 6, 2));
    const uint16_t mouseFlags = static_cast<uint16_t>(ReadLE(data + HeaderSize + 0, 2));
    const auto lastX = static_cast<int32_t>(ReadLE(data + HeaderSize + 12, 4));
    const auto lastY = static_cast<int32_t>(ReadLE(data + HeaderSize + 16, 4));
    for (int slot = 0; slot < FirstKeySlot; ++slot) {
        if (buttons & MouseDownFlags[slot])
            CheckPressed(before.keys[slot], after.keys[slot], slot);
        else if (buttons & MouseUpFlags[slot])
            CheckReleased(after.keys[slot], slot);
        else if (!SameControl(before.keys[slot], after.keys[slot]))
            Fail("mouse message changed a button it does not name", slot);
    }
    for (int slot = FirstKeySlot; slot < MouseKeyboardControlCount; ++slot)
        if (!SameControl(before.keys[slot], after.keys[slot])) Fail("mouse message changed a key", slot);

    auto checkFed = [](const AxisAccumulator& was, const AxisAccumulator& now, float value, int index) {
        if (now.previous != was.total || now.change != value || now.total != value + was.total)
            Fail("mouse axis not fed with the message's value", index);
    };
    // Relative records move by their counts. An absolute one moves by its change in pixels from
    // the previous absolute record of the same span, and not at all after anything else.
    float moveX = static_cast<float>(lastX), moveY = static_cast<float>(lastY);
    if (mouseFlags & MoveAbsolute) {
        const bool desktop = (mouseFlags & VirtualDesktop) != 0;
        const int32_t width = desktop ? Span.desktopWidth : Span.screenWidth;
        const int32_t height = desktop ? Span.desktopHeight : Span.screenHeight;
        moveX = moveY = 0;
        if (modelAbsolute.known && modelAbsolute.virtualDesktop == desktop) {
            moveX = static_cast<float>(AbsolutePixels(lastX, width) - AbsolutePixels(modelAbsolute.x, width));
            moveY = static_cast<float>(AbsolutePixels(lastY, height) - AbsolutePixels(modelAbsolute.y, height));
        }
        if (!std::isfinite(after.axes.mouseX.total) || !std::isfinite(after.axes.mouseY.total))
            Fail("absolute motion gave a motion that is no number");
        modelAbsolute = {true, desktop, lastX, lastY};
    } else {
        modelAbsolute.known = false;
    }
    if (moveX != 0 || moveY != 0) {
        checkFed(before.axes.mouseX, after.axes.mouseX, moveX, 0);
        checkFed(before.axes.mouseY, after.axes.mouseY, moveY, 1);
    } else if (!SameAxis(before.axes.mouseX, after.axes.mouseX) ||
               !SameAxis(before.axes.mouseY, after.axes.mouseY)) {
        Fail("mouse message without motion moved the motion axes");
    }
    if (buttons & WheelFlag)
        checkFed(before.axes.mouseWheel, after.axes.mouseWheel, static_cast<float>(static_cast<int16_t>(wheel)), 2);
    else if (!SameAxis(before.axes.mouseWheel, after.axes.mouseWheel))
        Fail("mouse message without the wheel flag moved the wheel");
}

void CheckKeyboard(const Snapshot& before, const Snapshot& after, const uint8_t* data)
{
    const uint16_t makeCode = static_cast<uint16_t>(ReadLE(data + HeaderSize + 0, 2));
    const uint16_t flags = static_cast<uint16_t>(ReadLE(data + HeaderSize + 2, 2));
    const uint16_t vkey = static_cast<uint16_t>(ReadLE(data + HeaderSize + 6, 2));
    const uint32_t message = ReadLE(data + HeaderSize + 8, 4);
    const uint16_t side = ExpectedSideKey(vkey, makeCode, flags);
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot) {
        const uint16_t code = MouseKeyboardControls[slot].code;
        const bool named = slot >= FirstKeySlot && (code == vkey || (side != 0 && code == side));
        if (named && message == KeyDown)
            CheckPressed(before.keys[slot], after.keys[slot], slot);
        else if (named && (message == KeyUp || message == SystemKeyUp))
            CheckReleased(after.keys[slot], slot);
        else if (!SameControl(before.keys[slot], after.keys[slot]))
            Fail("key message changed a control it does not name", slot);
    }
    if (std::memcmp(&before.axes, &after.axes, sizeof before.axes) != 0) Fail("key message moved a mouse axis");
}

bool SameBlock(const PadSnapshot& a, const PadSnapshot& b)
{
    for (int axis = 0; axis < 4; ++axis)
        if (!SameAxis(a.sticks[axis], b.sticks[axis])) return false;
    return std::memcmp(&a.padState, &b.padState, sizeof a.padState) == 0 && a.rightTrigger == b.rightTrigger &&
           a.leftTrigger == b.leftTrigger && a.connected == b.connected;
}

// A controller report polls every index, except those resting after a read that found them empty.
void CheckControllersPolled(const Snapshot& before, const Snapshot& after)
{
    for (int pad = 0; pad < ControllerCount; ++pad) {
        const ControllerBlock& block = Controllers[pad];
        const PadScript& script = padScripts[pad];
        PadModel& model = padModels[pad];
        if (Resting(model)) {
            // Not asked: the block stays as the read that found the index empty left it, whatever
            // the index would answer now.
            if (!SameBlock(before.blocks[pad], after.blocks[pad])) Fail("resting controller block changed", pad);
            for (int slot = 0; slot < ControllerControlCount; ++slot)
                if (!SameControl(before.pads[pad][slot], after.pads[pad][slot])) Fail("resting controller changed a control", pad);
            continue;
        }
        NoteRead(model, script.answers);
        if (!script.answers) {
            const AxisAccumulator zero{};
            if (block.connected != 0 || block.rightTrigger != 0 || block.leftTrigger != 0 ||
                !SameAxis(block.leftStickX, zero) || !SameAxis(block.leftStickY, zero) ||
                !SameAxis(block.rightStickX, zero) || !SameAxis(block.rightStickY, zero))
                Fail("silent controller keeps values", pad);
            const PadState clear{};
            if (std::memcmp(&block.padState, &clear, sizeof clear) != 0) Fail("silent controller keeps its pad state", pad);
            for (int slot = 0; slot < ControllerControlCount; ++slot)
                if (!SameControl(before.pads[pad][slot], after.pads[pad][slot])) Fail("silent controller changed a control", pad);
            continue;
        }
        if (block.connected != 1) Fail("answering controller not connected", pad);
        if (std::memcmp(&block.padState, &script.state, sizeof script.state) != 0) Fail("pad state not the one read", pad);
        if (block.leftTrigger != script.state.bLeftTrigger || block.rightTrigger != script.state.bRightTrigger)
            Fail("trigger copies", pad);
        for (const AxisAccumulator* axis : {&block.leftStickX, &block.leftStickY, &block.rightStickX, &block.rightStickY})
            if (!std::isfinite(axis->change) || std::fabs(axis->change) > 1.0f) Fail("stick value beyond [-1, 1]", pad);
        for (int slot = 0; slot < ControllerControlCount; ++slot) {
            const uint16_t code = block[slot].code;
            const bool down = slot == LeftTriggerSlot    ? script.state.bLeftTrigger != 0
                              : slot == RightTriggerSlot ? script.state.bRightTrigger != 0
                                                         : (script.state.wButtons & code) != 0;
            const ControlSnapshot& was = before.pads[pad][slot];
            const ControlSnapshot& now = after.pads[pad][slot];
            if (down)
                CheckPressed(was, now, pad * 100 + slot);
            else if (was.state == Idle ? !SameControl(was, now) : (now.state != Released || now.pressTime != -1))
                Fail("controller control does not follow its button", pad * 100 + slot);
        }
    }
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot)
        if (!SameControl(before.keys[slot], after.keys[slot])) Fail("controller message changed a key or button", slot);
    if (std::memcmp(&before.axes, &after.axes, sizeof before.axes) != 0) Fail("controller message moved a mouse axis");
}

void CheckUnchanged(const Snapshot& before, const Snapshot& after)
{
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot)
        if (!SameControl(before.keys[slot], after.keys[slot])) Fail("ignored record changed a control", slot);
    for (int pad = 0; pad < ControllerCount; ++pad)
        for (int slot = 0; slot < ControllerControlCount; ++slot)
            if (!SameControl(before.pads[pad][slot], after.pads[pad][slot]))
                Fail("ignored record changed a controller", pad * 100 + slot);
    if (std::memcmp(&before.axes, &after.axes, sizeof before.axes) != 0) Fail("ignored record moved a mouse axis");
}

void CheckDecoded(const RawInputEvent& event, const uint8_t* data, size_t size)
{
    if (size < HeaderSize) {
        if (event.kind != RawInputKind::Malformed) Fail("record shorter than its header accepted");
        return;
    }
    const uint32_t type = ReadLE(data, 4);
    RawInputKind expected = RawInputKind::Other;
    if (type == 0) expected = size >= MouseRecordSize ? RawInputKind::Mouse : RawInputKind::Malformed;
    if (type == 1) expected = size >= KeyboardRecordSize ? RawInputKind::Keyboard : RawInputKind::Malformed;
    if (type == 2) expected = RawInputKind::Hid;
    if (event.kind != expected) Fail("record decoded as the wrong kind", static_cast<int>(type));
    if (event.kind == RawInputKind::Mouse && std::memcmp(&event.mouse, data + HeaderSize, sizeof event.mouse) != 0)
        Fail("mouse data not the record's bytes");
    if (event.kind == RawInputKind::Keyboard && std::memcmp(&event.keyboard, data + HeaderSize, sizeof event.keyboard) != 0)
        Fail("keyboard data not the record's bytes");
}

// ---- operations -----------------------------------------------------------------------------

void FeedRecord(const uint8_t* bytes, size_t size)
{
    // Exactly size bytes on the heap: AddressSanitizer reports any read past them.
    std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
    if (size != 0) std::memcpy(block.get(), bytes, size);
    const RawInputEvent event = DecodeRawInput(block.get(), size);
    CheckDecoded(event, block.get(), size);

    const Snapshot before = Capture();
    ApplyRawInput(event, Span);
    const Snapshot after = Capture();
    switch (event.kind) {
    case RawInputKind::Mouse: CheckMouse(before, after, block.get()); break;
    case RawInputKind::Keyboard: CheckKeyboard(before, after, block.get()); break;
    case RawInputKind::Hid: CheckControllersPolled(before, after); break;
    default: CheckUnchanged(before, after); break;
    }
}

void EndFrame()
{
    const Snapshot before = Capture();
    ResetMouseAxes();
    AdvanceMouseKeyboardStates();
    AdvanceControllerStates();
    const Snapshot after = Capture();
    for (const AxisAccumulator* axis : {&MouseAxes.mouseX, &MouseAxes.mouseY, &MouseAxes.mouseWheel})
        if (axis->change != 0 || axis->previous != axis->total) Fail("mouse axis not reset at the end of the frame");
    auto checkAdvanced = [](const ControlSnapshot& was, const ControlSnapshot& now, int index) {
        const bool ok = was.state == Pressed    ? now.state == Held && now.pressTime == was.pressTime
                        : was.state == Released ? now.state == Idle && now.pressTime == -1
                                                : SameControl(was, now);
        if (!ok) Fail("end-of-frame advance", index);
    };
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot) checkAdvanced(before.keys[slot], after.keys[slot], slot);
    for (int pad = 0; pad < ControllerCount; ++pad)
        for (int slot = 0; slot < ControllerControlCount; ++slot) {
            if (Controllers[pad].connected != (padModels[pad].connected ? 1 : 0)) Fail("controller connection", pad);
            if (Controllers[pad].connected == 1)
                checkAdvanced(before.pads[pad][slot], after.pads[pad][slot], pad * 100 + slot);
            else if (!SameControl(before.pads[pad][slot], after.pads[pad][slot]))
                Fail("disconnected controller advanced", pad * 100 + slot);
        }
}

void LoseFocus()
{
    const Snapshot before = Capture();
    ReleaseMouseKeyboardControls();
    ForgetAbsoluteMousePosition();
    modelAbsolute.known = false;
    const Snapshot after = Capture();
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot) {
        if (before.keys[slot].state == Idle) {
            if (!SameControl(before.keys[slot], after.keys[slot])) Fail("focus loss changed an idle control", slot);
        } else {
            CheckReleased(after.keys[slot], slot);
        }
    }
}

void Bind(const uint16_t (&codes)[KeyCount])
{
    int32_t SettingsRecord::*const keys[KeyCount] = {
        &SettingsRecord::kForward,
        &SettingsRecord::kBackward,
        &SettingsRecord::kLeft,
        &SettingsRecord::kRight,
        &SettingsRecord::kSprint,
        &SettingsRecord::kJump,
        &SettingsRecord::kAction,
    };
    for (int row = 0; row < KeyCount; ++row) Settings.*keys[row] = codes[row];
    BindKeyControls();
}

void ResetWorld()
{
    ReadPressClock = ReadScriptedClock;
    ReadPadState = ReadScriptedPad;
    clockReading = 0;
    for (PadScript& script : padScripts) script = PadScript{};
    // The probe below finds every index empty at clock 0.
    for (PadModel& model : padModels) model = PadModel{false, true, 0};
    Bind({0x57, 0x53, 0x41, 0x44, 0xA0, 0x20, 0x45});
    ResetInputTables();
    ForgetAbsoluteMousePosition();
    modelAbsolute = ModelAbsolute{};
    ProbeControllers();  // every reader fails: all blocks disconnected, user indices 0 to 3
    for (ControllerBlock& block : Controllers) PollController(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResetWorld();
    size_t at = 0;
    auto take = [&](uint8_t* out, size_t count) {
        for (size_t i = 0; i < count; ++i) out[i] = at < size ? data[at++] : 0;
    };
    while (at < size) {
        const uint8_t op = data[at++] % 5;
        switch (op) {
        case 0: {
            uint8_t length = 0;
            take(&length, 1);
            const size_t available = size - at < length ? size - at : length;
            FeedRecord(data + at, available);
            at += available;
            break;
        }
        case 1:
            EndFrame();
            clockReading += FrameMilliseconds;
            break;
        case 2: LoseFocus(); break;
        case 3: {
            uint8_t selector = 0;
            uint8_t bytes[sizeof(PadState)];
            take(&selector, 1);
            take(bytes, sizeof bytes);
            PadScript& script = padScripts[selector & 3];
            script.answers = (selector & 4) != 0;
            std::memcpy(&script.state, bytes, sizeof bytes);
            break;
        }
        case 4: {
            uint8_t bytes[2 * KeyCount];
            take(bytes, sizeof bytes);
            uint16_t codes[KeyCount];
            for (int row = 0; row < KeyCount; ++row) codes[row] = static_cast<uint16_t>(ReadLE(bytes + 2 * row, 2));
            Bind(codes);
            break;
        }
        }
        CheckInvariants();
    }
    return 0;
}
