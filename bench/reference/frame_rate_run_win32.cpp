// The timed frame loop of the reference programs. Windows-only.
#include "bench/reference/frame_rate_run_win32.h"

#include "app/load_settings_win32.h"
#include "app/main_window_win32.h"
#include "base/error_report.h"
#include "base/frame_clock.h"
#include "base/settings.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/hardware_enumeration_win32.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

// The counter has no meaningful origin, so only differences between two readings say anything. The
// frequency is fixed while the system runs, which lets callers query it once and pass it in.
double ReadSeconds(const LARGE_INTEGER& frequency)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool ReadPositiveNumber(const wchar_t* text, double& value)
{
    wchar_t* end = nullptr;
    const double parsed = std::wcstod(text, &end);
    // Rejects text with no number or with trailing characters, so "10s" fails at the "s". Writing
    // the test as !(parsed > 0) also catches NaN, and the upper bound catches infinity. The output
    // is written only on success, so a rejected argument leaves the caller's default in place.
    if (end == text || *end != L'\0' || !(parsed > 0) || parsed > 86400) return false;
    value = parsed;
    return true;
}

}  // namespace

bool StartReferenceDevice(HINSTANCE instance, int showCommand)
{
    LoadSettings();
    // Comes after LoadSettings so that it holds whatever the settings contain.
    Settings.Debug = false;
    CreateMainWindow(instance);
    ShowWindow(MainWindow, showCommand);
    // The && stops at the first failure, so Direct3D is not initialized when hardware enumeration
    // failed.
    return CheckResult(LastResult, ErrorCode::HardwareEnumerationFailed, EnumerateHardware()) &&
           CheckResult(LastResult, ErrorCode::DirectX11InitializationFailed, InitializeD3D11());
}

// The quit message is taken but not dispatched, as in the program's loop.
bool DrainWindowMessages(void (*onRawInput)(HRAWINPUT))
{
    MSG message;
    bool running = true;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The loop goes on after the quit message until the queue is empty; running is never
            // set back to true.
            running = false;
        } else if (message.message == WM_INPUT && onRawInput != nullptr) {
            onRawInput(reinterpret_cast<HRAWINPUT>(message.lParam));
        } else {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return running;
}

FrameRateOptions ReadFrameRateOptions()
{
    FrameRateOptions options;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return options;
    for (int i = 1; i < count; ++i) {
        const bool hasValue = i + 1 < count;
        // The number is parsed inside the condition, so a bad one falls through to the report
        // below without being skipped. "--seconds abc" is therefore reported twice, as arguments 1
        // and 2, and the default stays.
        if (std::wcscmp(arguments[i], L"--seconds") == 0 && hasValue &&
            ReadPositiveNumber(arguments[i + 1], options.seconds)) {
            ++i;
        } else if (std::wcscmp(arguments[i], L"--warmup") == 0 && hasValue &&
                   ReadPositiveNumber(arguments[i + 1], options.warmupSeconds)) {
            ++i;
        } else if (std::wcscmp(arguments[i], L"--out") == 0 && hasValue) {
            options.outputPath = arguments[++i];
        } else if (std::wcscmp(arguments[i], L"--draws") == 0 && hasValue &&
                   ReadPositiveNumber(arguments[i + 1], options.draws)) {
            ++i;
        } else if (std::wcscmp(arguments[i], L"--gate") == 0 && hasValue) {
            options.gate = arguments[++i];
        } else {
            std::fprintf(stderr, "ignored argument %d: expected --seconds S, --warmup W, --out PATH, "
                                 "--draws N or --gate G\n",
                         i);
        }
    }
    // One call frees the array and its strings together. The options hold their own copies in
    // std::wstring, so they outlive it.
    LocalFree(arguments);
    return options;
}

FrameRateResult RunTimedFrames(const FrameRateOptions& options, void (*frame)(), bool tickFrameClock)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    FrameRateResult result;

    // Time is checked only between frames, so the warm-up may run over by part of a frame. Its
    // frames enter no count, and a quit here returns zero figures with quitEarly set.
    const double warmupEnd = ReadSeconds(frequency) + options.warmupSeconds;
    while (ReadSeconds(frequency) < warmupEnd) {
        if (!DrainWindowMessages()) {
            result.quitEarly = true;
            return result;
        }
        frame();
        if (tickFrameClock) TickFrameClock();
    }

    const double start = ReadSeconds(frequency);
    const double end = start + options.seconds;
    double secondMark = start + 1.0;
    long long framesThisSecond = 0;
    double programClockSum = 0;
    double now = start;
    while (now < end) {
        if (!DrainWindowMessages()) {
            result.quitEarly = true;
            break;
        }
        frame();
        // The program's frame clock rounds each second's figure by its own rule (the frame that
        // crosses a second counts only with its share before the boundary); ticking it here
        // gives the references the same reading as the program's console line.
        if (tickFrameClock) TickFrameClock();
        // A zero count right after a tick marks an interval the clock has just closed, so its
        // framesPerSecond is added once. This must run after the tick, whether made here or inside
        // frame().
        if (FrameClock.framesInInterval == 0) {
            programClockSum += FrameClock.framesPerSecond;
            ++result.programClockIntervals;
        }
        ++result.frames;
        ++framesThisSecond;
        now = ReadSeconds(frequency);
        // Marks advance from start, not from now, so late frames cause no drift: with start at
        // 100, a frame ending at 101.004 closes the first second and the next mark is still 102. A
        // trailing part of a second is left out of slowest and fastest.
        if (now >= secondMark) {
            const double count = static_cast<double>(framesThisSecond);
            if (result.slowestSecond == 0 || count < result.slowestSecond) result.slowestSecond = count;
            if (count > result.fastestSecond) result.fastestSecond = count;
            framesThisSecond = 0;
            secondMark += 1.0;
        }
    }
    // Uses the real end of the last frame, not the requested span: 600 frames in 10.004 s give
    // 59.976 per second.
    result.seconds = now - start;
    if (result.programClockIntervals > 0)
        result.programClockFramesPerSecond = programClockSum / result.programClockIntervals;
    // A requested span of 0 never enters the loop, so the guard avoids dividing by zero.
    result.framesPerSecond = result.seconds > 0 ? static_cast<double>(result.frames) / result.seconds : 0;
    return result;
}

bool WriteFrameRateResult(const FrameRateOptions& options, const char* name,
                          const FrameRateResult& result, const std::string& extra)
{
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s frames_per_second=%.3f program_clock_fps=%.3f program_clock_intervals=%d "
                  "frames=%lld seconds=%.3f slowest_second=%.0f fastest_second=%.0f quit_early=%d%s%s\n",
                  name, result.framesPerSecond, result.programClockFramesPerSecond,
                  result.programClockIntervals, result.frames, result.seconds, result.slowestSecond,
                  result.fastestSecond, result.quitEarly ? 1 : 0, extra.empty() ? "" : " ",
                  extra.c_str());
    std::fputs(line, stdout);
    std::fflush(stdout);
    if (options.outputPath.empty()) return true;
    // Replaces an earlier result, and binary mode keeps the newline as a single byte.
    FILE* file = _wfopen(options.outputPath.c_str(), L"wb");
    if (file == nullptr) return false;
    const bool written = std::fputs(line, file) >= 0;
    // fclose comes first in the && so the file is closed even after a failed write; it can also
    // report an error from flushing buffered data.
    return std::fclose(file) == 0 && written;
}
