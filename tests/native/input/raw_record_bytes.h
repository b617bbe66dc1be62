// Raw-input records as the platform lays them out in a 64-bit process, written byte by byte at
// the documented offsets (little-endian), independently of the decoder's own record types.
#pragma once

#include "input/raw_input_records.h"

#include <cstdint>
#include <vector>

static_assert(sizeof(void*) == 8, "the offsets below are those of a 64-bit process");

namespace raw_bytes {

constexpr size_t HeaderSize = 24;
constexpr size_t MouseRecordSize = HeaderSize + 24;
constexpr size_t KeyboardRecordSize = HeaderSize + 16;

inline void Put(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline std::vector<uint8_t> Header(uint32_t type, size_t size)
{
    std::vector<uint8_t> bytes(size, 0xCD);         // filler that no field may pick up
    Put(bytes, 0, type, 4);                         // dwType
    Put(bytes, 4, static_cast<uint32_t>(size), 4);  // dwSize
    Put(bytes, 8, 0x1234, 4);                       // hDevice, 8 bytes
    Put(bytes, 12, 0, 4);
    Put(bytes, 16, 0, 4);  // wParam (RIM_INPUT), 8 bytes
    Put(bytes, 20, 0, 4);
    return bytes;
}

inline std::vector<uint8_t> Mouse(uint16_t buttonFlags, uint16_t buttonData, int32_t lastX, int32_t lastY,
                                  uint16_t mouseFlags = 0)
{
    std::vector<uint8_t> bytes = Header(0, MouseRecordSize);
    Put(bytes, 24, mouseFlags, 2);                    // usFlags: 0 relative, 1 absolute, 2 virtual desktop
    Put(bytes, 26, 0, 2);                             // alignment of the union
    Put(bytes, 28, buttonFlags, 2);                   // usButtonFlags
    Put(bytes, 30, buttonData, 2);                    // usButtonData
    Put(bytes, 32, 0, 4);                             // ulRawButtons
    Put(bytes, 36, static_cast<uint32_t>(lastX), 4);  // lLastX
    Put(bytes, 40, static_cast<uint32_t>(lastY), 4);  // lLastY
    Put(bytes, 44, 0, 4);                             // ulExtraInformation
    return bytes;
}

inline std::vector<uint8_t> Keyboard(uint16_t virtualKey, uint32_t message, uint16_t makeCode = 0,
                                     uint16_t flags = 0)
{
    std::vector<uint8_t> bytes = Header(1, KeyboardRecordSize);
    Put(bytes, 24, makeCode, 2);    // MakeCode
    Put(bytes, 26, flags, 2);       // Flags
    Put(bytes, 28, 0, 2);           // Reserved
    Put(bytes, 30, virtualKey, 2);  // VKey
    Put(bytes, 32, message, 4);     // Message
    Put(bytes, 36, 0, 4);           // ExtraInformation
    return bytes;
}

// RIM_TYPEHID with a two-byte report.
inline std::vector<uint8_t> Hid()
{
    std::vector<uint8_t> bytes = Header(2, HeaderSize + 10);
    Put(bytes, 24, 2, 4);  // dwSizeHid
    Put(bytes, 28, 1, 4);  // dwCount
    return bytes;
}

// A 1920 x 1080 primary screen beside a second one: a 3840 x 1080 virtual desktop.
constexpr AbsoluteMouseSpan TestSpan{1920, 1080, 3840, 1080};

// Decodes and applies, as HandleRawInput does once the bytes are read.
inline void Feed(const std::vector<uint8_t>& bytes, const AbsoluteMouseSpan& span = TestSpan)
{
    ApplyRawInput(DecodeRawInput(bytes.data(), bytes.size()), span);
}

}  // namespace raw_bytes
