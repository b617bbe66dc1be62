// What went wrong when a file was written: the first failed step (write, flush, close) and the C
// library's error number, the text that reports it, and the one-shot write of a small whole file.
// The frame log's writer and its summary both use it. Portable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// A failed step of writing a file: which step failed first, and the C library's error number
// after it (0 when it left none).
enum class FileStep : uint8_t { None,
                                Write,
                                Flush,
                                Close };
struct FileFailure {
    FileStep step = FileStep::None;
    int error = 0;
};

// Keeps the first failure in failure: what follows it is often only its consequence.
void NoteFileFailure(FileFailure& failure, FileStep step, int error);
// Writes text to file, flushes it and closes it (whatever happened before). The first failure,
// or step None when all went well.
FileFailure WriteWholeFile(std::FILE* file, std::string_view text);
// "Unable to write <what> "<path>": <the step> failed (<the C library's text for the error>)."
std::wstring DescribeFileFailure(std::wstring_view what, std::wstring_view path, FileFailure failure);
