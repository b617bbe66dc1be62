// The command line's options (see command_line.h). Portable.
#include "app/command_line.h"

#include <charconv>
#include <cstddef>

namespace {

constexpr std::wstring_view FrameLogOption = L"--frame-log";
constexpr std::wstring_view SecondsOption = L"--seconds";
constexpr std::wstring_view RecordOption = L"--record";
constexpr std::wstring_view ReplayOption = L"--replay";
constexpr std::wstring_view TimedemoOption = L"--timedemo";

// Longer than any number of seconds worth writing; the digits are copied here for from_chars.
constexpr std::size_t MaxSecondsText = 32;

// A value that is itself an option means the value was left out: "--frame-log --seconds 5"
// must not log to a file named "--seconds".
bool LooksLikeOption(std::wstring_view argument)
{
    return argument.size() >= 2 && argument[0] == L'-' && argument[1] == L'-';
}

// The option's value: after "=" in the same argument, else the next argument. False when there
// is none. index moves past a value taken from the next argument.
bool TakeValue(std::span<const std::wstring_view> arguments, std::size_t& index, std::wstring_view option,
               std::wstring_view& value)
{
    const std::wstring_view argument = arguments[index];
    if (argument.size() > option.size()) {  // "--option=value"
        value = argument.substr(option.size() + 1);
        return true;
    }
    if (index + 1 >= arguments.size() || LooksLikeOption(arguments[index + 1])) return false;
    value = arguments[++index];
    return true;
}

// True when argument is option alone or option followed by "=".
bool IsOption(std::wstring_view argument, std::wstring_view option)
{
    if (argument.substr(0, option.size()) != option) return false;
    return argument.size() == option.size() || argument[option.size()] == L'=';
}

}  // namespace

bool ParseRunSeconds(std::wstring_view text, double& seconds)
{
    if (text.empty() || text.size() > MaxSecondsText) return false;
    char digits[MaxSecondsText];
    bool anyDigit = false;
    bool point = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= L'0' && c <= L'9') {
            anyDigit = true;
        } else if (c == L'.' && !point) {
            point = true;
        } else {
            return false;  // signs, exponents, spaces, "inf" and "nan" included
        }
        digits[i] = static_cast<char>(c);
    }
    if (!anyDigit) return false;

    double value = 0;
    const auto [end, status] = std::from_chars(digits, digits + text.size(), value, std::chars_format::fixed);
    if (status != std::errc{} || end != digits + text.size()) return false;
    if (!(value > 0) || value > MaxRunSeconds) return false;
    seconds = value;
    return true;
}

CommandLineOptions ParseCommandLine(std::span<const std::wstring_view> arguments)
{
    CommandLineOptions options;
    for (std::size_t i = 0; i < arguments.size() && options.error.empty(); ++i) {
        const std::wstring_view argument = arguments[i];
        std::wstring_view value;
        if (IsOption(argument, FrameLogOption)) {
            if (!TakeValue(arguments, i, FrameLogOption, value) || value.empty()) {
                options.error = L"The option --frame-log needs the name of the file to write: "
                                L"--frame-log FILE.";
            } else {
                options.frameLogPath.assign(value);
            }
        } else if (IsOption(argument, SecondsOption)) {
            if (!TakeValue(arguments, i, SecondsOption, value)) {
                options.error = L"The option --seconds needs a number of seconds: --seconds N.";
            } else if (!ParseRunSeconds(value, options.seconds)) {
                options.error = L"The option --seconds needs a number of seconds above 0 and at most ";
                options.error += std::to_wstring(static_cast<long long>(MaxRunSeconds));
                options.error += L", such as 5 or 2.5, not \"";
                options.error.append(value);
                options.error += L"\".";
            }
        } else if (IsOption(argument, RecordOption)) {
            if (!TakeValue(arguments, i, RecordOption, value) || value.empty()) {
                options.error = L"The option --record needs the name of the file to write: --record FILE.";
            } else {
                options.recordPath.assign(value);
            }
        } else if (IsOption(argument, ReplayOption)) {
            if (!TakeValue(arguments, i, ReplayOption, value) || value.empty()) {
                options.error = L"The option --replay needs the name of the recording to play: --replay FILE.";
            } else {
                options.replayPath.assign(value);
            }
        } else if (argument == TimedemoOption) {
            options.timedemo = true;
        }
    }
    if (options.error.empty() && options.timedemo && options.replayPath.empty())
        options.error = L"The option --timedemo plays a recording: --replay FILE --timedemo.";
    // Writing the file being read would leave nothing to replay next time.
    if (options.error.empty() && !options.recordPath.empty() && options.recordPath == options.replayPath)
        options.error = L"The options --record and --replay name the same file: record the replay into another one.";
    return options;
}
