// Display enumeration: mode matching, the adapter's memory and name, the whole stage on the
// machine's own adapter, and the stage against what the output calls answer on other machines
// (no output, Remote Desktop, a list that changes, a failure), scripted.
#include "base/error_report.h"
#include "base/error_report_win32.h"
#include "base/settings.h"
#include "gfx/hardware_enumeration_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks display enumeration on two levels: the storing helpers are fed hand-made modes and
// adapter descriptions, and the stage runs both on the machine's own adapter and against scripted
// output calls. Results are read back from process-wide records such as DisplayInfo, Settings and
// LastResult, so a test that depends on a starting value has to set it first. For the scripted
// runs the fixture swaps the output calls and the message box for plain functions that read and
// write static state. Script must load that state before each run, and TearDown puts the saved
// calls and settings back.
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
    // With the left and top edges at 0, right and bottom equal the desktop's width and height.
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
        // Without this reset the 144/1 stored by the second case would still be there in the later
        // cases, which expect 0/0 to mean that nothing matched.
        DisplayInfo = DisplayInfoRecord{};
        StoreMatchingRefreshRate(c.modes.data(), static_cast<UINT>(c.modes.size()), desktop);
        EXPECT_EQ(c.numerator, DisplayInfo.refreshNumerator) << c.name;
        EXPECT_EQ(c.denominator, DisplayInfo.refreshDenominator) << c.name;
    }
}

// wcsncpy copies up to 128 characters and fills the rest with zeros, so a name shorter than 128
// ends up terminated. A longer one would not, which is why the test of a completely filled name
// builds its description itself.
DXGI_ADAPTER_DESC Adapter(const wchar_t* name, unsigned long long videoBytes)
{
    DXGI_ADAPTER_DESC description{};
    std::wcsncpy(description.Description, name, 128);
    description.DedicatedVideoMemory = static_cast<SIZE_T>(videoBytes);
    return description;
}

TEST(StoreAdapterDescription, VideoMemoryIsTruncatedToMegabytes)
{
    // The values sit on both sides of a megabyte boundary: 1048575 bytes must give 0 and 1048576
    // must give 1, while 12345 bytes above 256 MB must not change the 256. The 8 GB case needs a
    // 64-bit SIZE_T to pass through Adapter whole.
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
    // A known old value tells a field that was cleared from one that was merely never written.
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
    // 100 characters fit the 128 of the description with room for the terminator, so a refusal
    // here comes from the converted length and not from the source.
    std::wstring name(100, L'\x65E5');
    const int result = StoreAdapterDescription(Adapter(name.c_str(), 0));
    // The locale belongs to the whole process. It goes back to "C" before the checks because other
    // conversions, such as the unconvertible name above, count on it.
    std::setlocale(LC_CTYPE, "C");
    EXPECT_NE(0, result);
    EXPECT_STREQ("", DisplayInfo.adapterDescription);
}

TEST(EnumerateHardware, StoresTheMachinesFigures)
{
    DisplayInfo = DisplayInfoRecord{};
    ASSERT_EQ(0, EnumerateHardware());

    MEMORYSTATUSEX memory{};
    // GlobalMemoryStatusEx fails unless the structure's size is filled in beforehand.
    memory.dwLength = sizeof(memory);
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    EXPECT_EQ(memory.ullTotalPhys, DisplayInfo.physicalMemory);
    EXPECT_GT(std::strlen(DisplayInfo.adapterDescription), 0u);

    // The desktop's own mode is among the display's modes, so its rate was kept (a display that
    // does not know its rate reports 0/1; without a match both stay 0).
    EXPECT_GT(DisplayInfo.refreshDenominator, 0u);
}

// What the output calls answer, one scripted answer per call (the last one repeats), and what the
// stage asked.
struct ScriptedOutputs {
    // Static, because the replacement calls are plain functions without an object to carry their
    // script. Values therefore outlive a case until Script overwrites them.
    static inline HRESULT firstOutput = S_OK;
    static inline std::vector<HRESULT> countAnswers;
    static inline std::vector<HRESULT> fillAnswers;
    static inline std::vector<DXGI_MODE_DESC> modes;
    static inline int countCalls = 0;
    static inline int fillCalls = 0;

    // Picks the answer for a zero-based call number. With {MORE_DATA, S_OK}, call 0 gets
    // MORE_DATA, and calls 1, 2 and later get S_OK. An empty script means success throughout, and
    // testing for it first keeps size() - 1 from wrapping.
    static HRESULT Answer(const std::vector<HRESULT>& answers, int call)
    {
        return answers.empty() ? S_OK : answers[std::min<size_t>(static_cast<size_t>(call), answers.size() - 1)];
    }
    static HRESULT EnumerateFirstOutput(IDXGIAdapter*, IDXGIOutput** output)
    {
        *output = nullptr;  // the scripted list below needs no output object
        return firstOutput;
    }
    static HRESULT GetDisplayModeList(IDXGIOutput*, UINT* count, DXGI_MODE_DESC* list)
    {
        // A null list is the request for the count, as in DXGI itself. Count and fill requests are
        // numbered separately, so each follows its own script.
        if (list == nullptr) {
            *count = static_cast<UINT>(modes.size());
            return Answer(countAnswers, countCalls++);
        }
        const HRESULT answer = Answer(fillAnswers, fillCalls++);
        if (answer == DXGI_ERROR_MORE_DATA || FAILED(answer)) return answer;
        *count = std::min(*count, static_cast<UINT>(modes.size()));
        // The count was just cut to the smaller of the caller's capacity and the scripted list, so
        // the copy neither overruns the buffer nor reads past modes.
        std::copy_n(modes.begin(), *count, list);
        return answer;
    }
};

std::vector<std::wstring> EnumerationBoxTexts;

// Records the text and answers IDOK at once, so a run that reports an error does not wait for a
// user.
int NoteEnumerationBox(HWND, const wchar_t* text, const wchar_t*, UINT)
{
    EnumerationBoxTexts.emplace_back(text);
    return IDOK;
}

std::wstring HexCodeText(HRESULT result)
{
    wchar_t text[16];
    // Upper-case digits without padding: E_FAIL becomes (0x80004005), 12 characters, which with
    // the terminator fits in 16.
    std::swprintf(text, 16, L"(0x%X)", static_cast<unsigned>(result));
    return text;
}

// Cuts each wide character to one byte, which is good enough for ASCII text; the result only
// appears in failure messages.
std::string NarrowBoxText(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

class ScriptedOutputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedCalls = DisplayOutputs;
        savedBox = ShowMessageBox;
        savedSettings = Settings;
        DisplayOutputs = {ScriptedOutputs::EnumerateFirstOutput, ScriptedOutputs::GetDisplayModeList};
        ShowMessageBox = NoteEnumerationBox;
        GetWindowRect(GetDesktopWindow(), &desktop);
    }
    // GoogleTest runs this after a fatal assertion too, so the replaced calls do not leak into
    // later tests.
    void TearDown() override
    {
        DisplayOutputs = savedCalls;
        ShowMessageBox = savedBox;
        Settings = savedSettings;
        EnumeratedAdapter.Reset();
        DisplayInfo = DisplayInfoRecord{};
        LastResult = 0;
    }
    // Scripts the output calls' answers, with a list in which the desktop's mode runs at 60 Hz.
    void Script(HRESULT firstOutput, std::vector<HRESULT> countAnswers, std::vector<HRESULT> fillAnswers, bool fullscreen)
    {
        ScriptedOutputs::firstOutput = firstOutput;
        ScriptedOutputs::countAnswers = std::move(countAnswers);
        ScriptedOutputs::fillAnswers = std::move(fillAnswers);
        // The 1280 x 720 entry is a decoy: a stage that simply took the first mode would report 75
        // Hz instead of 60.
        ScriptedOutputs::modes = {Mode(1280, 720, 75, 1), Mode(static_cast<UINT>(desktop.right),
                                                               static_cast<UINT>(desktop.bottom), 60, 1)};
        ScriptedOutputs::countCalls = ScriptedOutputs::fillCalls = 0;
        EnumerationBoxTexts.clear();
        Settings.Fullscreen = fullscreen;
        DisplayInfo = DisplayInfoRecord{};
    }

    DisplayOutputCalls savedCalls{};
    MessageBoxFunction savedBox = nullptr;
    SettingsRecord savedSettings;
    RECT desktop{};
};

TEST_F(ScriptedOutputsTest, CarriesOnWithoutARefreshRateWhereWindowsDocumentsThatThereIsNoOutputOrModeList)
{
    const HRESULT NotFound = DXGI_ERROR_NOT_FOUND, NotAvailable = DXGI_ERROR_NOT_CURRENTLY_AVAILABLE,
                  MoreData = DXGI_ERROR_MORE_DATA;
    const std::wstring Unavailable = L"Full screen is not available:";
    struct Case {
        const char* name;
        HRESULT firstOutput;
        std::vector<HRESULT> countAnswers, fillAnswers;
        bool fullscreen;
        // What the stage must do.
        HRESULT result;
        UINT numerator, denominator;
        std::wstring boxStart;  // empty: no box
        HRESULT boxCode;
        bool fullscreenAfter;
        int countCalls;
    };
    // Three outcomes are told apart. A missing output or list succeeds with rate 0/0, and only a
    // full-screen request gets a box and is switched to windowed. A list that outgrows its buffer
    // is counted again, hence 2 count calls after one change and DisplayModeListAttempts when it
    // never settles, without a box. Other failures are returned and reported even when windowed.
    const Case cases[] = {
        {"every call answers", S_OK, {}, {}, true, S_OK, 60, 1, L"", S_OK, true, 1},
        {"adapter without outputs, windowed", NotFound, {}, {}, false, S_OK, 0, 0, L"", S_OK, false, 0},
        {"adapter without outputs, full screen", NotFound, {}, {}, true, S_OK, 0, 0, Unavailable, NotFound, false, 0},
        {"session 0, no output for the process", NotAvailable, {}, {}, false, S_OK, 0, 0, L"", S_OK, false, 0},
        {"Remote Desktop at the count, windowed", S_OK, {NotAvailable}, {}, false, S_OK, 0, 0, L"", S_OK, false, 1},
        {"Remote Desktop at the count, full screen", S_OK, {NotAvailable}, {}, true, S_OK, 0, 0, Unavailable, NotAvailable, false, 1},
        {"Remote Desktop since the count, full screen", S_OK, {}, {NotAvailable}, true, S_OK, 0, 0, Unavailable, NotAvailable, false, 1},
        {"list changed once between count and fill", S_OK, {}, {MoreData, S_OK}, true, S_OK, 60, 1, L"", S_OK, true, 2},
        {"list never settles", S_OK, {}, {MoreData}, true, S_OK, 0, 0, L"", S_OK, true, DisplayModeListAttempts},
        {"output fails", E_FAIL, {}, {}, false, E_FAIL, 0, 0, L"Unable to enumerate output device.\nError code: ", E_FAIL, false, 0},
        {"count fails", S_OK, {E_FAIL}, {}, false, E_FAIL, 0, 0, L"Unable to enumerate output modes count.\nError code: ", E_FAIL, false, 1},
        {"fill fails", S_OK, {}, {E_FAIL}, false, E_FAIL, 0, 0, L"Unable to fill output modes list.\nError code: ", E_FAIL, false, 1},
        {"more data from the count is no documented answer", S_OK, {MoreData}, {}, false, MoreData, 0, 0, L"Unable to enumerate output modes count.\nError code: ", MoreData, false, 1},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script(c.firstOutput, c.countAnswers, c.fillAnswers, c.fullscreen);
        // Script leaves LastResult alone, so it is cleared here; otherwise a failure code from one
        // case could pass for the result of the next.
        LastResult = 0;

        // The output calls ignore the adapter they are handed.
        EXPECT_EQ(StoreDesktopRefreshRate(nullptr), c.result);
        EXPECT_EQ(LastResult, c.result);
        EXPECT_EQ(DisplayInfo.refreshNumerator, c.numerator);
        EXPECT_EQ(DisplayInfo.refreshDenominator, c.denominator);
        EXPECT_EQ(Settings.Fullscreen, c.fullscreenAfter);
        EXPECT_EQ(ScriptedOutputs::countCalls, c.countCalls);
        if (c.boxStart.empty()) {
            EXPECT_TRUE(EnumerationBoxTexts.empty()) << NarrowBoxText(EnumerationBoxTexts.empty() ? L"" : EnumerationBoxTexts[0]);
        } else {
            ASSERT_EQ(EnumerationBoxTexts.size(), 1u);
            const std::wstring& text = EnumerationBoxTexts[0];
            // Searching backwards from position 0 can only match at the very start, which makes
            // this a prefix test.
            EXPECT_EQ(text.rfind(c.boxStart, 0), 0u) << NarrowBoxText(text);
            const std::wstring code = HexCodeText(c.boxCode);
            // Compares the tail of the text with the code. Taking the smaller length keeps the
            // subtraction from wrapping when the text is shorter than the code.
            EXPECT_EQ(text.substr(text.size() - std::min(text.size(), code.size())), code) << NarrowBoxText(text);
        }
    }
}

TEST_F(ScriptedOutputsTest, TheStageGoesOnWithoutAnOutputAndStopsAtAFailureOfIt)
{
    // The whole stage on the machine's adapter, with the scripted output calls: without an output
    // the memory figures are still measured and the adapter kept for the device stage.
    Script(DXGI_ERROR_NOT_FOUND, {}, {}, true);
    EXPECT_EQ(EnumerateHardware(), 0);
    EXPECT_EQ(DisplayInfo.refreshDenominator, 0u);
    EXPECT_GT(DisplayInfo.physicalMemory, 0u);
    EXPECT_TRUE(EnumeratedAdapter);
    EXPECT_FALSE(Settings.Fullscreen);
    EXPECT_EQ(EnumerationBoxTexts.size(), 1u);

    // Script does not release EnumeratedAdapter, so the adapter kept by the first run is still
    // held here, and the failing run itself has to let it go.
    Script(S_OK, {}, {E_FAIL}, false);
    EXPECT_EQ(EnumerateHardware(), E_FAIL);
    // Script zeroed the record, so a remaining 0 shows that the stage stopped before it stored the
    // memory size.
    EXPECT_EQ(DisplayInfo.physicalMemory, 0u);
    EXPECT_FALSE(EnumeratedAdapter);
    // Fatal, because the next line indexes the first text.
    ASSERT_EQ(EnumerationBoxTexts.size(), 1u);
    EXPECT_EQ(EnumerationBoxTexts[0].rfind(L"Unable to fill output modes list.", 0), 0u);
}

}  // namespace
