// The portable parts of the configuration: derived window values and the decimal reading.
#include "base/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

TEST(DeriveWindowValuesTest, RectangleAndAspectFollowTheWindowKeys)
{
    SettingsRecord s;
    s.WindowX = -10;
    s.WindowY = 20;
    s.WindowWidth = 1024;
    s.WindowHeight = 768;
    DeriveWindowValues(s);
    EXPECT_EQ(s.WindowRect.left, -10);
    EXPECT_EQ(s.WindowRect.top, 20);
    EXPECT_EQ(s.WindowRect.right, 1014);
    EXPECT_EQ(s.WindowRect.bottom, 788);
    EXPECT_EQ(s.AspectRatio, 1024.0f / 768.0f);
}

TEST(DeriveWindowValuesTest, ZeroHeightGivesInfiniteOrNotANumberWithoutTrapping)
{
    SettingsRecord s;
    s.WindowHeight = 0;
    DeriveWindowValues(s);
    EXPECT_TRUE(std::isinf(s.AspectRatio) && s.AspectRatio > 0);
    s.WindowWidth = -5;
    DeriveWindowValues(s);
    EXPECT_TRUE(std::isinf(s.AspectRatio) && s.AspectRatio < 0);
    s.WindowWidth = 0;
    DeriveWindowValues(s);
    EXPECT_TRUE(std::isnan(s.AspectRatio));
}

TEST(DeriveWindowValuesTest, EdgesBeyondTheIntegerRangeWrapInsteadOfOverflowing)
{
    SettingsRecord s;
    s.WindowX = INT32_MAX;
    s.WindowWidth = 800;
    DeriveWindowValues(s);
    EXPECT_EQ(s.WindowRect.right, INT32_MIN + 799);
}

TEST(ParseDecimalSettingTest, ReadsTheLongestLeadingDecimalNumber)
{
    struct Case {
        const wchar_t* text;
        float expected;
    } cases[] = {
        {L".5", 0.5f},
        {L"2,5", 2.0f},
        {L"  1.25x", 1.25f},
        {L"-3", -3.0f},
        {L"abc", 0.0f},
        {L"", 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDecimalSetting(c.text), c.expected) << c.text;
}

TEST(ParseDecimalSettingTest, ValuesBeyondTheFloatRangeBecomeInfinite)
{
    EXPECT_EQ(ParseDecimalSetting(L"1e300"), INFINITY);
    EXPECT_EQ(ParseDecimalSetting(L"-1e300"), -INFINITY);
}

}  // namespace
