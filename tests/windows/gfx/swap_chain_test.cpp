// The swap chain while the frames run, on the device stage's own device and swap chain: what each
// result of Present means for the loop (scripted through the replaceable Present where the platform
// will not give the result on demand), the report of a lost device, and full screen put back after
// the system took it away.
#include "gfx_test_support.h"

#include "base/error_report.h"
#include "base/error_report_win32.h"
#include "base/error_text.h"
#include "base/main_window_handle_win32.h"
#include "base/settings.h"
#include "gfx/graphics_shutdown_win32.h"
#include "gfx/hardware_enumeration_win32.h"
#include "gfx/swap_chain_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Present as a test scripts it: every call is noted and answered with `answer`.
struct ScriptedPresent {
    static inline HRESULT answer = S_OK;
    static inline std::vector<std::pair<UINT, UINT>> calls;  // sync interval, flags
    static HRESULT Present(UINT syncInterval, UINT flags)
    {
        calls.emplace_back(syncInterval, flags);
        return answer;
    }
};

HWND CreateTestWindow(DWORD style, int width, int height)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VantorelSwapChainTest";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, L"VantorelSwapChainTest", L"swap chain test", style | WS_VISIBLE, 0, 0, width,
                           height, nullptr, nullptr, windowClass.hInstance, nullptr);
}

class SwapChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings = Settings;
        savedPresent = PresentSwapChain;
        savedPreparation = PrepareScreenForBox;
        ScriptedPresent::answer = S_OK;
        ScriptedPresent::calls.clear();
    }
    void TearDown() override
    {
        PresentSwapChain = savedPresent;
        PrepareScreenForBox = savedPreparation;
        // A swap chain is never released in full screen.
        LeaveFullscreenState();
        GraphicsDevice = GraphicsDeviceRecord{};
        if (MainWindow != nullptr) DestroyWindow(MainWindow);
        MainWindow = nullptr;
        Settings = savedSettings;
    }

    // The device stage's device and swap chain for a new window of the given style and size.
    void StartDevice(DWORD style, int width, int height, bool fullscreen)
    {
        Settings.WindowWidth = width;
        Settings.WindowHeight = height;
        Settings.Fullscreen = fullscreen;
        MainWindow = CreateTestWindow(style, width, height);
        ASSERT_NE(MainWindow, nullptr);
        ASSERT_EQ(0, EnumerateHardware());
        ASSERT_EQ(0, InitializeD3D11());
    }

    static BOOL FullscreenState()
    {
        BOOL fullscreen = -1;
        EXPECT_EQ(S_OK, GraphicsDevice.swapChain->GetFullscreenState(&fullscreen, nullptr));
        return fullscreen;
    }

    SettingsRecord savedSettings;
    PresentFunction savedPresent = nullptr;
    BoxPreparationFunction savedPreparation = nullptr;
};

struct OutcomeCase {
    HRESULT result;
    PresentOutcome outcome;
};

TEST_F(SwapChainTest, PresentsResultsTellTheLoopWhetherItWasCoveredOrLostItsDevice)
{
    PresentSwapChain = ScriptedPresent::Present;
    const OutcomeCase cases[] = {
        {S_OK, PresentOutcome::Shown},
        {DXGI_STATUS_OCCLUDED, PresentOutcome::Occluded},
        {DXGI_ERROR_DEVICE_REMOVED, PresentOutcome::DeviceLost},
        {DXGI_ERROR_DEVICE_RESET, PresentOutcome::DeviceLost},
        // Every other result stays ignored, as before.
        {DXGI_ERROR_INVALID_CALL, PresentOutcome::Shown},
        {DXGI_ERROR_WAS_STILL_DRAWING, PresentOutcome::Shown},
        {DXGI_STATUS_MODE_CHANGED, PresentOutcome::Shown},
        {E_OUTOFMEMORY, PresentOutcome::Shown},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << static_cast<unsigned long>(c.result));
        ScriptedPresent::answer = c.result;
        const PresentResult presented = PresentFrame(false);
        EXPECT_EQ(presented.outcome, c.outcome);
        EXPECT_EQ(presented.result, c.result);
    }
    // Sync interval 1 with VSync, 0 without, flags 0.
    ScriptedPresent::calls.clear();
    PresentFrame(true);
    PresentFrame(false);
    EXPECT_EQ(ScriptedPresent::calls, (std::vector<std::pair<UINT, UINT>>{{1, 0}, {0, 0}}));
}

TEST_F(SwapChainTest, ACoveredWindowAsksWithoutPresentingWhetherItCanBeSeenAgain)
{
    PresentSwapChain = ScriptedPresent::Present;
    ScriptedPresent::answer = DXGI_STATUS_OCCLUDED;
    EXPECT_FALSE(SwapChainVisibleAgain());
    ScriptedPresent::answer = S_OK;
    EXPECT_TRUE(SwapChainVisibleAgain());
    EXPECT_EQ(ScriptedPresent::calls, (std::vector<std::pair<UINT, UINT>>{{0, DXGI_PRESENT_TEST}, {0, DXGI_PRESENT_TEST}}));
}

TEST_F(SwapChainTest, TheRealPresentSaysOccludedForAMinimisedWindow)
{
    StartDevice(WS_POPUP, 128, 128, false);
    EXPECT_EQ(PresentFrame(false).outcome, PresentOutcome::Shown);
    EXPECT_TRUE(SwapChainVisibleAgain());
    ShowWindow(MainWindow, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(MainWindow));
    EXPECT_EQ(PresentFrame(false).outcome, PresentOutcome::Occluded);
    EXPECT_FALSE(SwapChainVisibleAgain());
    ShowWindow(MainWindow, SW_RESTORE);
    EXPECT_TRUE(SwapChainVisibleAgain());
    EXPECT_EQ(PresentFrame(false).outcome, PresentOutcome::Shown);
}

// Whether an "Error" box was on screen each time the screen was made ready for one.
std::vector<bool> BoxShownAtPreparation;
void NotePreparation()
{
    BoxShownAtPreparation.push_back(FindWindowW(L"#32770", L"Error") != nullptr);
}

TEST_F(SwapChainTest, ALostDeviceIsReportedInAnErrorBoxWithTheCodeOfWhatHappened)
{
    StartDevice(WS_POPUP, 128, 128, false);
    // This device gives no removal reason of its own (Wine's never does): Present's result
    // names what happened.
    ASSERT_EQ(S_OK, GraphicsDevice.device->GetDeviceRemovedReason());
    PresentSwapChain = ScriptedPresent::Present;
    PrepareScreenForBox = NotePreparation;
    for (const HRESULT lost : {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_RESET}) {
        SCOPED_TRACE(::testing::Message() << std::hex << static_cast<unsigned long>(lost));
        BoxShownAtPreparation.clear();
        ScriptedPresent::answer = lost;
        const PresentResult presented = PresentFrame(false);
        ASSERT_EQ(presented.outcome, PresentOutcome::DeviceLost);
        std::vector<std::wstring> texts;
        {
            ErrorBoxWatcher watcher;
            ReportLostDevice(presented.result);
            texts = watcher.Texts();
        }
        wchar_t expected[MessageTextLength];
        ComposeErrorMessage(expected, ErrorCode::DeviceLost, lost, LookUpSystemMessage);
        EXPECT_EQ(texts, std::vector<std::wstring>{expected});
        const std::wstring text = texts.empty() ? L"" : texts[0];
        EXPECT_EQ(text.rfind(L"Graphics device lost! Program will now terminate.\nError code: ", 0), 0u) << text;
        wchar_t code[16];
        swprintf(code, 16, L"(0x%lX)", static_cast<unsigned long>(lost));
        EXPECT_TRUE(text.ends_with(code)) << text;
        // The screen was made ready before the box came up, once.
        EXPECT_EQ(BoxShownAtPreparation, std::vector<bool>{false});
    }
}

TEST_F(SwapChainTest, FullScreenTakenAwayComesBackWithTheChosenSize)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    StartDevice(WS_OVERLAPPED | WS_SYSMENU, width, height, true);
    ASSERT_TRUE(FullscreenState());

    // Still full screen: nothing changes.
    RestoreFullscreenState();
    EXPECT_TRUE(FullscreenState());

    // What DXGI does when the window loses the foreground.
    ASSERT_EQ(S_OK, GraphicsDevice.swapChain->SetFullscreenState(FALSE, nullptr));
    ASSERT_FALSE(FullscreenState());
    RestoreFullscreenState();
    EXPECT_TRUE(FullscreenState());

    // The back buffers keep the size the device stage chose, and the window covers the screen.
    DXGI_SWAP_CHAIN_DESC description{};
    ASSERT_EQ(S_OK, GraphicsDevice.swapChain->GetDesc(&description));
    EXPECT_EQ(description.BufferDesc.Width, UINT(width));
    EXPECT_EQ(description.BufferDesc.Height, UINT(height));
    EXPECT_FALSE(description.Windowed);
    RECT covered{};
    GetWindowRect(MainWindow, &covered);
    EXPECT_EQ(covered.left, 0);
    EXPECT_EQ(covered.top, 0);
    EXPECT_EQ(covered.right, width);
    EXPECT_EQ(covered.bottom, height);
    // And the frames go on.
    EXPECT_EQ(PresentFrame(false).outcome, PresentOutcome::Shown);
}

TEST_F(SwapChainTest, AWindowedProgramNeverTakesTheScreenWhenActivated)
{
    StartDevice(WS_POPUP, 128, 128, false);
    ASSERT_FALSE(FullscreenState());
    RestoreFullscreenState();
    EXPECT_FALSE(FullscreenState());
}

}  // namespace
