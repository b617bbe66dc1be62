// Where a run's problems reach the user (see run_problems_win32.h).
#include "base/run_problems_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "base/error_report_win32.h"
#include "base/error_text.h"
#include "base/settings.h"

#include <fcntl.h>
#include <io.h>

#include <cwchar>

namespace {

// Routes a problem's text to standard error, the debug console or a message box, and opens output
// files with a describable failure. ReportRunProblem picks the outlets from this flag and
// Settings.Debug, so both must be set before the first report. The error number from CreateStream
// is what DescribeCreateFailure turns into text.
bool Unattended = false;

}  // namespace

void SetRunUnattended(bool unattended)
{
    Unattended = unattended;
}

bool RunIsUnattended()
{
    return Unattended;
}

std::string ToUtf8(const std::wstring& text)
{
    if (text.empty()) return {};
    // The first call only measures. With an explicit size instead of -1 no terminator is counted,
    // so "é" gives exactly 2 bytes.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

void WriteStandardError(const std::wstring& text)
{
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    const std::string bytes = ToUtf8(text) + "\n";
    DWORD written = 0;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void ReportRunProblem(const std::wstring& text)
{
    if (Unattended) WriteStandardError(text);
    // An unattended run with Debug on writes to both outlets; the blocking box needs both flags
    // off.
    if (Settings.Debug) {
        ConsoleWrite((text + L"\n").c_str());
    } else if (!Unattended) {
        FatalMessageBox(text.c_str());
    }
}

std::wstring DescribeCreateFailure(const wchar_t* what, const std::wstring& path, DWORD error)
{
    // Error 5, for example, becomes 0x80070005: ten characters and a terminator, which fit in hex.
    const ResultCode code = ResultFromWin32(error);
    wchar_t hex[16];
    std::swprintf(hex, 16, L"0x%X", static_cast<unsigned>(code));
    return std::wstring(what) + L" \"" + path + L"\".\nError code: " + DescribeResultCode(code, LookUpSystemMessage) +
           L" (" + hex + L")";
}

std::FILE* CreateStream(const std::wstring& path, DWORD& error)
{
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
    if (descriptor == -1) {
        // _open_osfhandle reports through errno, not GetLastError, so a fixed code is given.
        error = ERROR_TOO_MANY_OPEN_FILES;
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) {
        error = ERROR_TOO_MANY_OPEN_FILES;
        // The descriptor owns the handle by now, so _close releases both; CloseHandle as well
        // would close it twice.
        _close(descriptor);
    }
    return stream;
}
