// Error texts through the platform's real system message table and runtime formatting, and the
// non-failing path of CheckResult (a failing one opens a modal box; the end-to-end tests cover it).
#include "base/error_report.h"
#include "base/error_report_win32.h"
#include "base/error_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SystemErrorTextTest, SystemTextLosesItsLineBreakAndTheBoxKeepsTheCodeOnItsLine)
{
    const auto raw = LookUpSystemMessage(static_cast<uint32_t>(E_INVALIDARG));
    ASSERT_TRUE(raw.has_value());
    ASSERT_GE(raw->size(), 2u);
    ASSERT_EQ(raw->back(), L'\n');  // the system's texts end with a line break

    const std::wstring description = DescribeResultCode(E_INVALIDARG, LookUpSystemMessage);
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(description.find_first_of(L"\r\n"), std::wstring::npos);
    EXPECT_EQ(raw->rfind(description, 0), 0u);

    wchar_t box[MessageTextLength];
    ComposeErrorMessage(box, ErrorCode::CreateSwapChainFailed, E_INVALIDARG, LookUpSystemMessage);
    EXPECT_EQ(std::wstring(box), L"Unable to create swapchain.\nError code: " + description + L" (0x80070057)");
}

TEST(SystemErrorTextTest, CodesWithoutSystemTextGetTheFallbacks)
{
    // Codes the system has no text for; verified first so the expectation is about our rule.
    const uint32_t dispatchCode = 0x8004FF01u;
    const uint32_t unknownCode = 0x2ABC0123u;
    ASSERT_FALSE(LookUpSystemMessage(dispatchCode).has_value());
    ASSERT_FALSE(LookUpSystemMessage(unknownCode).has_value());
    EXPECT_EQ(DescribeResultCode(static_cast<ResultCode>(dispatchCode), LookUpSystemMessage),
              L"IDispatch error #64769");
    EXPECT_EQ(DescribeResultCode(static_cast<ResultCode>(unknownCode), LookUpSystemMessage),
              L"Unknown error 0x2ABC0123");
}

TEST(CheckResultTest, NonNegativeResultsAreStoredAndPass)
{
    ResultCode slot = -1;
    EXPECT_TRUE(CheckResult(slot, ErrorCode::StartingFilesFailed, 0));
    EXPECT_EQ(slot, 0);
    EXPECT_TRUE(CheckResult(slot, ErrorCode::HidRegistrationFailed, 1));
    EXPECT_EQ(slot, 1);
}

}  // namespace
