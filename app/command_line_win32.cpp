// The program's command line on Windows (see command_line_win32.h).
#include "app/command_line_win32.h"

#include "base/high_resolution_counter_win32.h"
#include "base/run_problems_win32.h"
#include "framelog/frame_log.h"
#include "framelog/frame_log_win32.h"
#include "pacing/run_length.h"

#include <windows.h>

#include <shellapi.h>

#include <string_view>
#include <vector>

bool ApplyCommandLine(CommandLineOptions& options)
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return true;  // nothing readable: as without options
    std::vector<std::wstring_view> views;
    for (int i = 1; i < count; ++i) views.emplace_back(arguments[i]);  // [0] is the program
    options = ParseCommandLine(views);
    LocalFree(arguments);

    if (!options.error.empty()) {
        ReportRunProblem(L"Command line: " + options.error);
        return false;
    }
    if (options.frameLogPath.empty() && options.seconds <= 0) return true;

    SetRunLength(RunLength, options.seconds, HighResolutionCounterFrequency());
    SetRunUnattended(options.seconds > 0);
    StartFrameTiming(HighResolutionCounterFrequency());
    if (!options.frameLogPath.empty()) OpenFrameLogFile(options.frameLogPath);
    return true;
}
