// The command line and the frame log on Windows (see frame_log_win32.h).
#include "timing/frame_log_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "base/error_report_win32.h"
#include "base/error_text.h"
#include "base/high_resolution_counter_win32.h"
#include "base/settings.h"
#include "timing/command_line.h"
#include "timing/frame_log.h"
#include "timing/frame_pacing.h"
#include "timing/frame_summary.h"
#include "timing/run_length.h"
#include "timing/run_length_win32.h"
#include "timing/startup_breakdown_win32.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const wchar_t* SummarySuffix = L".summary.txt";

std::wstring LogPath;

// text as UTF-8: paths may hold any character, and the summary file and standard error take bytes.
std::string ToUtf8(const std::wstring& text)
{
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

// Writes text and a line end to the process's standard error, if it has one.
void WriteStandardError(const std::wstring& text)
{
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    const std::string bytes = ToUtf8(text) + "\n";
    DWORD written = 0;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// A timed run (--seconds) may have nobody watching it, and it must end by itself whatever fails:
// its problems go to standard error (and to the console when Debug is on), never into a box that
// waits for a click. Otherwise, with the console on, the text goes there, and without it into the
// program's "Error" box, which waits for the user. Before the window opens and at the end of the
// run alike: the box sees to the screen, the pointer and its owner itself.
void ReportProblem(const std::wstring& text)
{
    if (RunIsTimed()) WriteStandardError(text);
    if (Settings.Debug) {
        ConsoleWrite((text + L"\n").c_str());
    } else if (!RunIsTimed()) {
        FatalMessageBox(text.c_str());
    }
}

// The "Unable to ..." text of a file that could not be created, in the form of the program's other
// reports.
std::wstring DescribeCreateFailure(const wchar_t* what, const std::wstring& path, DWORD error)
{
    const ResultCode code = ResultFromWin32(error);
    wchar_t hex[16];
    std::swprintf(hex, 16, L"0x%X", static_cast<unsigned>(code));
    return std::wstring(what) + L" \"" + path + L"\".\nError code: " + DescribeResultCode(code, LookUpSystemMessage) +
           L" (" + hex + L")";
}

// Opens path for writing as a C stream, replacing any earlier file; nullptr with the system's
// error in error otherwise.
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
        error = ERROR_TOO_MANY_OPEN_FILES;
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) {
        error = ERROR_TOO_MANY_OPEN_FILES;
        _close(descriptor);
    }
    return stream;
}

void OpenLogFile(const std::wstring& path)
{
    DWORD error = ERROR_SUCCESS;
    std::FILE* file = CreateStream(path, error);
    if (file == nullptr || !OpenFrameLog(file)) {
        if (file != nullptr) error = ERROR_WRITE_FAULT;  // OpenFrameLog closed it
        ReportProblem(DescribeCreateFailure(L"Unable to create the frame log", path, error) +
                      L"\nThe program runs without the frame log.");
        return;
    }
    LogPath = path;
}

}  // namespace

bool ApplyCommandLine()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return true;  // nothing readable: as without options
    std::vector<std::wstring_view> views;
    for (int i = 1; i < count; ++i) views.emplace_back(arguments[i]);  // [0] is the program
    const CommandLineOptions options = ParseCommandLine(views);
    LocalFree(arguments);

    if (!options.error.empty()) {
        ReportProblem(L"Command line: " + options.error);
        return false;
    }
    if (options.frameLogPath.empty() && options.seconds <= 0) return true;

    SetRunLength(RunLength, options.seconds, HighResolutionCounterFrequency());
    StartFrameTiming(HighResolutionCounterFrequency());
    if (!options.frameLogPath.empty()) OpenLogFile(options.frameLogPath);
    return true;
}

void MarkFramePaced(int64_t pacedTicks)
{
    if (FrameTiming.active) NoteFramePaced(pacedTicks);
}

void MarkFrameWorkStart()
{
    if (FrameTiming.active) NoteFrameWorkStart(ReadHighResolutionCounter());
}

void MarkPresentStart()
{
    if (FrameTiming.active) NotePresentStart(ReadHighResolutionCounter());
}

void MarkPresentEnd(int64_t now)
{
    if (FrameTiming.active) NotePresentEnd(now);
}

void MarkFrameRefused()
{
    NoteFrameRefused();
}

void MarkRawInputTakenFromQueue()
{
    if (FrameTiming.active) NoteRawInputTakenFromQueue(ReadHighResolutionCounter());
}

void FinishFrameLog()
{
    if (!FrameLogIsOpen()) return;
    std::wstring problems;
    const auto addProblem = [&problems](const std::wstring& text) {
        if (!problems.empty()) problems += L"\n\n";
        problems += text;
    };

    const bool complete = CloseFrameLog();
    if (!complete) {
        addProblem(DescribeFileFailure(L"the frame log", LogPath, FrameLogFailure()) +
                   L"\nThe file lacks rows from there on; the run itself went on.");
    }
    std::string text = FormatFrameSummary(SummarizeFrameLog());
    text += DescribeFramePacing(FramePacing);
    text += DescribeStartup();
    if (!complete) text += "Frame log: the file could not be written in full.\n";
    // Nobody may read a timed run's standard error: its summary file says what went wrong, too.
    const std::string fileText = RunIsTimed() && !problems.empty() ? text + ToUtf8(problems) + "\n" : text;

    const std::wstring summaryPath = LogPath + SummarySuffix;
    DWORD error = ERROR_SUCCESS;
    if (std::FILE* summary = CreateStream(summaryPath, error)) {
        const FileFailure failure = WriteWholeFile(summary, fileText);
        if (failure.step != FileStep::None) addProblem(DescribeFileFailure(L"the frame log summary", summaryPath, failure));
    } else {
        addProblem(DescribeCreateFailure(L"Unable to create the frame log summary", summaryPath, error));
    }
    // The text is ASCII: each byte is one UTF-16 unit.
    ConsoleWrite(std::wstring(text.begin(), text.end()).c_str());
    if (!problems.empty()) ReportProblem(problems);
}
