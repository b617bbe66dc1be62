// The recording file: what the writer puts down the reader gives back, and every kind of bad file
// is refused with the offset where it stops being a recording.
#include "recording/recording_file.h"
#include "recording_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Two events count as equal when AppendRecordedEvent writes the same bytes for both, so fields it
// does not write for that event type play no part in the result.
bool SameEvent(const RecordedEvent& a, const RecordedEvent& b)
{
    std::vector<uint8_t> x, y;
    AppendRecordedEvent(x, a);
    AppendRecordedEvent(y, b);
    return x == y;
}

// Checks the round trip in both directions: the decoded run against the sample, then its
// re-encoding against the first bytes, which also covers fields no line here names.
TEST(RecordingFile, ReadsBackWhatWasWritten)
{
    const RecordedRun written = SampleRecordedRun();
    const std::vector<uint8_t> bytes = EncodeRecordedRun(written);
    RecordedRun read;
    RecordingReadError error;
    ASSERT_TRUE(ReadRecording(bytes.data(), bytes.size(), read, error)) << error.reason << " at " << error.offset;
    EXPECT_EQ(read.header.programMinor, 1);
    EXPECT_EQ(read.header.settings.mSensibility, 0.75f);
    EXPECT_EQ(read.header.settings.keys[0], 0x57);
    ASSERT_EQ(read.frames.size(), 3u);
    ASSERT_EQ(read.events.size(), written.events.size());
    for (size_t i = 0; i < read.events.size(); ++i) EXPECT_TRUE(SameEvent(read.events[i], written.events[i])) << i;
    // SameEvent compares only encoded bytes, so these two read decoded fields directly. Both
    // values are negative and show that the sign survives the file.
    EXPECT_EQ(read.events[3].pad.sThumbLX, -32768);
    EXPECT_EQ(read.events[0].mouse.lLastX, -7);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read.frames[i].dt, written.frames[i].dt);
        EXPECT_EQ(read.frames[i].digest, written.frames[i].digest);
        EXPECT_EQ(read.frames[i].eventCount, written.frames[i].eventCount);
    }
    // Fixed widths: the header, then per frame 12 framing + 16 head + 40 digest bytes and the
    // events' bodies (mouse 40, keyboard 16, controller 28, clock 4, window 8, each with its type).
    const size_t events = 41 + 17 + 1 + 29 + 5 + 9;
    // The last 12 + 16 is the end record. The sample's events take 102 bytes, so the whole is the
    // header plus 204 + 102 + 28 = 334 bytes.
    EXPECT_EQ(bytes.size(), RecordingHeaderSize + 3 * (12 + 16 + 40) + events + 12 + 16);
    EXPECT_EQ(EncodeRecordedRun(read), bytes);
}

// A default run encodes to a header and an end record with no frame between them, and that must be
// accepted.
TEST(RecordingFile, AnEmptyRunIsARecording)
{
    RecordedRun empty;
    const std::vector<uint8_t> bytes = EncodeRecordedRun(empty);
    RecordedRun read;
    RecordingReadError error;
    EXPECT_TRUE(ReadRecording(bytes.data(), bytes.size(), read, error)) << error.reason;
    EXPECT_TRUE(read.frames.empty());
}

TEST(RecordingFile, RefusesEveryShorterFile)
{
    const std::vector<uint8_t> bytes = EncodeRecordedRun(SampleRecordedRun());
    // Starts at size 0, so a file with no bytes must also yield a reason. The offset may equal
    // size, the point where the data runs out, but never lie beyond it.
    for (size_t size = 0; size < bytes.size(); ++size) {
        RecordedRun read;
        RecordingReadError error;
        ASSERT_FALSE(ReadRecording(bytes.data(), size, read, error)) << size;
        EXPECT_LE(error.offset, size) << size;
        EXPECT_FALSE(error.reason.empty());
    }
}

TEST(RecordingFile, RefusesEveryFlippedBit)
{
    const std::vector<uint8_t> good = EncodeRecordedRun(SampleRecordedRun());
    for (size_t at = 0; at < good.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            // A fresh copy for each flip keeps exactly one bit wrong at a time.
            std::vector<uint8_t> bytes = good;
            bytes[at] ^= static_cast<uint8_t>(1u << bit);
            RecordedRun read;
            RecordingReadError error;
            ASSERT_FALSE(ReadRecording(bytes.data(), bytes.size(), read, error)) << at << ":" << bit;
            // Damage inside a record can show up only at the checksum behind it, yet the offset
            // must not point past the damaged byte.
            EXPECT_LE(error.offset, at) << "the error is reported before or at the damage";
        }
    }
}

TEST(RecordingFile, RefusesBytesAfterTheEnd)
{
    std::vector<uint8_t> bytes = EncodeRecordedRun(SampleRecordedRun());
    const size_t size = bytes.size();
    bytes.push_back(0);
    RecordedRun read;
    RecordingReadError error;
    EXPECT_FALSE(ReadRecording(bytes.data(), bytes.size(), read, error));
    // The offset is that of the first surplus byte, which is the old size.
    EXPECT_EQ(error.offset, size);
}

TEST(RecordingFile, NamesALaterVersion)
{
    std::vector<uint8_t> bytes = EncodeRecordedRun(SampleRecordedRun());
    // The version is four bytes at offset 8. No checksum is recomputed after the change, so the
    // reader has to judge the version first, or the reason would be a checksum mismatch.
    PokeU32(bytes, 8, RecordingFormatVersion + 1);
    RecordedRun read;
    RecordingReadError error;
    EXPECT_FALSE(ReadRecording(bytes.data(), bytes.size(), read, error));
    EXPECT_EQ(error.offset, 8u);
    EXPECT_NE(error.reason.find("later version"), std::string::npos) << error.reason;

    // The same error object is used again, so the second refusal must replace the first one's
    // reason.
    PokeU32(bytes, 8, 0);
    EXPECT_FALSE(ReadRecording(bytes.data(), bytes.size(), read, error));
    EXPECT_NE(error.reason.find("not one this program reads"), std::string::npos) << error.reason;
}

// Forged files: every checksum right, the content impossible.
struct ForgedCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*forge)(RecordedRun& run);
    // Text that must occur in the reader's reason; null means the file must be accepted.
    const char* reason;
};

TEST(RecordingFile, RefusesForgedContent)
{
    // The indexes depend on SampleRecordedRun: events[3] is its controller read, and frame 1
    // already has a time step of 0. "held frames" therefore changes nothing and shows that a zero
    // step is valid while a negative one is not.
    const ForgedCase cases[] = {
        {"NaN dt", [](RecordedRun& r) { r.frames[0].dt = std::numeric_limits<double>::quiet_NaN(); }, "time step"},
        {"negative dt", [](RecordedRun& r) { r.frames[2].dt = -0.001; }, "time step"},
        {"infinite dt", [](RecordedRun& r) { r.frames[1].dt = std::numeric_limits<double>::infinity(); }, "time step"},
        {"controller 4", [](RecordedRun& r) { r.events[3].userIndex = 4; }, "names no controller"},
        {"NaN sensitivity",
         [](RecordedRun& r) { r.header.settings.xSensibility = std::numeric_limits<float>::quiet_NaN(); },
         "not a number"},
        {"held frames", [](RecordedRun&) {}, nullptr},
    };
    for (const ForgedCase& c : cases) {
        RecordedRun run = SampleRecordedRun();
        // The run is changed before it is encoded, so the checksums are computed over the bad
        // values and only the content checks can refuse the file.
        c.forge(run);
        const std::vector<uint8_t> bytes = EncodeRecordedRun(run);
        RecordedRun read;
        RecordingReadError error;
        if (c.reason == nullptr) {
            EXPECT_TRUE(ReadRecording(bytes.data(), bytes.size(), read, error)) << c.name;
            continue;
        }
        EXPECT_FALSE(ReadRecording(bytes.data(), bytes.size(), read, error)) << c.name;
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.name << ": " << error.reason;
    }
}

// Rewrites a record's checksum after a field was changed, as a forger would.
void FixRecordChecksum(std::vector<uint8_t>& bytes, size_t recordAt)
{
    // The payload's size is read from the record itself, so that field must still be right; a
    // changed one would put the checksum in the wrong place, perhaps outside the vector.
    uint32_t payload = 0;
    std::memcpy(&payload, &bytes[recordAt + 4], 4);  // the tests run on little-endian hosts
    // A record is 8 bytes of framing, the payload, then a checksum over everything before it.
    // Frame 1 of the sample has a payload of 16 + 40 = 56, so its checksum lies 64 bytes in and
    // the record ends at 68.
    const size_t crcAt = recordAt + 8 + payload;
    PokeU32(bytes, crcAt, Crc32(&bytes[recordAt], crcAt - recordAt));
}

TEST(RecordingFile, NeverTrustsACountFromTheFile)
{
    const std::vector<uint8_t> good = EncodeRecordedRun(SampleRecordedRun());
    const size_t frame0 = RecordingHeaderSize;
    // Past the 8 framing bytes come the 4-byte frame number and the 8-byte time step, so the count
    // is 20 bytes into the record and the first event's type follows at 24.
    const size_t countAt = frame0 + 8 + 4 + 8;
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        // Start of the record that holds the changed field: its checksum is recomputed, and the
        // error may not be reported before it.
        size_t record;
        const char* reason;
    };
    // These offsets follow the sample's events: frame 0 holds the mouse and the key, frame 1
    // nothing, frame 2 the other four. A change to the sample must be carried over here.
    const size_t frame1 = frame0 + 12 + 16 + 41 + 17 + 40;
    const size_t frame2 = frame1 + 12 + 16 + 40;
    const size_t end = frame2 + 12 + 16 + 1 + 29 + 5 + 9 + 40;
    // Frame 0 really holds two events. A count of 3 makes the reader take digest bytes for a third
    // event; a count of 1 leaves the key's 17 bytes over in front of the 40-byte digest.
    const Case cases[] = {
        {"huge event count", countAt, 0xFFFFFFFF, frame0, "more inputs than it holds"},
        {"one event too many", countAt, 3, frame0, "past the end"},
        {"one event too few", countAt, 1, frame0, "bytes after its inputs"},
        {"unknown event type", countAt + 4, 0x000000FF, frame0, "unknown type"},
        {"frame out of sequence", frame1 + 8, 7, frame1, "out of sequence"},
        {"end count too high", end + 8, 4, end, "frame count does not match"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        // The type is a single byte, and PokeU32 would also overwrite the first three bytes of the
        // mouse's body. The case is picked by its name, so renaming it in the table changes what
        // is written.
        if (std::strcmp(c.name, "unknown event type") == 0) {
            bytes[c.at] = 0xFF;
        } else {
            PokeU32(bytes, c.at, c.value);
        }
        // Without this the checksum would be refused first and the field's own check never
        // reached. No case touches the size at record + 4, which this call relies on.
        FixRecordChecksum(bytes, c.record);
        RecordedRun read;
        RecordingReadError error;
        ASSERT_FALSE(ReadRecording(bytes.data(), bytes.size(), read, error)) << c.name;
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.name << ": " << error.reason;
        EXPECT_GE(error.offset, c.record) << c.name;
    }
    // A frame record that claims more than any frame holds is refused before it is read.
    std::vector<uint8_t> bytes = good;
    // The checksum stays stale here, since the size alone must cause the refusal, with the offset
    // naming the size field itself.
    PokeU32(bytes, frame0 + 4, MaxFramePayloadSize + 1);
    RecordedRun read;
    RecordingReadError error;
    EXPECT_FALSE(ReadRecording(bytes.data(), bytes.size(), read, error));
    EXPECT_EQ(error.offset, frame0 + 4);
}

TEST(RecordingFile, Crc32IsZlibs)
{
    // The usual check value of CRC-32, taken over the nine digits without the terminating zero.
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    // With length 0 no byte is read, and the inversions at the start and the end cancel out to 0.
    EXPECT_EQ(Crc32("", 0), 0u);
}

}  // namespace
