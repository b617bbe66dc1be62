// Display enumeration: mode matching, the adapter's memory and name, and the whole stage on the
// machine's own adapter.
#include "gfx/hardware_enumeration_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwchar>

namespace {

DXGI_MODE_DESC Mode(UINT width, UINT height, UINT numerator, UINT denominator)
{
    DXGI_MODE_DESC mode{};
    mode.Width = width;
    mode.Height = height;
    mode.RefreshRate.Numerator = numerator;
    mode.RefreshRate.Denominator = denominator;
    mode.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    return mode;
}

TEST(StoreMatchingRefreshRate, KeepsTheLastModeOfTheDesktopSize)
{
    struct Case {
        const char* name;
        std::vector<DXGI_MODE_DESC> modes;
        UINT numerator, denominator;
    };
    const RECT desktop{0, 0, 1920, 1080};
    const Case cases[] = {
        {"two matches, later kept",
         {Mode(1920, 1080, 59940, 1000), Mode(1280, 720, 75, 1), Mode(1920, 1080, 60, 1)},
         60,
         1},
        {"one match among others", {Mode(1280, 720, 75, 1), Mode(1920, 1080, 144, 1)}, 144, 1},
        {"width alone does not match", {Mode(1920, 1200, 60, 1)}, 0, 0},
        {"height alone does not match", {Mode(1600, 1080, 60, 1)}, 0, 0},
        {"no modes", {}, 0, 0},
    };
    for (const Case& c : cases) {
        DisplayInfo = DisplayInfoRecord{};
        StoreMatchingRefreshRate(c.modes.data(), static_cast<UINT>(c.modes.size()), desktop);
        EXPECT_EQ(c.numerator, DisplayInfo.refreshNumerator) << c.name;
        EXPECT_EQ(c.denominator, DisplayInfo.refreshDenominator) << c.name;
    }
}

DXGI_ADAPTER_DESC Adapter(const wchar_t* name, unsigned long long videoBytes)
{
    DXGI_ADAPTER_DESC description{};
    std::wcsncpy(description.Description, name, 128);
    description.DedicatedVideoMemory = static_cast<SIZE_T>(videoBytes);
    return description;
}

TEST(StoreAdapterDescription, VideoMemoryIsTruncatedToMegabytes)
{
    const struct {
        unsigned long long bytes;
        uint32_t megabytes;
    } cases[] = {
        {0, 0},
        {(1u << 20) - 1, 0},
        {1u << 20, 1},
        {(256ull << 20) + 12345, 256},
        {8ull << 30, 8192},
    };
    for (const auto& c : cases) {
        StoreAdapterDescription(Adapter(L"GPU", c.bytes));
        EXPECT_EQ(c.megabytes, DisplayInfo.videoMemory) << c.bytes;
    }
}

TEST(StoreAdapterDescription, NameIsConvertedToNarrowText)
{
    EXPECT_EQ(0, StoreAdapterDescription(Adapter(L"llvmpipe (LLVM 15.0.6, 256 bits)", 0)));
    EXPECT_STREQ("llvmpipe (LLVM 15.0.6, 256 bits)", DisplayInfo.adapterDescription);
}

TEST(StoreAdapterDescription, UnconvertibleNameLeavesTheDescriptionEmpty)
{
    std::strcpy(DisplayInfo.adapterDescription, "previous");
    // Not representable in the "C" locale the program runs in.
    EXPECT_NE(0, StoreAdapterDescription(Adapter(L"GPU \x4E2D\x6587", 0)));
    EXPECT_STREQ("", DisplayInfo.adapterDescription);
}

TEST(StoreAdapterDescription, NameFillingAllCharactersDoesNotFitAndIsNotReadPast)
{
    DXGI_ADAPTER_DESC description{};
    std::wmemset(description.Description, L'A', 128);  // no terminator
    description.AdapterLuid.LowPart = 0x41414141;      // the bytes after it are not a terminator either
    std::strcpy(DisplayInfo.adapterDescription, "previous");
    EXPECT_EQ(ERANGE, StoreAdapterDescription(description));
    EXPECT_STREQ("", DisplayInfo.adapterDescription);
}

TEST(StoreAdapterDescription, NameLongerInBytesThanTheFieldIsRefused)
{
    // In a double-byte code page each of these characters takes two bytes: 100 of them need 200.
    if (std::setlocale(LC_CTYPE, ".932") == nullptr) GTEST_SKIP() << "code page 932 unavailable";
    std::wstring name(100, L'\x65E5');
    const int result = StoreAdapterDescription(Adapter(name.c_str(), 0));
    std::setlocale(LC_CTYPE, "C");
    EXPECT_NE(0, result);
    EXPECT_STREQ("", DisplayInfo.adapterDescription);
}

TEST(EnumerateHardware, StoresTheMachinesFigures)
{
    DisplayInfo = DisplayInfoRecord{};
    ASSERT_EQ(0, EnumerateHardware());

    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof(memory);
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    EXPECT_EQ(memory.ullTotalPhys, DisplayInfo.physicalMemory);
    EXPECT_GT(std::strlen(DisplayInfo.adapterDescription), 0u);

    // The desktop's own mode is among the display's modes, so its rate was kept (a display that
    // does not know its rate reports 0/1; without a match both stay 0).
    EXPECT_GT(DisplayInfo.refreshDenominator, 0u);
}

}  // namespace
