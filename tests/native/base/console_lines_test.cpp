// Debug console line texts and the frame-rate line's update timer.
#include "base/debug_console.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

TEST(ConsoleLinesTest, FrameRateLineShowsSixDecimalsFramesAndUsage)
{
    wchar_t line[96];
    FormatFrameRateLine(line, 96, 62.5f, 17, 42);
    EXPECT_STREQ(line, L"62.500000 FPS (17) 42");
    FormatFrameRateLine(line, 96, 0.0f, 3, 0);
    EXPECT_STREQ(line, L"0.000000 FPS (3) 0");
    FormatFrameRateLine(line, 96, -93.75f, 0, 100);
    EXPECT_STREQ(line, L"-93.750000 FPS (0) 100");
}

TEST(ConsoleLinesTest, FrameRateLineNeverOverrunsASmallBuffer)
{
    wchar_t line[12];
    line[11] = L'#';
    FormatFrameRateLine(line, 11, FLT_MAX, 1, 1);
    EXPECT_EQ(line[11], L'#');
    EXPECT_LT(std::wstring(line).size(), 11u);
}

TEST(ConsoleLinesTest, ErrorLineIsSignedDecimal)
{
    wchar_t line[32];
    FormatErrorLine(line, 32, static_cast<ResultCode>(0x80070057u));
    EXPECT_STREQ(line, L"ERROR: -2147024809\n");
    FormatErrorLine(line, 32, 5);
    EXPECT_STREQ(line, L"ERROR: 5\n");
}

TEST(ConsoleLinesTest, LineIsDueOncePerFiftyMillisecondsOfFrameTimeAndExcessIsDropped)
{
    FrameRateLineTimer = 0;
    int due = 0;
    for (int frame = 0; frame < 1000; ++frame) due += AdvanceFrameRateLineTimer(0.001) ? 1 : 0;
    // One line per 50 (float-accumulated) milliseconds: about twenty in one second.
    EXPECT_GE(due, 19);
    EXPECT_LE(due, 20);

    FrameRateLineTimer = 0;
    EXPECT_TRUE(AdvanceFrameRateLineTimer(0.1));  // a slow frame: due every frame
    EXPECT_EQ(FrameRateLineTimer, 0.0f);          // the excess 0.05 s is not carried over
    EXPECT_FALSE(AdvanceFrameRateLineTimer(0.049));
}

}  // namespace
