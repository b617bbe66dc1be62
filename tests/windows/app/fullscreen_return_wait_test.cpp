// The main loop's return to full screen as a wait: a slow return is left out of the next frame's
// step, nothing pending and a chain still full screen are no wait, and a return that fails for
// good tells the loop to end after its box.
#include "app/fullscreen_return_wait_win32.h"
#include "base/error_report_win32.h"
#include "base/frame_clock.h"
#include "base/settings.h"
#include "gfx/swap_chain_win32.h"

#include <windows.h>

#include <dxgi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A return whose calls all succeed, with hooks for what a test wants slow or failing.
struct ScriptedWaitReturn {
    static inline DWORD stateMilliseconds = 0;  // how long SetFullscreenState takes
    static inline HRESULT viewAnswer = S_OK;
    static inline int64_t now = 0;
    static inline bool realClock = true;
    static inline BOOL fullscreen = FALSE;  // what the chain says it is when asked

    static HRESULT GetFullscreenState(BOOL& state)
    {
        state = fullscreen;
        return S_OK;
    }
    static bool ReadWindow(WindowRectangle& rectangle)
    {
        rectangle = WindowRectangle{};
        return true;
    }
    static HRESULT ResizeTarget(const DXGI_MODE_DESC&) { return S_OK; }
    static HRESULT SetFullscreenState(BOOL)
    {
        if (stateMilliseconds != 0) Sleep(stateMilliseconds);
        return S_OK;
    }
    static void PlaceWindow(const WindowRectangle&) {}
    static HRESULT Describe(DXGI_SWAP_CHAIN_DESC& description)
    {
        description = DXGI_SWAP_CHAIN_DESC{};
        return S_OK;
    }
    static void ReleaseView() {}
    static HRESULT ResizeBuffers(UINT, UINT, UINT, DXGI_FORMAT, UINT) { return S_OK; }
    static HRESULT CreateView(ErrorCode& failedStep)
    {
        failedStep = ErrorCode::RenderTargetFailed;
        return viewAnswer;
    }
    static int64_t Now() { return realClock ? static_cast<int64_t>(GetTickCount64()) : now; }

    static constexpr FullscreenReturnCalls Calls = {GetFullscreenState, ReadWindow, ResizeTarget, SetFullscreenState,
                                                    PlaceWindow, Describe, ReleaseView, ResizeBuffers, CreateView, Now};
};

std::vector<std::wstring> BoxTexts;
int NoteBox(HWND, const wchar_t* text, const wchar_t*, UINT)
{
    BoxTexts.emplace_back(text);
    return IDOK;
}

class ReturnToFullscreenAsWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedCalls = FullscreenReturnSwapChain;
        savedBox = ShowMessageBox;
        FullscreenReturnSwapChain = ScriptedWaitReturn::Calls;
        ScriptedWaitReturn::stateMilliseconds = 0;
        ScriptedWaitReturn::viewAnswer = S_OK;
        ScriptedWaitReturn::realClock = true;
        ScriptedWaitReturn::fullscreen = FALSE;
        FullscreenReturn = FullscreenReturnRecord{};
        Settings.Fullscreen = true;
        BoxTexts.clear();
    }
    void TearDown() override
    {
        FullscreenReturnSwapChain = savedCalls;
        ShowMessageBox = savedBox;
        FullscreenReturn = FullscreenReturnRecord{};
        Settings = SettingsRecord{};
        FrameClock = FrameClockRecord{};
    }

    FullscreenReturnCalls savedCalls{};
    MessageBoxFunction savedBox = nullptr;
};

TEST_F(ReturnToFullscreenAsWaitTest, ASlowReturnIsAWaitAndNotPartOfTheNextStep)
{
    // A display-mode change of 300 ms, as one can take on a real display.
    ScriptedWaitReturn::stateMilliseconds = 300;
    FrameClock = FrameClockRecord{};
    TickFrameClock();  // the frame before the activation

    LARGE_INTEGER frequency, presentEnd;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&presentEnd);
    LoopWait wait = LoopWaitAfterFrame(presentEnd.QuadPart, frequency.QuadPart);
    RequestFullscreenReturn();
    EXPECT_TRUE(ReturnToFullscreenAsWait(wait));
    const bool pending = FullscreenReturnPending();
    HandOverLoopWait(wait);
    TickFrameClock();  // the frame after it
    const double step = FrameClock.FrameTime;

    EXPECT_FALSE(pending);  // done
    ASSERT_TRUE(wait.waited);
    EXPECT_GE(wait.Milliseconds(), 290.0);
    // The step leaves the 300 ms out: what is left is the few milliseconds around them (clock()
    // counts whole milliseconds; a busy machine adds some).
    EXPECT_LT(step, 0.1);
}

TEST_F(ReturnToFullscreenAsWaitTest, NothingPendingIsNoWait)
{
    LoopWait wait;
    EXPECT_TRUE(ReturnToFullscreenAsWait(wait));
    EXPECT_FALSE(wait.waited);
}

// DXGI left the chain in full screen (an activation that took nothing away, as every activation
// on DXVK does): the return only asked, so the frame goes on without a wait, and the frame-time
// graph's line without a break.
TEST_F(ReturnToFullscreenAsWaitTest, AChainStillFullScreenIsNoWait)
{
    ScriptedWaitReturn::fullscreen = TRUE;
    LARGE_INTEGER frequency, presentEnd;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&presentEnd);
    LoopWait wait = LoopWaitAfterFrame(presentEnd.QuadPart, frequency.QuadPart);
    RequestFullscreenReturn();
    EXPECT_TRUE(ReturnToFullscreenAsWait(wait));
    EXPECT_FALSE(FullscreenReturnPending());
    EXPECT_FALSE(wait.waited);
}

TEST_F(ReturnToFullscreenAsWaitTest, AReturnThatFailsForGoodTellsTheLoopToEndAfterItsBox)
{
    ShowMessageBox = NoteBox;
    ScriptedWaitReturn::viewAnswer = E_OUTOFMEMORY;
    ScriptedWaitReturn::realClock = false;
    ScriptedWaitReturn::now = 1000;
    RequestFullscreenReturn();
    LoopWait wait;
    // Tried again on every frame while its time lasts, with no box yet.
    EXPECT_TRUE(ReturnToFullscreenAsWait(wait));
    ScriptedWaitReturn::now += FullscreenReturnMilliseconds / 2;
    EXPECT_TRUE(ReturnToFullscreenAsWait(wait));
    EXPECT_TRUE(BoxTexts.empty());
    ScriptedWaitReturn::now = 1000 + FullscreenReturnMilliseconds;
    EXPECT_FALSE(ReturnToFullscreenAsWait(wait));
    EXPECT_TRUE(wait.waited);
    ASSERT_EQ(BoxTexts.size(), 1u);
    EXPECT_EQ(BoxTexts[0].rfind(L"Unable to create render target.\nError code: ", 0), 0u);
}

}  // namespace
