// Failures of writing a file and their texts (see file_failure.h). Portable.
#include "framelog/file_failure.h"

#include <cerrno>
#include <cstring>

// Runs a whole-file write through write, flush and close, passing each failed step to a record
// that keeps only the first, which can then be worded as one sentence.
void NoteFileFailure(FileFailure& failure, FileStep step, int error)
{
    if (failure.step == FileStep::None) failure = FileFailure{step, error};
}

FileFailure WriteWholeFile(std::FILE* file, std::string_view text)
{
    FileFailure failure;
    // A null file counts as a failed write with error 0, so its description carries no
    // parenthesised reason.
    if (file == nullptr) {
        failure.step = FileStep::Write;
        return failure;
    }
    // Success need not clear errno, so it is zeroed before each step; otherwise a failure that
    // sets no number would record a stale one.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) NoteFileFailure(failure, FileStep::Write, errno);
    errno = 0;
    if (std::fflush(file) != 0) NoteFileFailure(failure, FileStep::Flush, errno);
    errno = 0;
    // Reached even after a failed write or flush, so a non-null file is closed on every path.
    if (std::fclose(file) != 0) NoteFileFailure(failure, FileStep::Close, errno);
    return failure;
}

std::wstring DescribeFileFailure(std::wstring_view what, std::wstring_view path, FileFailure failure)
{
    std::wstring text = L"Unable to write ";
    text.append(what);
    text += L" \"";
    text.append(path);
    text += L"\": ";
    switch (failure.step) {
    case FileStep::None: text += L"nothing"; break;
    case FileStep::Write: text += L"a write"; break;
    case FileStep::Flush: text += L"writing out the buffered text"; break;
    case FileStep::Close: text += L"closing the file"; break;
    }
    text += L" failed";
    if (failure.error != 0) {
        // The C library's texts are ASCII.
        text += L" (";
        for (const char* c = std::strerror(failure.error); *c != '\0'; ++c)
            text += static_cast<wchar_t>(static_cast<unsigned char>(*c));
        text += L")";
    }
    text += L".";
    return text;
}
