// The command line: the two options in both spellings, unknown arguments ignored, and a clear
// message for every malformed value, from a table of cases.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Feeds argument lists to ParseCommandLine and checks the options or the error text it returns.
// Each table row becomes one test of its own, run through a single shared test body. Whether a
// row's error text is empty picks the path: rows without one have every option field compared
// exactly, rows with one have only the error message searched. A new case therefore needs just a
// new row, with its values in the order of the fields, because the rows are filled by position.
struct CommandLineCase {
    const char* name;
    // Option and value are separate elements, or one element joined by "="; the program's own name
    // is not among them. The views point at string literals, which outlive every test.
    std::vector<std::wstring_view> arguments;
    std::wstring frameLogPath;
    // 0 means that no limit was given. It cannot be confused with a typed value, since "--seconds
    // 0" is expected to be an error.
    double seconds;
    std::wstring errorMentions;  // empty: no error expected
    // The defaults from here on let rows that concern only the frame log or the seconds stop after
    // the error text.
    std::wstring recordPath = L"";
    std::wstring replayPath = L"";
    bool timedemo = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failure would print the case as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ReadsOptionsAndReportsMalformedValues)
{
    const CommandLineCase& c = GetParam();
    const CommandLineOptions options = ParseCommandLine(c.arguments);
    // The empty text needs its own branch: searching for an empty string succeeds at position 0 in
    // any message, so an unexpected error would pass unnoticed.
    if (c.errorMentions.empty()) {
        EXPECT_EQ(options.error, L"");
        EXPECT_EQ(options.frameLogPath, c.frameLogPath);
        // Compared without tolerance, so the parser must give the same double as the compiler does
        // for the literal, even for 1e-30.
        EXPECT_EQ(options.seconds, c.seconds);
        EXPECT_EQ(options.recordPath, c.recordPath);
        EXPECT_EQ(options.replayPath, c.replayPath);
        EXPECT_EQ(options.timedemo, c.timedemo);
    } else {
        // A part of the message is enough, so rows can quote just the telling words. The other
        // options are not compared after an error; the L"" and 0 in those rows only fill their
        // places.
        EXPECT_NE(options.error.find(c.errorMentions), std::wstring::npos)
            << "error text: " << std::string(options.error.begin(), options.error.end());
    }
}

// Neighbouring rows pin the limits: 1000000 seconds is accepted and 1000000.5 refused. For
// repeated options the later value counts, so 5 followed by 7 gives 7.
const CommandLineCase Cases[] = {
    {"Nothing", {}, L"", 0, L""},
    {"FrameLog", {L"--frame-log", L"frames.csv"}, L"frames.csv", 0, L""},
    {"FrameLogWithEquals", {L"--frame-log=logs\\frames.csv"}, L"logs\\frames.csv", 0, L""},
    {"FrameLogWithSpaces", {L"--frame-log", L"my frames.csv"}, L"my frames.csv", 0, L""},
    {"Seconds", {L"--seconds", L"5"}, L"", 5, L""},
    {"SecondsWithEquals", {L"--seconds=2.5"}, L"", 2.5, L""},
    {"SecondsFractionOnly", {L"--seconds", L".5"}, L"", 0.5, L""},
    {"SecondsTrailingPoint", {L"--seconds", L"3."}, L"", 3, L""},
    {"SecondsAtTheLimit", {L"--seconds", L"1000000"}, L"", 1000000, L""},
    // Far below a tick of any counter: accepted, and the run ends after its first frame.
    {"SecondsBelowOneTick", {L"--seconds", L"0.00000001"}, L"", 0.00000001, L""},
    {"SecondsSmallestWritable", {L"--seconds=0.000000000000000000000000000001"}, L"", 1e-30, L""},
    {"BothAmongUnknown", {L"-x", L"--frame-log", L"a.csv", L"/q", L"--seconds", L"3", L"--bogus"}, L"a.csv", 3, L""},
    {"UnknownOnly", {L"--bogus", L"7", L"--frame-logs", L"x", L"-seconds", L"abc", L"--Seconds"}, L"", 0, L""},
    {"LastValueWins", {L"--seconds", L"5", L"--frame-log", L"a", L"--seconds=7", L"--frame-log", L"b"}, L"b", 7, L""},

    {"FrameLogWithoutFile", {L"--frame-log"}, L"", 0, L"--frame-log needs the name of the file"},
    {"FrameLogFollowedByOption", {L"--frame-log", L"--seconds", L"5"}, L"", 0, L"--frame-log needs"},
    {"FrameLogEmptyAfterEquals", {L"--frame-log="}, L"", 0, L"--frame-log needs"},
    {"FrameLogEmptyArgument", {L"--frame-log", L""}, L"", 0, L"--frame-log needs"},
    {"SecondsWithoutValue", {L"--seconds"}, L"", 0, L"--seconds needs a number of seconds: --seconds N"},
    {"SecondsFollowedByOption", {L"--seconds", L"--frame-log", L"a"}, L"", 0, L"--seconds needs a number"},
    {"SecondsWord", {L"--seconds", L"abc"}, L"", 0, L"not \"abc\""},
    {"SecondsZero", {L"--seconds", L"0"}, L"", 0, L"not \"0\""},
    {"SecondsZeroPointZero", {L"--seconds=0.000"}, L"", 0, L"not \"0.000\""},
    {"SecondsNegative", {L"--seconds", L"-5"}, L"", 0, L"not \"-5\""},
    {"SecondsPlusSign", {L"--seconds", L"+5"}, L"", 0, L"not \"+5\""},
    {"SecondsUnit", {L"--seconds", L"5s"}, L"", 0, L"not \"5s\""},
    {"SecondsExponent", {L"--seconds", L"1e3"}, L"", 0, L"not \"1e3\""},
    {"SecondsInfinity", {L"--seconds", L"inf"}, L"", 0, L"not \"inf\""},
    {"SecondsNan", {L"--seconds", L"nan"}, L"", 0, L"not \"nan\""},
    {"SecondsComma", {L"--seconds", L"2,5"}, L"", 0, L"not \"2,5\""},
    {"SecondsTwoPoints", {L"--seconds", L"1.2.3"}, L"", 0, L"not \"1.2.3\""},
    {"SecondsPointOnly", {L"--seconds", L"."}, L"", 0, L"not \".\""},
    {"SecondsSpace", {L"--seconds", L" 5"}, L"", 0, L"not \" 5\""},
    {"SecondsEmpty", {L"--seconds="}, L"", 0, L"not \"\""},
    {"SecondsAboveTheLimit", {L"--seconds", L"1000000.5"}, L"", 0, L"at most 1000000"},
    {"SecondsHuge", {L"--seconds", L"99999999999999999999999999999999999"}, L"", 0, L"--seconds needs"},
    {"FirstProblemIsReported", {L"--seconds", L"x", L"--frame-log"}, L"", 0, L"not \"x\""},

    {"Record", {L"--record", L"run.vrec"}, L"", 0, L"", L"run.vrec"},
    {"RecordWithEquals", {L"--record=runs\\a b.vrec", L"--seconds", L"4"}, L"", 4, L"", L"runs\\a b.vrec"},
    {"Replay", {L"--replay", L"run.vrec"}, L"", 0, L"", L"", L"run.vrec"},
    {"ReplayTimedemo", {L"--timedemo", L"--replay=run.vrec"}, L"", 0, L"", L"", L"run.vrec", true},
    {"ReplayRecordedInTurn", {L"--replay", L"a.vrec", L"--record", L"b.vrec"}, L"", 0, L"", L"b.vrec", L"a.vrec"},
    {"TimedemoSpelledOtherwise", {L"--timedemos", L"--Timedemo", L"--timedemo=1"}, L"", 0, L""},
    {"RecordWithoutFile", {L"--record"}, L"", 0, L"--record needs the name of the file to write: --record FILE."},
    {"RecordFollowedByOption", {L"--record", L"--seconds", L"5"}, L"", 0, L"--record needs"},
    {"RecordEmpty", {L"--record="}, L"", 0, L"--record needs"},
    {"ReplayWithoutFile", {L"--replay"}, L"", 0, L"--replay needs the name of the recording to play"},
    {"ReplayFollowedByOption", {L"--replay", L"--timedemo"}, L"", 0, L"--replay needs"},
    {"TimedemoWithoutReplay", {L"--timedemo", L"--record", L"a.vrec"}, L"", 0, L"--replay FILE --timedemo"},
    {"RecordOverTheReplay", {L"--replay", L"a.vrec", L"--record", L"a.vrec"}, L"", 0, L"name the same file"},
};

// The row's name becomes the end of the test's name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

}  // namespace
