// Raw-input record decoding and dispatch. Portable.
#include "input/raw_input_records.h"

#include "input/controllers.h"
#include "input/mouse_keyboard_input.h"

#include <cstring>

namespace {

constexpr uint32_t MouseType = 0;     // RIM_TYPEMOUSE
constexpr uint32_t KeyboardType = 1;  // RIM_TYPEKEYBOARD
constexpr uint32_t HidType = 2;       // RIM_TYPEHID

// The bytes are copied out rather than cast in place: the platform's buffer carries no
// alignment promise for our types.
template <typename Record>
bool CopyData(const unsigned char* bytes, size_t size, Record& record)
{
    if (size < RawInputDataOffset + sizeof(Record)) return false;
    std::memcpy(&record, bytes + RawInputDataOffset, sizeof(Record));
    return true;
}

}  // namespace

RawInputConsumer ConsumeRawInput = ApplyRawInput;

RawInputEvent DecodeRawInput(const void* bytes, size_t size)
{
    RawInputEvent event;
    if (bytes == nullptr || size < sizeof(RawInputHeaderRecord)) return event;
    const auto* data = static_cast<const unsigned char*>(bytes);
    RawInputHeaderRecord header;
    std::memcpy(&header, data, sizeof(header));
    switch (header.dwType) {
    case MouseType:
        if (CopyData(data, size, event.mouse)) event.kind = RawInputKind::Mouse;
        break;
    case KeyboardType:
        if (CopyData(data, size, event.keyboard)) event.kind = RawInputKind::Keyboard;
        break;
    case HidType:
        event.kind = RawInputKind::Hid;
        break;
    default:
        event.kind = RawInputKind::Other;
        break;
    }
    return event;
}

bool NeedsAbsoluteMouseSpan(const RawInputEvent& event)
{
    return event.kind == RawInputKind::Mouse && IsAbsoluteMouseRecord(event.mouse.usFlags);
}

void ApplyRawInput(const RawInputEvent& event, const AbsoluteMouseSpan& span)
{
    switch (event.kind) {
    case RawInputKind::Mouse: {
        const RawMouseRecord& mouse = event.mouse;
        ApplyMouseButtons(mouse.usButtonFlags);
        ApplyMouseMotion(mouse.usFlags, mouse.usButtonFlags, mouse.usButtonData, mouse.lLastX, mouse.lLastY, span);
        break;
    }
    case RawInputKind::Keyboard: {
        const RawKeyboardRecord& key = event.keyboard;
        ApplyKeyboardKey(key.VKey, key.Message, SideSpecificKey(key.VKey, key.MakeCode, key.Flags));
        break;
    }
    case RawInputKind::Hid:
        PollControllers();
        break;
    case RawInputKind::Malformed:
    case RawInputKind::Other:
        break;
    }
}
