// Inputs the decimal_setting fuzz target (fuzz/) flagged, replayed through ParseDecimalSetting.
// A sensitivity text is stored as the 32-bit float nearest to its decimal number: a value above
// FLT_MAX but below the halfway point to the next power of two rounds down to FLT_MAX (this is how
// FLT_MAX itself reads back from its shortest texts); only past that point is it infinite.
#include "base/settings.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

TEST(DecimalSettingRegressionTest, ValuesNearTheFloatLimitRoundToTheNearestFloat)
{
    struct Case {
        const wchar_t* text;
        float expected;
    } cases[] = {
        {L"3.4028235e38", FLT_MAX},    // shortest text of FLT_MAX
        {L"3.40282347e+38", FLT_MAX},  // FLT_MAX printed with nine digits
        {L"-3.4028235e38", -FLT_MAX},
        {L"3.4028236e38", INFINITY},  // past the halfway point
        {L"-3.40282357e38", -INFINITY},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDecimalSetting(c.text), c.expected) << c.text;
}

}  // namespace
