// The recording file's layout, writer and reader (see recording_file.h). Portable.
#include "recording/recording_file.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

// Bodies of the events after their type byte.
constexpr size_t MouseEventSize = 40;
// Four 16-bit fields and two 32-bit ones: 8 + 8 = 16.
constexpr size_t KeyboardEventSize = 16;
// The type byte is the whole event; a size of 0 is valid and differs from EventBodySize's
// SIZE_MAX.
constexpr size_t HidEventSize = 0;
// Index and padding 4, answer 4, packet number 4, buttons 2, triggers 2, four thumb values 8,
// milliseconds 4: 28 bytes. ReadEvent and AppendRecordedEvent must both keep to this sum.
constexpr size_t ControllerEventSize = 28;
constexpr size_t ClockEventSize = 4;
constexpr size_t WindowEventSize = 8;

// Frame payload around its events: index, dt, event count; then the digest.
constexpr size_t FramePayloadHead = 4 + 8 + 4;
// The tail grows with DigestPartCount, so adding a digest part changes the layout of every frame
// record.
constexpr size_t FramePayloadTail = size_t{8} * DigestPartCount;

// A dt beyond this is no frame of a run (a day); NaN, infinities and negative steps never come
// from the frame clock.
constexpr double MaxFrameSeconds = 86400;

// Each entry is the remainder of one byte value after eight shifts with the reflected CRC-32
// polynomial, which lets Crc32 take a byte per step instead of a bit. The table is built at
// compile time.
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
// Low byte first, written by shifts so that the host's byte order does not matter: 0x1234 becomes
// 34 12. FieldReader puts the bytes together in the same order.
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The conversion keeps the two's complement pattern: -1 is stored as FF FF FF FF, and I32 turns it
// back into -1.
void PutI32(std::vector<uint8_t>& out, int32_t v) { Put32(out, static_cast<uint32_t>(v)); }
void PutF32(std::vector<uint8_t>& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(out, bits);
}
void PutF64(std::vector<uint8_t>& out, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Put64(out, bits);
}

// Reads fields from [begin, end) of the file; every read checks its length first. offset() is the
// file offset of the next byte, for the error text.
class FieldReader {
public:
    // The range is taken as given: begin must not pass end, and end must lie within the file, or
    // left() would wrap round to a huge count.
    FieldReader(const uint8_t* bytes, size_t begin, size_t end) : bytes_(bytes), at_(begin), end_(end) {}
    size_t offset() const { return at_; }
    size_t left() const { return end_ - at_; }
    // Compared with what is left instead of adding count to at_, because that sum could overflow
    // for a huge count and pass the test.
    bool Has(size_t count) const { return count <= end_ - at_; }
    // The read methods and Skip advance without testing the range themselves. Callers ask Has for
    // a whole block first, or have already established its size, and then read the block's fields.
    uint8_t U8() { return bytes_[at_++]; }
    uint16_t U16()
    {
        const uint16_t v = static_cast<uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes_[at_ + i]) << (8 * i);
        at_ += 4;
        return v;
    }
    uint64_t U64()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(bytes_[at_ + i]) << (8 * i);
        at_ += 8;
        return v;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32()
    {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    double F64()
    {
        const uint64_t bits = U64();
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    void Skip(size_t count) { at_ += count; }

private:
    const uint8_t* bytes_;
    size_t at_;
    size_t end_;
};

// The size is known from the type alone, so ReadEvent can test the whole body once before it reads
// any field. A new event type needs its size here as well as a case in both the reader and the
// writer.
size_t EventBodySize(uint8_t type)
{
    switch (static_cast<RecordedEventType>(type)) {
    case RecordedEventType::RawMouse: return MouseEventSize;
    case RecordedEventType::RawKeyboard: return KeyboardEventSize;
    case RecordedEventType::RawHid: return HidEventSize;
    case RecordedEventType::ControllerRead: return ControllerEventSize;
    case RecordedEventType::ClockRead: return ClockEventSize;
    case RecordedEventType::WindowEvent: return WindowEventSize;
    }
    return SIZE_MAX;  // not a type of ours
}

// Returns false in every case, so that a check can record its fault and leave the reader in one
// statement.
bool Fail(RecordingReadError& error, size_t offset, const char* reason)
{
    error.offset = offset;
    error.reason = reason;
    return false;
}

// The checks run from the general to the particular: magic word, version, size, checksum, then the
// fields. The version comes before the size and the checksum because another version may lay its
// header out differently, and "too new" tells the user more than "damaged".
bool ReadHeader(const uint8_t* bytes, size_t size, RecordingHeader& header, RecordingReadError& error)
{
    if (size < sizeof RecordingMagic || std::memcmp(bytes, RecordingMagic, sizeof RecordingMagic) != 0)
        return Fail(error, 0, "it is not a Vantorel recording (no magic word)");
    FieldReader r(bytes, sizeof RecordingMagic, size);
    // Covers the two 32-bit fields read next, the version and the header size; the rest of the
    // header is tested against RecordingHeaderSize below.
    if (!r.Has(8)) return Fail(error, r.offset(), "the file ends inside its header");
    header.formatVersion = r.U32();
    if (header.formatVersion > RecordingFormatVersion)
        return Fail(error, 8, "it was made by a later version of the program (recording format too new)");
    if (header.formatVersion != RecordingFormatVersion)
        return Fail(error, 8, "its recording format version is not one this program reads");
    if (r.U32() != RecordingHeaderSize) return Fail(error, 12, "its header size is wrong");
    if (size < RecordingHeaderSize) return Fail(error, size, "the file ends inside its header");
    // The checksum is the header's last four bytes and covers everything before them, the magic
    // word included.
    const uint32_t crc = Crc32(bytes, RecordingHeaderSize - 4);
    FieldReader c(bytes, RecordingHeaderSize - 4, RecordingHeaderSize);
    if (c.U32() != crc) return Fail(error, 0, "its header is damaged (checksum)");

    header.programMajor = r.U16();
    header.programMinor = r.U16();
    header.programPatch = r.U16();
    // Steps over the 16 zero bits the writer puts after the version; their content is not examined
    // beyond the checksum.
    r.Skip(2);
    RecordedSettings& s = header.settings;
    bool* flags[] = {&s.cameraWobble, &s.invertMouseXAxis, &s.invertMouseYAxis, &s.invertControllerXAxis,
                     &s.invertControllerYAxis};
    for (bool* flag : flags) {
        const size_t at = r.offset();
        const uint8_t v = r.U8();
        // Any other byte is refused instead of being taken as true, so a flag that was read
        // encodes back to the same byte.
        if (v > 1) return Fail(error, at, "a setting in its header is neither 0 nor 1");
        *flag = v != 0;
    }
    // Five flag bytes and three of padding make eight, as AppendRecordingHeader writes them.
    r.Skip(3);
    const size_t floatsAt = r.offset();
    s.mSensibility = r.F32();
    s.xSensibility = r.F32();
    // Only NaN is refused here; an infinite or negative sensitivity passes.
    if (std::isnan(s.mSensibility) || std::isnan(s.xSensibility))
        return Fail(error, floatsAt, "a sensitivity in its header is not a number");
    for (int32_t& key : s.keys) key = r.I32();
    return true;
}

bool ReadEvent(FieldReader& r, RecordedEvent& event, RecordingReadError& error)
{
    const size_t at = r.offset();
    const uint8_t type = r.U8();
    const size_t body = EventBodySize(type);
    // Tested before Has, which would also refuse SIZE_MAX but blame the record's length instead of
    // the type.
    if (body == SIZE_MAX) return Fail(error, at, "a frame holds an input of unknown type");
    if (!r.Has(body)) return Fail(error, at, "an input runs past the end of its frame record");
    // Clears the fields that this type does not carry, so they hold their defaults and not
    // leftovers from an earlier event.
    event = RecordedEvent{};
    event.type = static_cast<RecordedEventType>(type);
    switch (event.type) {
    case RecordedEventType::RawMouse: {
        RawMouseRecord& m = event.mouse;
        m.usFlags = r.U16();
        m.usButtonFlags = r.U16();
        m.usButtonData = r.U16();
        r.Skip(2);
        m.ulRawButtons = r.U32();
        m.lLastX = r.I32();
        m.lLastY = r.I32();
        m.ulExtraInformation = r.U32();
        event.span.screenWidth = r.I32();
        event.span.screenHeight = r.I32();
        event.span.desktopWidth = r.I32();
        event.span.desktopHeight = r.I32();
        break;
    }
    case RecordedEventType::RawKeyboard: {
        RawKeyboardRecord& k = event.keyboard;
        k.MakeCode = r.U16();
        k.Flags = r.U16();
        k.Reserved = r.U16();
        k.VKey = r.U16();
        k.Message = r.U32();
        k.ExtraInformation = r.U32();
        break;
    }
    case RecordedEventType::RawHid:
        break;
    case RecordedEventType::ControllerRead: {
        event.userIndex = r.U8();
        r.Skip(3);
        // The index follows the type byte, hence at + 1. Refusing it here keeps later code from
        // receiving an index outside the ControllerCount controllers.
        if (event.userIndex >= ControllerCount) return Fail(error, at + 1, "a controller read names no controller");
        event.answer = r.U32();
        PadState& p = event.pad;
        p.dwPacketNumber = r.U32();
        p.wButtons = r.U16();
        p.bLeftTrigger = r.U8();
        p.bRightTrigger = r.U8();
        p.sThumbLX = r.I16();
        p.sThumbLY = r.I16();
        p.sThumbRX = r.I16();
        p.sThumbRY = r.I16();
        event.milliseconds = r.I32();
        break;
    }
    case RecordedEventType::ClockRead:
        event.milliseconds = r.I32();
        break;
    case RecordedEventType::WindowEvent:
        event.message = r.U32();
        event.wParam = r.U32();
        break;
    }
    return true;
}

bool ReadFrame(const uint8_t* bytes, size_t begin, size_t end, uint32_t expectedIndex, RecordedRun& run,
               RecordingReadError& error)
{
    FieldReader r(bytes, begin, end);
    // With room for head and tail established, the head can be read unchecked and the subtractions
    // of FramePayloadTail below cannot wrap.
    if (!r.Has(FramePayloadHead + FramePayloadTail)) return Fail(error, begin, "a frame record is too short");
    const size_t indexAt = r.offset();
    // Frames are numbered from 0 without gaps, so a lost, repeated or exchanged record shows even
    // when its own checksum is right.
    if (r.U32() != expectedIndex) return Fail(error, indexAt, "a frame record is out of sequence");
    RecordedFrame frame;
    const size_t dtAt = r.offset();
    frame.dt = r.F64();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(frame.dt >= 0 && frame.dt <= MaxFrameSeconds)) return Fail(error, dtAt, "a frame's time step is impossible");
    const size_t countAt = r.offset();
    const uint32_t count = r.U32();
    // Every event is at least its type byte: a count the record cannot hold is refused before
    // anything is reserved for it.
    if (count > r.left() - FramePayloadTail) return Fail(error, countAt, "a frame counts more inputs than it holds");
    // The events of all frames share one vector; a frame keeps only its first index and its count.
    // If earlier frames hold 10 events and this one 3, it owns 10 to 12.
    frame.firstEvent = static_cast<uint32_t>(run.events.size());
    frame.eventCount = count;
    if (run.events.size() + count > UINT32_MAX) return Fail(error, countAt, "the recording holds too many inputs");
    // This reader ends where the digest begins, so a wrong event cannot take digest bytes for its
    // own fields.
    FieldReader events(bytes, r.offset(), end - FramePayloadTail);
    for (uint32_t i = 0; i < count; ++i) {
        if (!events.Has(1)) return Fail(error, events.offset(), "an input runs past the end of its frame record");
        RecordedEvent event;
        if (!ReadEvent(events, event, error)) return false;
        run.events.push_back(event);
    }
    // Count and bytes must agree exactly; leftover bytes mean that the count is too small or that
    // an event was misread.
    if (events.left() != 0) return Fail(error, events.offset(), "a frame record holds bytes after its inputs");
    FieldReader tail(bytes, end - FramePayloadTail, end);
    for (uint64_t& part : frame.digest.parts) part = tail.U64();
    // Added last, once the whole record has been accepted. Events already pushed by a frame that
    // fails stay in run until ReadRecording clears it.
    run.frames.push_back(frame);
    return true;
}

}  // namespace

uint32_t Crc32(const void* bytes, size_t size, uint32_t crc)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Inverting on the way in and out lets a checksum be continued: the result for one block,
    // passed as crc with the next block, gives the checksum of both together. A new checksum
    // starts from 0.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = CrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void AppendRecordingHeader(std::vector<uint8_t>& out, const RecordingHeader& header)
{
    // out may already hold other bytes, so the checksum at the end starts here and not at the
    // vector's beginning.
    const size_t start = out.size();
    out.insert(out.end(), RecordingMagic, RecordingMagic + sizeof RecordingMagic);
    Put32(out, header.formatVersion);
    Put32(out, RecordingHeaderSize);
    Put16(out, header.programMajor);
    Put16(out, header.programMinor);
    Put16(out, header.programPatch);
    Put16(out, 0);
    const RecordedSettings& s = header.settings;
    // The order must match the flags array in ReadHeader; exchanging two flags on one side only
    // would swap settings without any error, since the checksum would still be right.
    for (bool flag : {s.cameraWobble, s.invertMouseXAxis, s.invertMouseYAxis, s.invertControllerXAxis,
                      s.invertControllerYAxis})
        Put8(out, flag ? 1 : 0);
    // One byte and one 16-bit zero fill the three bytes that ReadHeader skips.
    Put8(out, 0);
    Put16(out, 0);
    PutF32(out, s.mSensibility);
    PutF32(out, s.xSensibility);
    for (int32_t key : s.keys) PutI32(out, key);
    Put32(out, Crc32(out.data() + start, out.size() - start));
}

// Writes the type byte and then exactly EventBodySize bytes, in the order ReadEvent takes them.
// The event carries no length of its own, so one byte too many or too few would shift every later
// event in the frame.
void AppendRecordedEvent(std::vector<uint8_t>& out, const RecordedEvent& event)
{
    Put8(out, static_cast<uint8_t>(event.type));
    switch (event.type) {
    case RecordedEventType::RawMouse: {
        const RawMouseRecord& m = event.mouse;
        Put16(out, m.usFlags);
        Put16(out, m.usButtonFlags);
        Put16(out, m.usButtonData);
        Put16(out, 0);
        Put32(out, m.ulRawButtons);
        PutI32(out, m.lLastX);
        PutI32(out, m.lLastY);
        Put32(out, m.ulExtraInformation);
        PutI32(out, event.span.screenWidth);
        PutI32(out, event.span.screenHeight);
        PutI32(out, event.span.desktopWidth);
        PutI32(out, event.span.desktopHeight);
        break;
    }
    case RecordedEventType::RawKeyboard: {
        const RawKeyboardRecord& k = event.keyboard;
        Put16(out, k.MakeCode);
        Put16(out, k.Flags);
        Put16(out, k.Reserved);
        Put16(out, k.VKey);
        Put32(out, k.Message);
        Put32(out, k.ExtraInformation);
        break;
    }
    case RecordedEventType::RawHid:
        break;
    case RecordedEventType::ControllerRead: {
        Put8(out, event.userIndex);
        Put8(out, 0);
        Put16(out, 0);
        Put32(out, event.answer);
        const PadState& p = event.pad;
        Put32(out, p.dwPacketNumber);
        Put16(out, p.wButtons);
        Put8(out, p.bLeftTrigger);
        Put8(out, p.bRightTrigger);
        // The cast keeps the sign bits, and I16 restores them: -2 is stored as FE FF.
        Put16(out, static_cast<uint16_t>(p.sThumbLX));
        Put16(out, static_cast<uint16_t>(p.sThumbLY));
        Put16(out, static_cast<uint16_t>(p.sThumbRX));
        Put16(out, static_cast<uint16_t>(p.sThumbRY));
        PutI32(out, event.milliseconds);
        break;
    }
    case RecordedEventType::ClockRead:
        PutI32(out, event.milliseconds);
        break;
    case RecordedEventType::WindowEvent:
        Put32(out, event.message);
        Put32(out, event.wParam);
        break;
    }
}

void AppendFrameRecord(std::vector<uint8_t>& out, uint32_t frameIndex, double dt, const uint8_t* events,
                       size_t eventBytes, uint32_t eventCount, const PlayDigest& digest)
{
    const size_t start = out.size();
    Put32(out, FrameRecordTag);
    // The size counts the payload alone, without the tag, the size field or the checksum. With no
    // events it is 16 bytes plus the digest.
    Put32(out, static_cast<uint32_t>(FramePayloadHead + eventBytes + FramePayloadTail));
    Put32(out, frameIndex);
    PutF64(out, dt);
    Put32(out, eventCount);
    // events may be null when there are no bytes, as an empty vector's data() may be.
    if (eventBytes > 0) out.insert(out.end(), events, events + eventBytes);
    for (uint64_t part : digest.parts) Put64(out, part);
    // Covers the tag and the size as well as the payload, so damage to a record's frame fields is
    // caught along with damage to its content.
    Put32(out, Crc32(out.data() + start, out.size() - start));
}

void AppendEndRecord(std::vector<uint8_t>& out, uint64_t frameCount, uint64_t framesHeldForDisk)
{
    const size_t start = out.size();
    Put32(out, EndRecordTag);
    // Must equal the two 64-bit counts that follow, since the reader accepts only this size.
    Put32(out, EndRecordPayloadSize);
    Put64(out, frameCount);
    Put64(out, framesHeldForDisk);
    Put32(out, Crc32(out.data() + start, out.size() - start));
}

std::vector<uint8_t> EncodeRecordedRun(const RecordedRun& run)
{
    std::vector<uint8_t> out;
    AppendRecordingHeader(out, run.header);
    uint32_t index = 0;
    // One buffer serves every frame; clear() keeps its capacity, which saves an allocation per
    // frame.
    std::vector<uint8_t> events;
    for (const RecordedFrame& frame : run.frames) {
        events.clear();
        for (uint32_t i = 0; i < frame.eventCount; ++i) AppendRecordedEvent(events, run.events[frame.firstEvent + i]);
        // The index is counted afresh from 0, which is the sequence ReadFrame expects.
        AppendFrameRecord(out, index++, frame.dt, events.data(), events.size(), frame.eventCount, frame.digest);
    }
    AppendEndRecord(out, run.frames.size(), run.framesHeldForDisk);
    return out;
}

namespace {

bool ReadWholeRecording(const uint8_t* bytes, size_t size, RecordedRun& run, RecordingReadError& error)
{
    // A null pointer counts as an empty file, which then fails at the magic word before any byte
    // is read.
    if (bytes == nullptr) size = 0;
    if (size > MaxRecordingFileSize) return Fail(error, 0, "the file is larger than any recording");
    if (!ReadHeader(bytes, size, run.header, error)) return false;

    // at is the start of the next record. It moves only past a record that has been accepted in
    // full, and the loop ends at the end record or at the first fault.
    size_t at = RecordingHeaderSize;
    for (;;) {
        FieldReader r(bytes, at, size);
        if (!r.Has(8)) return Fail(error, at, "the file ends before its end record (cut short)");
        const uint32_t tag = r.U32();
        const uint32_t payload = r.U32();
        if (tag != FrameRecordTag && tag != EndRecordTag) return Fail(error, at, "a record of unknown kind");
        // The size is limited before 4 is added to it below: where size_t has 32 bits, 0xFFFFFFFF
        // + 4 would wrap to 3 and pass the length test.
        if (tag == FrameRecordTag && payload > MaxFramePayloadSize) return Fail(error, at + 4, "a frame record is too large");
        if (tag == EndRecordTag && payload != EndRecordPayloadSize) return Fail(error, at + 4, "the end record has the wrong size");
        if (!r.Has(static_cast<size_t>(payload) + 4)) return Fail(error, at, "the file ends inside a record (cut short)");
        const size_t payloadAt = r.offset();
        const size_t crcAt = payloadAt + payload;
        FieldReader c(bytes, crcAt, crcAt + 4);
        // Compared before the payload is interpreted, so a fault that ReadFrame reports lies in
        // what was written, not in bytes changed afterwards that the checksum would catch.
        if (c.U32() != Crc32(bytes + at, crcAt - at)) return Fail(error, at, "a record is damaged (checksum)");

        if (tag == FrameRecordTag) {
            if (run.frames.size() >= UINT32_MAX) return Fail(error, at, "the recording holds too many frames");
            if (!ReadFrame(bytes, payloadAt, crcAt, static_cast<uint32_t>(run.frames.size()), run, error))
                return false;
            at = crcAt + 4;
            continue;
        }
        FieldReader e(bytes, payloadAt, crcAt);
        const uint64_t frameCount = e.U64();
        run.framesHeldForDisk = e.U64();
        // Catches whole frames missing just before the end record, which the sequence numbers
        // alone would not show.
        if (frameCount != run.frames.size())
            return Fail(error, payloadAt, "the end record's frame count does not match the frames");
        // The end record must close the file exactly, so appended bytes or a second recording are
        // refused.
        if (crcAt + 4 != size) return Fail(error, crcAt + 4, "the file goes on after its end record");
        return true;
    }
}

}  // namespace

bool ReadRecording(const uint8_t* bytes, size_t size, RecordedRun& run, RecordingReadError& error)
{
    // Cleared first because ReadFrame's expected index comes from run.frames.size(); frames left
    // from an earlier read would make the first record look out of sequence.
    run = RecordedRun{};
    if (ReadWholeRecording(bytes, size, run, error)) return true;
    // Nothing of a refused file is handed on, not even the frames before the fault.
    run = RecordedRun{};
    return false;
}
