// Fatal error texts: the platform-text rule with its fallbacks, the table and bounded formatting.
#include "base/error_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::optional<std::wstring> NoSystemText(uint32_t) { return std::nullopt; }
std::optional<std::wstring> CrLfText(uint32_t) { return std::wstring(L"The parameter is incorrect.\r\n"); }
std::optional<std::wstring> LfText(uint32_t) { return std::wstring(L"Bad thing.\n"); }
std::optional<std::wstring> LoneLineBreak(uint32_t) { return std::wstring(L"\n"); }
std::optional<std::wstring> EmptyText(uint32_t) { return std::wstring(); }

uint32_t lastLookedUp = 0;
std::optional<std::wstring> RecordingLookup(uint32_t id)
{
    lastLookedUp = id;
    return std::wstring(L"text\r\n");
}

struct DescribeCase {
    const char* name;
    uint32_t code;
    SystemTextLookup lookup;
    const wchar_t* expected;
};

// Keeps test names readable: GoogleTest would otherwise print the case's bytes.
void PrintTo(const DescribeCase& c, std::ostream* os) { *os << c.name; }

class DescribeResultCodeTest : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeResultCodeTest, FollowsTheSystemTextRule)
{
    const DescribeCase& c = GetParam();
    EXPECT_EQ(DescribeResultCode(static_cast<ResultCode>(c.code), c.lookup), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescribeResultCodeTest,
    ::testing::Values(
        DescribeCase{"CrLfRemoved", 0x80070057u, CrLfText, L"The parameter is incorrect."},
        DescribeCase{"LfRemoved", 0x80004005u, LfText, L"Bad thing."},
        DescribeCase{"SingleLineBreakKept", 0x80004005u, LoneLineBreak, L"\n"},
        DescribeCase{"EmptySystemTextKept", 0x80004005u, EmptyText, L""},
        DescribeCase{"DispatchFirst", 0x80040201u, NoSystemText, L"IDispatch error #1"},
        DescribeCase{"DispatchLast", 0x8004FFFFu, NoSystemText, L"IDispatch error #65023"},
        DescribeCase{"DispatchBaseIsUnknown", 0x80040200u, NoSystemText, L"Unknown error 0x80040200"},
        DescribeCase{"BelowDispatchRange", 0x800401FFu, NoSystemText, L"Unknown error 0x800401FF"},
        DescribeCase{"AboveDispatchRange", 0x80050000u, NoSystemText, L"Unknown error 0x80050000"},
        DescribeCase{"Zero", 0u, NoSystemText, L"Unknown error 0x0"}),
    [](const ::testing::TestParamInfo<DescribeCase>& info) { return std::string(info.param.name); });

TEST(ErrorMessageTest, DetailedReportCarriesSystemTextAndUpperCaseHexCode)
{
    wchar_t buffer[MessageTextLength];
    ComposeErrorMessage(buffer, ErrorCode::CreateSwapChainFailed, static_cast<ResultCode>(0x887A0001u),
                        RecordingLookup);
    EXPECT_EQ(lastLookedUp, 0x887A0001u);
    EXPECT_STREQ(buffer, L"Unable to create swapchain.\nError code: text (0x887A0001)");
}

TEST(ErrorMessageTest, LostDeviceNamesItsReasonLikeTheStartUpReports)
{
    wchar_t buffer[MessageTextLength];
    // DXGI_ERROR_DEVICE_HUNG, as a removal reason.
    ComposeErrorMessage(buffer, ErrorCode::DeviceLost, static_cast<ResultCode>(0x887A0006u), LfText);
    EXPECT_STREQ(buffer, L"Graphics device lost! Program will now terminate.\nError code: Bad thing. (0x887A0006)");
}

TEST(ErrorMessageTest, StageSentenceStandsAlone)
{
    wchar_t buffer[MessageTextLength];
    ComposeErrorMessage(buffer, ErrorCode::DirectX11InitializationFailed, -5, CrLfText);
    EXPECT_STREQ(buffer, L"DirectX11 initialization failed! Program will now terminate.");
}

TEST(ErrorMessageTest, UnlistedCodeLeavesTheBufferEmpty)
{
    wchar_t buffer[MessageTextLength];
    std::fill(std::begin(buffer), std::end(buffer), L'x');
    ComposeErrorMessage(buffer, static_cast<ErrorCode>(7), -5, CrLfText);
    EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](wchar_t c) { return c == L'\0'; }));
    EXPECT_EQ(ErrorMessageText(static_cast<ErrorCode>(15)), nullptr);
    EXPECT_EQ(ErrorMessageText(static_cast<ErrorCode>(83)), nullptr);
}

TEST(ErrorMessageTest, EveryTableRowIsSentenceOrTwoConversionFormat)
{
    int listed = 0;
    for (uint32_t code = 0; code < 96; ++code) {
        const wchar_t* text = ErrorMessageText(static_cast<ErrorCode>(code));
        if (text == nullptr) continue;
        ++listed;
        const std::wstring s = text;
        if (code < 16) {
            EXPECT_EQ(s.find(L'%'), std::wstring::npos) << code;
            EXPECT_NE(s.find(L"! Program will now terminate."), std::wstring::npos) << code;
        } else {
            EXPECT_NE(s.find(L"\nError code: %s (0x%X)"), std::wstring::npos) << code;
        }
    }
    EXPECT_EQ(listed, 31);
}

TEST(ErrorMessageTest, OverlongSystemTextIsCutAt511Characters)
{
    static const std::wstring longText(2000, L'y');
    wchar_t buffer[MessageTextLength + 8];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    auto& box = reinterpret_cast<wchar_t(&)[MessageTextLength]>(buffer);
    ComposeErrorMessage(box, ErrorCode::CompileShaderFailed, -1,
                        [](uint32_t) { return std::optional<std::wstring>(longText); });
    EXPECT_EQ(std::wstring(buffer).size(), MessageTextLength - 1);
    EXPECT_EQ(std::wstring(buffer).rfind(L"Unable to compile shader from file.\nError code: y", 0), 0u);
    EXPECT_EQ(buffer[MessageTextLength], L'#');  // nothing written past the box buffer
}

TEST(FormatBoundedTest, ConvertsTextCodeAndPercentAndTruncatesToCapacity)
{
    wchar_t out[64];
    FormatBounded(out, 64, L"%s=0x%X %% %d", L"abc", 0x1Fu);
    EXPECT_STREQ(out, L"abc=0x1F % %d");
    FormatBounded(out, 64, L"%X", L"", 0);
    EXPECT_STREQ(out, L"0");
    FormatBounded(out, 5, L"%s", L"abcdefgh", 0);
    EXPECT_STREQ(out, L"abcd");
}

}  // namespace
