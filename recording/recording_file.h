// The recording file of a run (--record, --replay): its layout, the writing of its header and
// records into bytes, and a reader that checks every length, count and checksum before anything of
// the file is played. Portable. docs/recording-format.md has the table of the fields.
//
// The file: a header (magic word, format version, program version, the settings that shape play),
// then one frame record per frame, then an end record with the number of frames. Every field is
// little-endian with a fixed width, whatever the host; the header and each record end in a CRC-32
// of their bytes, so that a damaged or edited file is refused at the record where it stops being
// what was written.
#pragma once

#include "input/controls.h"
#include "input/mouse_keyboard_input.h"
#include "input/raw_input_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The first eight bytes of every recording.
inline constexpr char RecordingMagic[8] = {'V', 'N', 'T', 'R', 'L', 'R', 'E', 'C'};
// The layout this program writes and the only one it reads.
inline constexpr uint32_t RecordingFormatVersion = 1;
// Header bytes, its CRC-32 included.
inline constexpr uint32_t RecordingHeaderSize = 72;
// A record: tag, payload size, payload, CRC-32 of the three.
inline constexpr uint32_t FrameRecordTag = 0x454D5246;  // "FRME"
inline constexpr uint32_t EndRecordTag = 0x52444E45;    // "ENDR"
inline constexpr uint32_t EndRecordPayloadSize = 16;
// A frame record larger than this is damage, not a frame: about 1.6 million mouse records.
inline constexpr uint32_t MaxFramePayloadSize = 64u << 20;
// The reader refuses larger files before reading them: a day of frames is a few gigabytes less.
inline constexpr uint64_t MaxRecordingFileSize = 1ull << 31;

// The settings that shape play: a replay uses these, whatever the configuration file says.
struct RecordedSettings {
    bool cameraWobble = true;
    bool invertMouseXAxis = false;
    bool invertMouseYAxis = false;
    bool invertControllerXAxis = false;
    bool invertControllerYAxis = false;
    float mSensibility = 0.5f;
    float xSensibility = 0.5f;
    int32_t keys[7] = {};  // forward, backward, left, right, sprint, jump, action
};

struct RecordingHeader {
    uint32_t formatVersion = RecordingFormatVersion;
    uint16_t programMajor = 0;
    uint16_t programMinor = 0;
    uint16_t programPatch = 0;
    RecordedSettings settings;
};

// What a frame consumed, in the order it consumed it.
enum class RecordedEventType : uint8_t {
    RawMouse = 1,        // a raw mouse record, with the screen sizes an absolute one was read with
    RawKeyboard = 2,     // a raw keyboard record
    RawHid = 3,          // a game pad or joystick reported: the controllers were polled
    ControllerRead = 4,  // one read of a controller's state: index, answer, state, when
    ClockRead = 5,       // one reading of the press clock (milliseconds) by the input rules
    WindowEvent = 6,     // focus lost or regained, activated, minimised, restored
};

struct RecordedEvent {
    RecordedEventType type = RecordedEventType::RawHid;
    RawMouseRecord mouse{};
    AbsoluteMouseSpan span{};
    RawKeyboardRecord keyboard{};
    uint8_t userIndex = 0;
    uint32_t answer = 0;  // the read's result: 0 when a controller answered
    PadState pad{};
    int32_t milliseconds = 0;  // a clock reading, or when a controller was read
    uint32_t message = 0;      // window message
    uint32_t wParam = 0;       // its wParam (the low 32 bits)
};

// The state that play produced in a frame, as one 64-bit hash per part, so that a difference is
// named by its part.
enum class DigestPart : uint8_t { Player,
                                  Camera,
                                  KeysAndButtons,
                                  Controllers,
                                  MouseAxes };
inline constexpr int DigestPartCount = 5;
struct PlayDigest {
    uint64_t parts[DigestPartCount] = {};
    bool operator==(const PlayDigest&) const = default;
};

struct RecordedFrame {
    double dt = 0;
    PlayDigest digest;
    uint32_t firstEvent = 0;  // into RecordedRun::events
    uint32_t eventCount = 0;
};

// A whole recording as read.
struct RecordedRun {
    RecordingHeader header;
    std::vector<RecordedFrame> frames;
    std::vector<RecordedEvent> events;
    uint64_t framesHeldForDisk = 0;  // from the end record: frames that waited for the writer
};

// The CRC-32 of ISO-HDLC (zlib's), continued from crc (0 to start).
uint32_t Crc32(const void* bytes, size_t size, uint32_t crc = 0);

// Appends the header's bytes to out.
void AppendRecordingHeader(std::vector<uint8_t>& out, const RecordingHeader& header);
// Appends one event's bytes (type, then its fixed-size body).
void AppendRecordedEvent(std::vector<uint8_t>& out, const RecordedEvent& event);
// Appends a whole frame record. events holds eventCount encoded events (AppendRecordedEvent).
void AppendFrameRecord(std::vector<uint8_t>& out, uint32_t frameIndex, double dt, const uint8_t* events,
                       size_t eventBytes, uint32_t eventCount, const PlayDigest& digest);
// Appends the end record.
void AppendEndRecord(std::vector<uint8_t>& out, uint64_t frameCount, uint64_t framesHeldForDisk);
// The bytes of a whole run as the program writes them, frame by frame: the inverse of the reader,
// for tests and the fuzz target that change a read recording and write it again.
std::vector<uint8_t> EncodeRecordedRun(const RecordedRun& run);

// Why a file was refused: the byte offset where reading stopped and the reason, in words.
struct RecordingReadError {
    uint64_t offset = 0;
    std::string reason;
};

// Reads a whole recording. False with error set for a file that is not one this program wrote in
// full: wrong magic word, another format version, a damaged header or record, a file cut short,
// bytes after the end record, a frame count that does not add up, a value no run produces. A
// refused file leaves run empty.
bool ReadRecording(const uint8_t* bytes, size_t size, RecordedRun& run, RecordingReadError& error);
