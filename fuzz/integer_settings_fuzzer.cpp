// libFuzzer target: the integer configuration rules that are portable, the values derived from
// the window keys (DeriveWindowValues) and the binding of the seven configured key codes to their
// control records (BindKeyControls). The text-to-integer reading of the key codes ("0x" prefix)
// is the platform's StrToIntExW in load_settings_win32.cpp and cannot be fuzzed natively.
// Portable; built by the native preset (fuzz/CMakeLists.txt), which replays the committed seeds as
// a test, and fuzzed by scripts/fuzz.sh; never part of the product.
//
// Input: up to eleven little-endian signed 32-bit values, missing bytes read as 0: WindowWidth,
// WindowHeight, WindowX, WindowY, then kForward, kBackward, kLeft, kRight, kSprint, kJump, kAction.
#include "base/settings.h"
#include "input/controls.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int KeyCount = MouseKeyboardControlCount - FirstKeySlot;
constexpr const char* KeyNames[KeyCount] = {"W", "S", "A", "D", "Shift", "Space", "E"};

int32_t ReadValue(const uint8_t* data, size_t size, size_t index)
{
    uint8_t bytes[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        const size_t at = index * 4 + i;
        if (at < size) bytes[i] = data[at];
    }
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

// The 32-bit two's-complement sum, worked out in 64 bits.
int32_t WrappedSum(int32_t a, int32_t b)
{
    const int64_t sum = static_cast<int64_t>(a) + static_cast<int64_t>(b);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(sum) & 0xFFFFFFFFu));
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "integer_settings: %s\n", what);
    std::abort();
}

void CheckWindowValues(const SettingsRecord& s)
{
    const WindowRectangle& r = s.WindowRect;
    if (r.left != s.WindowX || r.top != s.WindowY) Fail("window rectangle origin differs from WindowX/WindowY");
    if (r.right != WrappedSum(s.WindowX, s.WindowWidth)) Fail("window rectangle right edge");
    if (r.bottom != WrappedSum(s.WindowY, s.WindowHeight)) Fail("window rectangle bottom edge");

    const float width = static_cast<float>(s.WindowWidth);
    const float height = static_cast<float>(s.WindowHeight);
    if (s.WindowHeight == 0) {
        // The float division's own answer: 0/0 is not a number, x/0 an infinity of x's sign.
        if (s.WindowWidth == 0) {
            if (!std::isnan(s.AspectRatio)) Fail("0/0 aspect ratio is a number");
        } else if (!std::isinf(s.AspectRatio) || std::signbit(s.AspectRatio) != (s.WindowWidth < 0)) {
            Fail("x/0 aspect ratio is not an infinity of the width's sign");
        }
    } else {
        const float expected = width / height;
        if (std::memcmp(&expected, &s.AspectRatio, sizeof expected) != 0) Fail("aspect ratio is not width / height");
    }
}

void CheckKeyBindings(const SettingsRecord& s)
{
    const int32_t configured[KeyCount] = {s.kForward, s.kBackward, s.kLeft, s.kRight, s.kSprint, s.kJump, s.kAction};
    for (int row = 0; row < KeyCount; ++row) {
        const InputControl& record = MouseKeyboardControls[FirstKeySlot + row];
        if (record.code != (static_cast<uint32_t>(configured[row]) & 0xFFFFu)) Fail("key code is not the low 16 bits");
        if (record.name != KeyNames[row]) Fail("key binding name follows the configured code");
        if (record.device != ControlDevice::Keyboard) Fail("key binding is not a keyboard control");
    }
    // The mouse buttons are untouched by the binding.
    const uint16_t upFlags[FirstKeySlot] = {0x0002, 0x0020, 0x0008};
    for (int slot = 0; slot < FirstKeySlot; ++slot)
        if (MouseKeyboardControls[slot].code != upFlags[slot]) Fail("binding changed a mouse button record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SettingsRecord settings;
    settings.WindowWidth = ReadValue(data, size, 0);
    settings.WindowHeight = ReadValue(data, size, 1);
    settings.WindowX = ReadValue(data, size, 2);
    settings.WindowY = ReadValue(data, size, 3);
    DeriveWindowValues(settings);
    CheckWindowValues(settings);

    int32_t SettingsRecord::*const keys[KeyCount] = {
        &SettingsRecord::kForward,
        &SettingsRecord::kBackward,
        &SettingsRecord::kLeft,
        &SettingsRecord::kRight,
        &SettingsRecord::kSprint,
        &SettingsRecord::kJump,
        &SettingsRecord::kAction,
    };
    for (int row = 0; row < KeyCount; ++row) Settings.*keys[row] = ReadValue(data, size, 4 + row);
    BindKeyControls();
    CheckKeyBindings(Settings);
    return 0;
}
