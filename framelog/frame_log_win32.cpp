// The frame log on Windows (see frame_log_win32.h).
#include "framelog/frame_log_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "base/error_report_win32.h"
#include "base/error_text.h"
#include "base/high_resolution_counter_win32.h"
#include "base/run_problems_win32.h"
#include "base/settings.h"
#include "framelog/frame_log.h"
#include "framelog/frame_summary.h"
#include "framelog/startup_breakdown_win32.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr const wchar_t* SummarySuffix = L".summary.txt";

// Set only once the log is open. FinishFrameLog names the file by it in failure messages and
// builds the summary's path from it.
std::wstring LogPath;

}  // namespace

void OpenFrameLogFile(const std::wstring& path)
{
    DWORD error = ERROR_SUCCESS;
    std::FILE* file = CreateStream(path, error);
    if (file == nullptr || !OpenFrameLog(file)) {
        // The stream itself was created, so error holds no cause for this failure; a write fault
        // is put there for the message to describe.
        if (file != nullptr) error = ERROR_WRITE_FAULT;  // OpenFrameLog closed it
        ReportRunProblem(DescribeCreateFailure(L"Unable to create the frame log", path, error) +
                         L"\nThe program runs without the frame log.");
        return;
    }
    LogPath = path;
}

void MarkFramePaced(int64_t pacedTicks)
{
    if (FrameTiming.active) NoteFramePaced(pacedTicks);
}

void MarkFrameWorkStart()
{
    // The counter is read only while timing is active, so a run without it skips the reading as
    // well.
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

void FinishFrameLog(const std::string& pacing)
{
    if (!FrameLogIsOpen()) return;
    std::wstring problems;
    // Collects the failures of both files into one text, a blank line between them, so that the
    // end of the run makes a single report.
    const auto addProblem = [&problems](const std::wstring& text) {
        if (!problems.empty()) problems += L"\n\n";
        problems += text;
    };

    // Closing comes first because it writes the rows still queued: only then is it known whether
    // the file is complete, which the summary text has to say.
    const bool complete = CloseFrameLog();
    if (!complete) {
        addProblem(DescribeFileFailure(L"the frame log", LogPath, FrameLogFailure()) +
                   L"\nThe file lacks rows from there on; the run itself went on.");
    }
    std::string text = FormatFrameSummary(SummarizeFrameLog());
    text += pacing;
    text += DescribeStartup();
    if (!complete) text += "Frame log: the file could not be written in full.\n";
    // Nobody may read a timed run's standard error: its summary file says what went wrong, too.
    const std::string fileText = RunIsUnattended() && !problems.empty() ? text + ToUtf8(problems) + "\n" : text;

    // The suffix is appended, not swapped for the extension: run.csv gives run.csv.summary.txt.
    const std::wstring summaryPath = LogPath + SummarySuffix;
    DWORD error = ERROR_SUCCESS;
    if (std::FILE* summary = CreateStream(summaryPath, error)) {
        const FileFailure failure = WriteWholeFile(summary, fileText);
        // fileText is already fixed here, so a failure of the summary file itself reaches only the
        // report below.
        if (failure.step != FileStep::None) addProblem(DescribeFileFailure(L"the frame log summary", summaryPath, failure));
    } else {
        addProblem(DescribeCreateFailure(L"Unable to create the frame log summary", summaryPath, error));
    }
    // The text is ASCII: each byte is one UTF-16 unit.
    ConsoleWrite(std::wstring(text.begin(), text.end()).c_str());
    // Reported last, since this may open a box: the summary is on the console by then.
    if (!problems.empty()) ReportRunProblem(problems);
}
