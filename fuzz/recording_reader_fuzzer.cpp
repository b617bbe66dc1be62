// libFuzzer target: the recording reader (ReadRecording), which reads a file a user hands to
// --replay. Portable; built by the native preset (fuzz/CMakeLists.txt), which replays the
// committed seeds as a test, and fuzzed by scripts/fuzz.sh; never part of the product.
//
// Input: the bytes of a recording, read from a heap block of exactly their size, so that any
// read past the end is caught. The first input byte is also used to plant a valid header in
// front of the rest (odd first byte), so that the fuzzer spends its time in the records rather
// than on the header's checksum.
//
// Checks besides the sanitizers: a refused file names an offset inside it (at most its size) and
// a reason; an accepted one is exactly what the writer would write for what was read (re-encoded
// byte for byte: nothing accepted is ignored, and nothing is read from outside the file), every
// frame's inputs lie inside the input list, and every dt is a finite step of at least 0.
#include "recording/recording_file.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void Fail(const char* what)
{
    std::fprintf(stderr, "recording_reader_fuzzer: %s\n", what);
    std::abort();
}

void Check(const uint8_t* data, size_t size)
{
    // Exactly the input's size on the heap: AddressSanitizer catches a read one byte past it.
    std::unique_ptr<uint8_t[]> block(new uint8_t[size > 0 ? size : 1]);
    if (size > 0) std::memcpy(block.get(), data, size);
    RecordedRun run;
    RecordingReadError error;
    if (!ReadRecording(block.get(), size, run, error)) {
        if (error.offset > size) Fail("the error's offset lies past the end of the file");
        if (error.reason.empty()) Fail("a refusal without a reason");
        return;
    }
    uint64_t events = 0;
    for (const RecordedFrame& frame : run.frames) {
        if (frame.firstEvent != events) Fail("a frame's inputs do not follow the previous frame's");
        events += frame.eventCount;
        if (!std::isfinite(frame.dt) || frame.dt < 0) Fail("an impossible dt was accepted");
    }
    if (events != run.events.size()) Fail("the frames do not account for every input");
    const std::vector<uint8_t> again = EncodeRecordedRun(run);
    if (again.size() != size || std::memcmp(again.data(), block.get(), size) != 0)
        Fail("an accepted file is not what the writer makes of what was read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(data, size);
    if (size > 0 && (data[0] & 1) != 0) {
        RecordingHeader header;
        header.settings.keys[0] = 0x57;
        std::vector<uint8_t> planted;
        AppendRecordingHeader(planted, header);
        planted.insert(planted.end(), data + 1, data + size);
        Check(planted.data(), planted.size());
    }
    return 0;
}
