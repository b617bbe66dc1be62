// The version resource of the built Vantorel.exe, read through the system's version functions as
// the file's Properties dialog reads it: the fixed numbers and the version texts carry the version
// project() sets in CMakeLists.txt.
#include "built_program.h"
#include "vantorel_version.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

TEST(VersionResourceTest, SystemReadsTheProjectVersionFromTheProgram)
{
    const std::wstring program = FindBuiltProgram();
    ASSERT_FALSE(program.empty()) << "no bin\\Vantorel.exe above the test binary";
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_NE(size, 0u) << "no version resource: error " << GetLastError();
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data())) << "error " << GetLastError();

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const DWORD versionHigh = MAKELONG(VANTOREL_VERSION_MINOR, VANTOREL_VERSION_MAJOR);
    const DWORD versionLow = MAKELONG(0, VANTOREL_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, versionHigh);
    EXPECT_EQ(fixed->dwFileVersionLS, versionLow);
    EXPECT_EQ(fixed->dwProductVersionMS, versionHigh);
    EXPECT_EQ(fixed->dwProductVersionLS, versionLow);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug, pre-release or patched flag";

    // The texts are found through the language and code page the resource names, as the dialog
    // finds them.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_GE(length, 2 * sizeof(WORD));
    const auto* translation = static_cast<const WORD*>(value);
    wchar_t table[32];
    swprintf(table, 32, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);

    struct Case {
        const wchar_t* name;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"FileVersion", L"" VANTOREL_VERSION_TEXT},
        {L"ProductVersion", L"" VANTOREL_VERSION_TEXT},
        {L"ProductName", L"Vantorel"},
        {L"OriginalFilename", L"Vantorel.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.name);
        const std::wstring query = std::wstring(table) + c.name;
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), &value, &length));
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), c.expected);
    }
}

}  // namespace
