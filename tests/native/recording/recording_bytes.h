// Small recordings built in memory for the reader's and the replay's tests, and the re-encoding of
// a read recording, so that a test can change one field and keep every checksum right.
#pragma once

#include "recording/recording_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

// A recording of three frames with one input of every type.
inline RecordedRun SampleRecordedRun()
{
    RecordedRun run;
    run.header.programMajor = 0;
    run.header.programMinor = 1;
    run.header.programPatch = 0;
    run.header.settings.mSensibility = 0.75f;
    run.header.settings.keys[0] = 0x57;
    RecordedEvent mouse;
    mouse.type = RecordedEventType::RawMouse;
    mouse.mouse.usButtonFlags = 0x0400;
    mouse.mouse.usButtonData = 120;
    mouse.mouse.lLastX = -7;
    mouse.span = {1920, 1080, 1920, 1080};
    RecordedEvent key;
    key.type = RecordedEventType::RawKeyboard;
    key.keyboard.VKey = 0x57;
    key.keyboard.Message = 0x100;
    key.keyboard.MakeCode = 0x11;
    RecordedEvent hid;
    hid.type = RecordedEventType::RawHid;
    RecordedEvent pad;
    pad.type = RecordedEventType::ControllerRead;
    pad.userIndex = 2;
    pad.pad.wButtons = 0x1000;
    pad.pad.sThumbLX = -32768;
    pad.milliseconds = 1234;
    RecordedEvent clock;
    clock.type = RecordedEventType::ClockRead;
    clock.milliseconds = 99;
    RecordedEvent window;
    window.type = RecordedEventType::WindowEvent;
    window.message = 0x0008;
    run.events = {mouse, key, hid, pad, clock, window};
    run.frames.push_back({0.016, {{1, 2, 3, 4, 5}}, 0, 2});
    run.frames.push_back({0.0, {{6, 7, 8, 9, 10}}, 2, 0});
    run.frames.push_back({0.017, {{11, 12, 13, 14, 15}}, 2, 4});
    return run;
}

// Puts value at offset as little-endian bytes.
inline void PokeU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
