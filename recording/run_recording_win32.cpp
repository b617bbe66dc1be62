// The recorded and the replayed run on Windows (see run_recording_win32.h).
#include "recording/run_recording_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "base/error_report_win32.h"
#include "base/error_text.h"
#include "base/high_resolution_counter_win32.h"
#include "base/main_window_handle_win32.h"
#include "base/run_problems_win32.h"
#include "base/settings.h"
#include "framelog/file_failure.h"
#include "framelog/frame_statistics.h"
#include "input/mouse_keyboard_input.h"
#include "recording/recording_file.h"
#include "recording/recording_writer.h"
#include "recording/run_recording.h"
#include "vantorel_version.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::wstring RecordPath;
bool Timedemo = false;
bool ReplayEndReached = false;
WNDPROC PlayWindowProc = nullptr;  // the window's own procedure
bool WindowMinimised = false;

// The timedemo's frames: the time between the ends of two played frames.
FrameSummaryAccumulator TimedemoFrames;
int64_t LastFrameEnd = 0;
uint64_t FramesSeen = 0;

void WriteTo(DWORD which, const std::string& bytes)
{
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// A replay's findings are its output, not problems: the console with Debug on, otherwise standard
// output (where a script running the program reads them; with Debug on the two are often one
// terminal, and the lines would show twice).
void ReportFinding(const std::string& text)
{
    if (Settings.Debug)
        ConsoleWrite(std::wstring(text.begin(), text.end()).c_str());
    else
        WriteTo(STD_OUTPUT_HANDLE, text);
}

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Reads and checks the whole recording; false with the report's text otherwise.
bool LoadRecording(const std::wstring& path, RecordedRun& run, std::wstring& problem)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        problem = DescribeCreateFailure(L"Unable to read the recording", path, GetLastError());
        return false;
    }
    LARGE_INTEGER size{};
    std::vector<uint8_t> bytes;
    bool read = GetFileSizeEx(file, &size) != FALSE;
    DWORD error = read ? ERROR_SUCCESS : GetLastError();
    if (read && static_cast<uint64_t>(size.QuadPart) > MaxRecordingFileSize) {
        CloseHandle(file);
        problem = L"The recording \"" + path + L"\" cannot be played: the file is larger than any recording, at byte " +
                  std::to_wstring(MaxRecordingFileSize) + L".";
        return false;
    }
    if (read) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t done = 0;
        while (read && done < bytes.size()) {
            const DWORD chunk = static_cast<DWORD>(bytes.size() - done < (1u << 30) ? bytes.size() - done : (1u << 30));
            DWORD got = 0;
            read = ReadFile(file, bytes.data() + done, chunk, &got, nullptr) != FALSE;
            if (!read) error = GetLastError();
            if (read && got == 0) break;  // the file shrank meanwhile: the reader finds it cut short
            done += got;
        }
        bytes.resize(done);
    }
    CloseHandle(file);
    if (!read) {
        problem = DescribeCreateFailure(L"Unable to read the recording", path, error);
        return false;
    }
    RecordingReadError readError;
    if (!ReadRecording(bytes.data(), bytes.size(), run, readError)) {
        problem = L"The recording \"" + path + L"\" cannot be played: " + Widen(readError.reason) + L", at byte " +
                  std::to_wstring(readError.offset) + L".";
        return false;
    }
    return true;
}

void StartRecordingFile(const std::wstring& path)
{
    RecordingHeader header;
    header.programMajor = VANTOREL_VERSION_MAJOR;
    header.programMinor = VANTOREL_VERSION_MINOR;
    header.programPatch = VANTOREL_VERSION_PATCH;
    header.settings = SettingsToRecord(Settings);
    DWORD error = ERROR_SUCCESS;
    std::FILE* file = CreateStream(path, error);
    if (file == nullptr || !StartRunRecording(file, header)) {
        if (file != nullptr) error = ERROR_WRITE_FAULT;  // StartRunRecording closed it
        ReportRunProblem(DescribeCreateFailure(L"Unable to create the recording", path, error) +
                         L"\nThe program runs without recording.");
        return;
    }
    RecordPath = path;
}

// Focus, activation and minimising reach the window procedure as sent messages, never through the
// loop's queue: they are recorded here, and in a replay kept from play, which takes them from the
// recording instead (ApplyWindowEvent).
bool ChangesPlay(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        return true;
    case WM_SIZE:
        // Minimised, and restored from it: the frames between are not drawn.
        return wParam == SIZE_MINIMIZED || (wParam == SIZE_RESTORED && WindowMinimised);
    default:
        return false;
    }
}

LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (ChangesPlay(message, wParam)) {
        if (message == WM_SIZE) WindowMinimised = wParam == SIZE_MINIMIZED;
        // In a replay the live window's focus must not let go of keys the recording holds down. An
        // activation still reaches the window's own procedure, which puts full screen back after
        // it: its only effect on play is to forget an absolute pointer's last position, which
        // only a tablet's or a remote session's recording would notice.
        const bool activated = message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE;
        if (RunIsReplayed() && message != WM_SIZE && !activated)
            return DefWindowProcW(window, message, wParam, lParam);
        if (!RunIsReplayed()) RecordWindowEvent(message, static_cast<uint32_t>(wParam));
    }
    return CallWindowProcW(PlayWindowProc, window, message, wParam, lParam);
}

// A recorded focus change or deactivation goes to the window's own procedure, as it did live
// (the system's default handling of those does nothing more). A recorded activation does not:
// the default handling would give the replay's window the focus, and the window's own procedure
// would put full screen back, though the replay's window never left it. Of an activation, play
// only sees the pointer's last absolute position forgotten, and that is done here. Size changes
// only mark where the recorded run was minimised: the replay's window stays as it is.
void ApplyWindowEvent(uint32_t message, uint32_t wParam)
{
    if (PlayWindowProc == nullptr) return;
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
        ForgetAbsoluteMousePosition();
    } else if (message == WM_ACTIVATE || message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        CallWindowProcW(PlayWindowProc, MainWindow, message, wParam, 0);
    }
}

}  // namespace

bool ApplyRecordingOptions(const std::wstring& recordPath, const std::wstring& replayPath, bool timedemo)
{
    if (!replayPath.empty()) {
        RecordedRun run;
        std::wstring problem;
        if (!LoadRecording(replayPath, run, problem)) {
            ReportRunProblem(problem);
            return false;
        }
        StartRunReplay(std::move(run));
        Timedemo = timedemo;
        if (Timedemo) {
            // As fast as the machine goes: nothing waits for the display, the GPU or a cap.
            Settings.VSync = false;
            Settings.LowLatency = false;
            Settings.MaxFrameRate = 0;
        }
    }
    // After the replay's settings, so that a replay recorded in turn carries them on.
    if (!recordPath.empty()) StartRecordingFile(recordPath);
    return true;
}

void StartRecordedRun()
{
    if (!RunIsRecorded() && !RunIsReplayed()) return;
    WindowMinimised = IsIconic(MainWindow) != FALSE;
    PlayWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingWindowProc)));
    ApplyRecordedWindowEvent = ApplyWindowEvent;
    LastFrameEnd = ReadHighResolutionCounter();
}

void EndRecordedFrameOnWindows()
{
    if (!RunIsRecorded() && !RunIsReplayed()) return;
    const bool firstDifference = EndRecordedFrame();
    if (!RunIsReplayed()) return;
    const ReplayOutcome& outcome = ReplayResult();
    if (firstDifference) ReportFinding(DescribeFirstDifference(outcome) + "\n");
    if (Timedemo && outcome.framesPlayed != FramesSeen) {
        FramesSeen = outcome.framesPlayed;
        const int64_t now = ReadHighResolutionCounter();
        TimedemoFrames.AddFrame(static_cast<double>(now - LastFrameEnd) * 1000.0 /
                                    static_cast<double>(HighResolutionCounterFrequency()),
                                -1);
        LastFrameEnd = now;
    }
    // A timed replay holds its last picture until the run's time is up, so that it can be looked
    // at (and captured); otherwise the replay ends with its last frame.
    if (!ReplayFinished() || ReplayEndReached) return;
    ReplayEndReached = true;
    if (Timedemo || !RunIsUnattended()) {
        PostQuitMessage(0);
    } else {
        ReportFinding("Replay: the last recorded frame was played; the picture holds until the run's time is up.\n");
    }
}

void FinishRecordedRun()
{
    if (RunIsRecorded()) {
        if (!StopRunRecording()) {
            ReportRunProblem(DescribeFileFailure(L"the recording", RecordPath, RecordingWriteFailure()) +
                             L"\nThe recording lacks frames from there on; the run itself went on.");
        } else if (Settings.Debug) {
            std::wstring line = L"Recording: " + std::to_wstring(RecordedFrameCount()) + L" frames written to \"" +
                                RecordPath + L"\".";
            // Every frame is in the file; those that found the writer behind waited for it.
            if (FramesHeldForDisk() > 0)
                line += L" " + std::to_wstring(FramesHeldForDisk()) + L" of them waited for the disk.";
            ConsoleWrite((line + L"\n").c_str());
        }
    }
    if (RunIsReplayed()) {
        std::string text = DescribeReplayOutcome(ReplayResult());
        if (Timedemo) text += DescribeTimedemo(TimedemoFrames.Summarize());
        ReportFinding(text);
    }
}
