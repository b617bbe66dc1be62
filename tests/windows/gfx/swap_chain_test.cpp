// The swap chain while the frames run, on the device stage's own device and swap chain: what each
// result of Present means for the loop (scripted through the replaceable Present where the platform
// will not give the result on demand), the report of a lost device, and full screen put back after
// the system took it away: the order of its calls, a transition under way tried again on a later
// frame and for how long, a refusal left for the next activation (scripted through the return's
// replaceable calls), and the real return on this platform's swap chain.
#include "base/error_report.h"
#include "base/error_report_win32.h"
#include "base/error_text.h"
#include "base/main_window_handle_win32.h"
#include "base/settings.h"
#include "gfx/display_info.h"
#include "gfx/graphics_shutdown_win32.h"
#include "gfx/hardware_enumeration_win32.h"
#include "gfx/swap_chain_win32.h"
#include "gfx/windows_rules_win32.h"
#include "gfx_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// The return's calls as a test scripts them: every call is noted in order with what it was given,
// and answered from its queue of answers (S_OK once the queue is empty).
struct ScriptedReturn {
    struct Resize {
        UINT count, width, height;
        DXGI_FORMAT format;
        UINT flags;
    };
    static inline std::vector<std::string> calls;
    static inline BOOL fullscreen = FALSE;  // what GetFullscreenState says
    static inline std::vector<HRESULT> getStateAnswers, resizeTargetAnswers, setStateAnswers, describeAnswers,
        resizeBuffersAnswers;
    // What making the view answers, and which of its two calls a failure was.
    static inline std::vector<std::pair<HRESULT, ErrorCode>> viewAnswers;
    static inline DXGI_SWAP_CHAIN_DESC own{};  // what GetDesc says
    static inline WindowRectangle window{};    // what GetWindowRect says
    static inline std::vector<DXGI_MODE_DESC> targets;
    static inline std::vector<Resize> resizes;
    static inline std::vector<WindowRectangle> placed;
    static inline int64_t now = 0;  // the clock, moved on by the test

    static void Reset()
    {
        calls.clear();
        fullscreen = FALSE;
        getStateAnswers.clear();
        resizeTargetAnswers.clear();
        setStateAnswers.clear();
        describeAnswers.clear();
        resizeBuffersAnswers.clear();
        viewAnswers.clear();
        own = DXGI_SWAP_CHAIN_DESC{};
        window = WindowRectangle{};
        targets.clear();
        resizes.clear();
        placed.clear();
        now = 0;
    }
    static HRESULT Next(std::vector<HRESULT>& answers)
    {
        if (answers.empty()) return S_OK;
        const HRESULT answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    static HRESULT GetFullscreenState(BOOL& state)
    {
        calls.emplace_back("GetFullscreenState");
        state = fullscreen;
        return Next(getStateAnswers);
    }
    static bool ReadWindow(WindowRectangle& rectangle)
    {
        calls.emplace_back("GetWindowRect");
        rectangle = window;
        return true;
    }
    static HRESULT ResizeTarget(const DXGI_MODE_DESC& mode)
    {
        calls.emplace_back("ResizeTarget");
        targets.push_back(mode);
        return Next(resizeTargetAnswers);
    }
    static HRESULT SetFullscreenState(BOOL state)
    {
        calls.emplace_back(state ? "SetFullscreenState(TRUE)" : "SetFullscreenState(FALSE)");
        const HRESULT answer = Next(setStateAnswers);
        if (answer == S_OK) fullscreen = state;
        return answer;
    }
    static void PlaceWindow(const WindowRectangle& rectangle)
    {
        calls.emplace_back("SetWindowPos");
        placed.push_back(rectangle);
    }
    static HRESULT Describe(DXGI_SWAP_CHAIN_DESC& description)
    {
        calls.emplace_back("GetDesc");
        description = own;
        return Next(describeAnswers);
    }
    static void ReleaseView() { calls.emplace_back("release view"); }
    static HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags)
    {
        calls.emplace_back("ResizeBuffers");
        resizes.push_back({count, width, height, format, flags});
        return Next(resizeBuffersAnswers);
    }
    static HRESULT CreateView(ErrorCode& failedStep)
    {
        calls.emplace_back("create view");
        if (viewAnswers.empty()) return S_OK;
        const auto [answer, step] = viewAnswers.front();
        viewAnswers.erase(viewAnswers.begin());
        if (FAILED(answer)) failedStep = step;
        return answer;
    }
    static int64_t Now() { return now; }

    static constexpr FullscreenReturnCalls Calls = {GetFullscreenState, ReadWindow, ResizeTarget, SetFullscreenState,
                                                    PlaceWindow, Describe, ReleaseView, ResizeBuffers,
                                                    CreateView, Now};
    static size_t Count(const std::string& name)
    {
        size_t count = 0;
        for (const std::string& call : calls) count += call == name ? 1 : 0;
        return count;
    }
};

// The calls of one whole return from a windowed swap chain, in their order.
const std::vector<std::string> WholeReturn = {"GetFullscreenState", "GetWindowRect", "ResizeTarget", "SetFullscreenState(TRUE)",
                                              "GetDesc", "release view", "ResizeBuffers", "create view"};
// Its end, from the state change on: the buffers and their view made again.
const std::vector<std::string> BuffersRemade = {"SetFullscreenState(TRUE)", "GetDesc", "release view", "ResizeBuffers",
                                                "create view"};

bool EndsWith(const std::vector<std::string>& calls, const std::vector<std::string>& tail)
{
    return calls.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), calls.end() - static_cast<ptrdiff_t>(tail.size()));
}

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

// The texts of the "Error" boxes a test's code showed, answered at once.
std::vector<std::wstring> BoxTexts;
int NoteBox(HWND, const wchar_t* text, const wchar_t*, UINT)
{
    BoxTexts.emplace_back(text);
    return IDOK;
}

class SwapChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings = Settings;
        savedPresent = PresentSwapChain;
        savedPreparation = PrepareScreenForBox;
        savedDisplayInfo = DisplayInfo;
        savedReturnCalls = FullscreenReturnSwapChain;
        savedBox = ShowMessageBox;
        ScriptedPresent::answer = S_OK;
        ScriptedPresent::calls.clear();
        ScriptedReturn::Reset();
        FullscreenReturn = FullscreenReturnRecord{};
    }
    void TearDown() override
    {
        PresentSwapChain = savedPresent;
        PrepareScreenForBox = savedPreparation;
        FullscreenReturnSwapChain = savedReturnCalls;
        ShowMessageBox = savedBox;
        FullscreenReturn = FullscreenReturnRecord{};
        DisplayInfo = savedDisplayInfo;
        // A swap chain is never released in full screen.
        LeaveFullscreenState();
        ReleaseGraphicsDevice();
        if (MainWindow != nullptr) DestroyWindow(MainWindow);
        MainWindow = nullptr;
        Settings = savedSettings;
    }

    // The full-screen return on the scripted chain, with boxes noted rather than shown.
    static void ScriptFullscreenReturn()
    {
        FullscreenReturnSwapChain = ScriptedReturn::Calls;
        ShowMessageBox = NoteBox;
        Settings.Fullscreen = true;
    }
    // Each case of a table starts from a chain that has answered nothing and owes nothing.
    static void StartCase()
    {
        ScriptedReturn::Reset();
        FullscreenReturn = FullscreenReturnRecord{};
        BoxTexts.clear();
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
        // Run on DXVK, the device must be DXVK's, or the run would pass on Wine's own unseen.
        if (DxvkAsked()) {
            ASSERT_TRUE(IsDxvkDevice(GraphicsDevice.device.Get()));
        }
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
    DisplayInfoRecord savedDisplayInfo;
    FullscreenReturnCalls savedReturnCalls{};
    MessageBoxFunction savedBox = nullptr;
};

std::wstring ExpectedBox(ErrorCode code, HRESULT result)
{
    wchar_t text[MessageTextLength];
    ComposeErrorMessage(text, code, result, LookUpSystemMessage);
    return text;
}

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
        // D3DDDIERR_DEVICEREMOVED: the video card removed or its driver updated.
        {static_cast<HRESULT>(0x88760870), PresentOutcome::DeviceLost},
        // Another success code is a frame shown; another failure a frame not presented.
        {DXGI_STATUS_MODE_CHANGED, PresentOutcome::Shown},
        {DXGI_ERROR_INVALID_CALL, PresentOutcome::Failed},
        {DXGI_ERROR_WAS_STILL_DRAWING, PresentOutcome::Failed},
        {E_OUTOFMEMORY, PresentOutcome::Failed},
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
    ASSERT_NO_FATAL_FAILURE(StartDevice(WS_POPUP, 128, 128, false));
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
    ASSERT_NO_FATAL_FAILURE(StartDevice(WS_POPUP, 128, 128, false));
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

TEST_F(SwapChainTest, AReturnSetsTheModeBeforeTheStateThenMakesTheBuffersAgainAtTheirOwnSize)
{
    FullscreenReturnSwapChain = ScriptedReturn::Calls;
    Settings.Fullscreen = true;
    Settings.VSync = true;
    Settings.WindowWidth = 1280;
    Settings.WindowHeight = 720;
    DisplayInfo.refreshNumerator = 60000;
    DisplayInfo.refreshDenominator = 1001;
    // The swap chain's own buffers differ from the chosen mode here only so that the test can tell
    // which of the two each call was given.
    ScriptedReturn::own.BufferCount = 3;
    ScriptedReturn::own.BufferDesc.Width = 1600;
    ScriptedReturn::own.BufferDesc.Height = 900;
    ScriptedReturn::own.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    // The flags the chain was made with go back to it, the waitable frame latency included, though
    // the chain reports fewer (as Wine's own DXGI does): ResizeBuffers may not drop them.
    GraphicsDevice.swapChainFlags =
        DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH | DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;
    ScriptedReturn::own.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;

    EXPECT_FALSE(FullscreenReturnPending());
    RequestFullscreenReturn();
    EXPECT_TRUE(FullscreenReturnPending());
    EXPECT_TRUE(ScriptedReturn::calls.empty());
    TryFullscreenReturn();
    EXPECT_FALSE(FullscreenReturnPending());
    EXPECT_EQ(ScriptedReturn::calls, WholeReturn);

    // ResizeTarget: the device stage's chosen mode, its size and refresh rate.
    ASSERT_EQ(ScriptedReturn::targets.size(), 1u);
    const DXGI_MODE_DESC& mode = ScriptedReturn::targets[0];
    EXPECT_EQ(mode.Width, 1280u);
    EXPECT_EQ(mode.Height, 720u);
    EXPECT_EQ(mode.RefreshRate.Numerator, 60000u);
    EXPECT_EQ(mode.RefreshRate.Denominator, 1001u);
    EXPECT_EQ(mode.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    // ResizeBuffers: the swap chain's own count, size, format and flags.
    ASSERT_EQ(ScriptedReturn::resizes.size(), 1u);
    const ScriptedReturn::Resize& resize = ScriptedReturn::resizes[0];
    EXPECT_EQ(resize.count, 3u);
    EXPECT_EQ(resize.width, 1600u);
    EXPECT_EQ(resize.height, 900u);
    EXPECT_EQ(resize.format, DXGI_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(resize.flags, 0x42u);  // ALLOW_MODE_SWITCH (2) | FRAME_LATENCY_WAITABLE_OBJECT (0x40)
    // Full screen reached: the window is DXGI's to give back when it leaves again.
    EXPECT_TRUE(ScriptedReturn::placed.empty());

    // Nothing pending: the next frame makes no call.
    TryFullscreenReturn();
    EXPECT_EQ(ScriptedReturn::calls.size(), WholeReturn.size());
}

TEST_F(SwapChainTest, AnActivationAsksOnlyWhenFullScreenIsOnAndTheChainLeftIt)
{
    FullscreenReturnSwapChain = ScriptedReturn::Calls;
    // A windowed program: an activation asks for nothing.
    Settings.Fullscreen = false;
    RequestFullscreenReturn();
    EXPECT_FALSE(FullscreenReturnPending());
    TryFullscreenReturn();
    EXPECT_TRUE(ScriptedReturn::calls.empty());

    // Full screen and still so: the question, and nothing else.
    Settings.Fullscreen = true;
    ScriptedReturn::fullscreen = TRUE;
    RequestFullscreenReturn();
    TryFullscreenReturn();
    EXPECT_FALSE(FullscreenReturnPending());
    EXPECT_EQ(ScriptedReturn::calls, std::vector<std::string>{"GetFullscreenState"});
}

struct InProgressCase {
    const char* name;
    std::vector<HRESULT> resizeTargetAnswers;
    std::vector<HRESULT> setStateAnswers;
    std::vector<std::string> firstAttempt;  // the calls of the attempt that met the transition
    size_t attempts;                        // attempts until back in full screen
};

TEST_F(SwapChainTest, ATransitionUnderWayIsTriedAgainOnALaterFrame)
{
    FullscreenReturnSwapChain = ScriptedReturn::Calls;
    Settings.Fullscreen = true;
    const HRESULT inProgress = DXGI_STATUS_MODE_CHANGE_IN_PROGRESS;
    const InProgressCase cases[] = {
        {"at ResizeTarget", {inProgress}, {}, {"GetFullscreenState", "GetWindowRect", "ResizeTarget"}, 2},
        {"at SetFullscreenState",
         {},
         {inProgress},
         {"GetFullscreenState", "GetWindowRect", "ResizeTarget", "SetFullscreenState(TRUE)"},
         2},
        {"twice", {inProgress}, {inProgress}, {"GetFullscreenState", "GetWindowRect", "ResizeTarget"}, 3},
    };
    for (const InProgressCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReturn::Reset();
        ScriptedReturn::resizeTargetAnswers = c.resizeTargetAnswers;
        ScriptedReturn::setStateAnswers = c.setStateAnswers;
        ScriptedReturn::now = 5000;
        RequestFullscreenReturn();
        TryFullscreenReturn();
        // Nothing changed yet: still pending, the buffers untouched.
        EXPECT_TRUE(FullscreenReturnPending());
        EXPECT_EQ(ScriptedReturn::calls, c.firstAttempt);
        size_t attempts = 1;
        while (FullscreenReturnPending() && attempts < 10) {
            ScriptedReturn::now += 16;
            TryFullscreenReturn();
            ++attempts;
        }
        EXPECT_FALSE(FullscreenReturnPending());
        EXPECT_EQ(attempts, c.attempts);
        // The last attempt went full screen and made the buffers again, once; the window, sized
        // once for the mode, was left to DXGI.
        EXPECT_TRUE(EndsWith(ScriptedReturn::calls, BuffersRemade));
        EXPECT_EQ(ScriptedReturn::Count("ResizeBuffers"), 1u);
        EXPECT_EQ(ScriptedReturn::Count("GetFullscreenState"), c.attempts);
        EXPECT_EQ(ScriptedReturn::Count("SetWindowPos"), 0u);
    }
}

TEST_F(SwapChainTest, ATransitionThatStaysUnderWayIsGivenUpTwoSecondsAfterTheActivation)
{
    FullscreenReturnSwapChain = ScriptedReturn::Calls;
    Settings.Fullscreen = true;
    ScriptedReturn::setStateAnswers.assign(100, DXGI_STATUS_MODE_CHANGE_IN_PROGRESS);
    ScriptedReturn::window = WindowRectangle{40, 30, 360, 270};
    ScriptedReturn::now = 10000;
    RequestFullscreenReturn();
    for (const int64_t at : {10000, 10500, 11999}) {
        ScriptedReturn::now = at;
        TryFullscreenReturn();
        EXPECT_TRUE(FullscreenReturnPending()) << at;
    }
    ScriptedReturn::now = 10000 + FullscreenReturnMilliseconds;
    TryFullscreenReturn();
    EXPECT_FALSE(FullscreenReturnPending());
    // Four attempts, none of which got as far as the buffers; later frames make no call.
    TryFullscreenReturn();
    EXPECT_EQ(ScriptedReturn::Count("SetFullscreenState(TRUE)"), 4u);
    EXPECT_EQ(ScriptedReturn::Count("GetFullscreenState"), 4u);
    EXPECT_EQ(ScriptedReturn::Count("release view"), 0u);
    EXPECT_EQ(ScriptedReturn::Count("ResizeBuffers"), 0u);
    // The window, sized for the mode by the first attempt, went back where it was when the return
    // was given up, once.
    EXPECT_EQ(ScriptedReturn::Count("GetWindowRect"), 1u);
    ASSERT_EQ(ScriptedReturn::placed.size(), 1u);
    EXPECT_EQ(ScriptedReturn::placed[0].left, 40);
    EXPECT_EQ(ScriptedReturn::placed[0].top, 30);
    EXPECT_EQ(ScriptedReturn::placed[0].right, 360);
    EXPECT_EQ(ScriptedReturn::placed[0].bottom, 270);
    EXPECT_TRUE(EndsWith(ScriptedReturn::calls, {"SetFullscreenState(TRUE)", "SetWindowPos"}));

    // The next activation asks anew, with its own two seconds.
    ScriptedReturn::now = 30000;
    RequestFullscreenReturn();
    ScriptedReturn::now = 31000;
    TryFullscreenReturn();
    EXPECT_TRUE(FullscreenReturnPending());
}

struct RefusalCase {
    const char* name;
    std::vector<HRESULT> getStateAnswers, resizeTargetAnswers, setStateAnswers;
    std::vector<std::string> calls;
};

TEST_F(SwapChainTest, ARefusedReturnIsLeftForTheNextActivation)
{
    FullscreenReturnSwapChain = ScriptedReturn::Calls;
    Settings.Fullscreen = true;
    const HRESULT notNow = DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
    const RefusalCase cases[] = {
        {"the state unknown", {E_FAIL}, {}, {}, {"GetFullscreenState"}},
        // Nothing was sized: nothing to put back.
        {"ResizeTarget", {}, {notNow}, {}, {"GetFullscreenState", "GetWindowRect", "ResizeTarget"}},
        // The window, sized for the mode, goes back where it was.
        {"SetFullscreenState",
         {},
         {},
         {notNow},
         {"GetFullscreenState", "GetWindowRect", "ResizeTarget", "SetFullscreenState(TRUE)", "SetWindowPos"}},
        {"SetFullscreenState, after a transition under way",
         {},
         {},
         {DXGI_STATUS_MODE_CHANGE_IN_PROGRESS, notNow},
         {"GetFullscreenState", "GetWindowRect", "ResizeTarget", "SetFullscreenState(TRUE)", "GetFullscreenState",
          "ResizeTarget", "SetFullscreenState(TRUE)", "SetWindowPos"}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReturn::Reset();
        ScriptedReturn::getStateAnswers = c.getStateAnswers;
        ScriptedReturn::resizeTargetAnswers = c.resizeTargetAnswers;
        ScriptedReturn::setStateAnswers = c.setStateAnswers;
        ScriptedReturn::window = WindowRectangle{5, 6, 805, 606};
        RequestFullscreenReturn();
        for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(TryFullscreenReturn());
        EXPECT_FALSE(FullscreenReturnPending());
        // Nothing after the refusing call but the window put back: the back buffers and their view
        // are left alone.
        EXPECT_EQ(ScriptedReturn::calls, c.calls);
        for (const WindowRectangle& r : ScriptedReturn::placed) {
            EXPECT_EQ(r.left, 5);
            EXPECT_EQ(r.top, 6);
            EXPECT_EQ(r.right, 805);
            EXPECT_EQ(r.bottom, 606);
        }
    }
}

// A step after the state change that fails, as the scripted calls make it fail.
struct FailingStep {
    const char* name;
    std::vector<HRESULT> describeAnswers, resizeBuffersAnswers;
    std::vector<std::pair<HRESULT, ErrorCode>> viewAnswers;
    std::vector<std::string> firstAttempt;   // the calls of the attempt that met the failure
    std::vector<std::string> secondAttempt;  // the calls of the next frame's attempt, which succeeds
    ErrorCode reported;                      // what a failure that lasts is reported as
};

std::vector<FailingStep> FailingSteps()
{
    const HRESULT noMemory = E_OUTOFMEMORY;
    const std::vector<std::string> toTheState = {"GetFullscreenState", "GetWindowRect", "ResizeTarget",
                                                 "SetFullscreenState(TRUE)"};
    auto then = [&](std::vector<std::string> rest) {
        std::vector<std::string> calls = toTheState;
        calls.insert(calls.end(), rest.begin(), rest.end());
        return calls;
    };
    const std::vector<std::string> buffersAgain = {"GetFullscreenState", "GetDesc", "release view", "ResizeBuffers",
                                                   "create view"};
    return {
        // Nothing released yet: the frames go on with the view they have.
        {"GetDesc", {E_FAIL}, {}, {}, then({"GetDesc"}), buffersAgain, ErrorCode::SurfaceBufferFailed},
        // The view is made again on the buffers as they were, so the frames go on.
        {"ResizeBuffers",
         {},
         {noMemory},
         {},
         then({"GetDesc", "release view", "ResizeBuffers", "create view"}),
         buffersAgain,
         ErrorCode::SurfaceBufferFailed},
        {"ResizeBuffers, and the view on the old buffers",
         {},
         {noMemory},
         {{E_FAIL, ErrorCode::RenderTargetFailed}},
         then({"GetDesc", "release view", "ResizeBuffers", "create view"}),
         buffersAgain,
         ErrorCode::SurfaceBufferFailed},
        // The buffers are new: only the view is owed.
        {"GetBuffer",
         {},
         {},
         {{E_FAIL, ErrorCode::SurfaceBufferFailed}},
         then({"GetDesc", "release view", "ResizeBuffers", "create view"}),
         {"GetFullscreenState", "create view"},
         ErrorCode::SurfaceBufferFailed},
        {"CreateRenderTargetView",
         {},
         {},
         {{noMemory, ErrorCode::RenderTargetFailed}},
         then({"GetDesc", "release view", "ResizeBuffers", "create view"}),
         {"GetFullscreenState", "create view"},
         ErrorCode::RenderTargetFailed},
    };
}

TEST_F(SwapChainTest, AStepThatFailsOnceTheChainIsFullScreenIsFinishedOnTheNextFrame)
{
    ScriptFullscreenReturn();
    for (const FailingStep& c : FailingSteps()) {
        SCOPED_TRACE(c.name);
        StartCase();
        ScriptedReturn::describeAnswers = c.describeAnswers;
        ScriptedReturn::resizeBuffersAnswers = c.resizeBuffersAnswers;
        ScriptedReturn::viewAnswers = c.viewAnswers;
        ScriptedReturn::now = 7000;
        RequestFullscreenReturn();
        EXPECT_TRUE(TryFullscreenReturn());
        EXPECT_EQ(ScriptedReturn::calls, c.firstAttempt);
        // Full screen now, with the picture stuck: tried again, though the chain is full screen.
        ASSERT_TRUE(ScriptedReturn::fullscreen);
        EXPECT_TRUE(FullscreenReturnPending());

        ScriptedReturn::calls.clear();
        ScriptedReturn::now += 16;
        EXPECT_TRUE(TryFullscreenReturn());
        EXPECT_EQ(ScriptedReturn::calls, c.secondAttempt);
        EXPECT_FALSE(FullscreenReturnPending());
        EXPECT_TRUE(BoxTexts.empty());

        // Nothing is owed any more: the next activation only asks.
        ScriptedReturn::calls.clear();
        RequestFullscreenReturn();
        EXPECT_TRUE(TryFullscreenReturn());
        EXPECT_EQ(ScriptedReturn::calls, std::vector<std::string>{"GetFullscreenState"});
    }
}

TEST_F(SwapChainTest, AStepThatKeepsFailingEndsTheRunInAnErrorBoxTwoSecondsAfterTheActivation)
{
    ScriptFullscreenReturn();
    for (const FailingStep& c : FailingSteps()) {
        SCOPED_TRACE(c.name);
        StartCase();
        // Every answer of the failing call, however often it is made, is its first one.
        const auto always = [](const std::vector<HRESULT>& answers) {
            return answers.empty() ? answers : std::vector<HRESULT>(100, answers[0]);
        };
        ScriptedReturn::describeAnswers = always(c.describeAnswers);
        ScriptedReturn::resizeBuffersAnswers = always(c.resizeBuffersAnswers);
        if (!c.viewAnswers.empty()) ScriptedReturn::viewAnswers.assign(100, c.viewAnswers.back());
        ScriptedReturn::now = 20000;
        RequestFullscreenReturn();
        std::vector<bool> goOn;
        for (const int64_t at : {0, 500, 1999, 2000, 2016}) {
            ScriptedReturn::now = 20000 + at;
            goOn.push_back(TryFullscreenReturn());
            // No box while the step is still being tried.
            if (at < FullscreenReturnMilliseconds) {
                EXPECT_TRUE(BoxTexts.empty()) << at;
            }
        }
        // The frames went on while it was tried; the attempt at two seconds reported it and told
        // the loop to end; nothing was tried after that.
        EXPECT_EQ(goOn, (std::vector<bool>{true, true, true, false, true}));
        EXPECT_FALSE(FullscreenReturnPending());
        EXPECT_EQ(ScriptedReturn::Count("GetFullscreenState"), 4u);
        const HRESULT failure = !c.describeAnswers.empty()        ? c.describeAnswers[0]
                                : !c.resizeBuffersAnswers.empty() ? c.resizeBuffersAnswers[0]
                                                                  : c.viewAnswers[0].first;
        EXPECT_EQ(BoxTexts, std::vector<std::wstring>{ExpectedBox(c.reported, failure)});
    }
}

struct LostCase {
    const char* name;
    std::vector<HRESULT> resizeBuffersAnswers;
    std::vector<std::pair<HRESULT, ErrorCode>> viewAnswers;
    HRESULT lost;
};

TEST_F(SwapChainTest, ADeviceLostDuringTheReturnIsReportedAtOnceAsALostDevice)
{
    ScriptFullscreenReturn();
    const LostCase cases[] = {
        {"ResizeBuffers", {DXGI_ERROR_DEVICE_REMOVED}, {}, DXGI_ERROR_DEVICE_REMOVED},
        {"the view", {}, {{DXGI_ERROR_DEVICE_RESET, ErrorCode::RenderTargetFailed}}, DXGI_ERROR_DEVICE_RESET},
    };
    for (const LostCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartCase();
        ScriptedReturn::resizeBuffersAnswers = c.resizeBuffersAnswers;
        ScriptedReturn::viewAnswers = c.viewAnswers;
        RequestFullscreenReturn();
        EXPECT_FALSE(TryFullscreenReturn());
        EXPECT_FALSE(FullscreenReturnPending());
        EXPECT_EQ(BoxTexts, std::vector<std::wstring>{ExpectedBox(ErrorCode::DeviceLost, c.lost)});
    }
}

// The program's own ResizeTarget and ResizeBuffers, noted with their arguments and results.
struct NotedReturn {
    static inline FullscreenReturnCalls program{};
    static inline std::vector<HRESULT> resizeResults;
    static inline std::vector<int> viewsHeld;  // views of a back buffer held as ResizeBuffers began
    static HRESULT ResizeTarget(const DXGI_MODE_DESC& mode)
    {
        ScriptedReturn::targets.push_back(mode);
        return program.resizeTarget(mode);
    }
    static HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags)
    {
        ScriptedReturn::resizes.push_back({count, width, height, format, flags});
        // Wine's ResizeBuffers does not refuse while a view of a back buffer lives, as Windows
        // does; what the program still held is noted here instead.
        ComPtr<ID3D11RenderTargetView> bound;
        GraphicsDevice.context->OMGetRenderTargets(1, &bound, nullptr);
        viewsHeld.push_back((GraphicsDevice.renderTargetView ? 1 : 0) + (bound ? 1 : 0));
        resizeResults.push_back(program.resizeBuffers(count, width, height, format, flags));
        return resizeResults.back();
    }
};

ComPtr<IUnknown> Identity(IUnknown* object)
{
    ComPtr<IUnknown> identity;
    if (object != nullptr) object->QueryInterface(IID_PPV_ARGS(&identity));
    return identity;
}

TEST_F(SwapChainTest, FullScreenTakenAwayComesBackWithTheChosenModeAndBuffersOfItsOwnSize)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // Through the Windows rules layer, which refuses ResizeBuffers while the program still refers to
    // a back buffer, and Present after a transition until ResizeBuffers, as Windows does.
    SetEnvironmentVariableW(WindowsRulesVariable, L"1");
    StartDevice(WS_OVERLAPPED | WS_SYSMENU, width, height, true);
    SetEnvironmentVariableW(WindowsRulesVariable, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(GraphicsDevice.windowsRulesLayer);
    ASSERT_TRUE(FullscreenState());
    GraphicsDeviceRecord& gd = GraphicsDevice;
    NotedReturn::program = FullscreenReturnSwapChain;
    NotedReturn::resizeResults.clear();
    NotedReturn::viewsHeld.clear();
    FullscreenReturnSwapChain.resizeTarget = NotedReturn::ResizeTarget;
    FullscreenReturnSwapChain.resizeBuffers = NotedReturn::ResizeBuffers;

    // Still full screen: the activation's attempt changes nothing.
    RequestFullscreenReturn();
    TryFullscreenReturn();
    EXPECT_FALSE(FullscreenReturnPending());
    EXPECT_TRUE(FullscreenState());
    EXPECT_TRUE(ScriptedReturn::targets.empty());
    EXPECT_TRUE(ScriptedReturn::resizes.empty());

    // What DXGI does when the window loses the foreground; then the window is made smaller than
    // the screen, so that a return that did not size it would show.
    ASSERT_EQ(S_OK, gd.swapChain->SetFullscreenState(FALSE, nullptr));
    ASSERT_FALSE(FullscreenState());
    ASSERT_TRUE(SetWindowPos(MainWindow, nullptr, 40, 30, 320, 240, SWP_NOZORDER | SWP_NOACTIVATE));
    RECT shrunk{};
    GetWindowRect(MainWindow, &shrunk);
    ASSERT_EQ(shrunk.right - shrunk.left, 320);
    ASSERT_EQ(shrunk.bottom - shrunk.top, 240);
    const ComPtr<ID3D11DepthStencilView> depthBefore = gd.depthStencilView;

    RequestFullscreenReturn();
    TryFullscreenReturn();
    EXPECT_FALSE(FullscreenReturnPending());
    EXPECT_TRUE(FullscreenState());

    // ResizeTarget was given the chosen mode; ResizeBuffers the swap chain's own buffers, with
    // nothing of the program holding on to a back buffer, and it took them.
    ASSERT_EQ(ScriptedReturn::targets.size(), 1u);
    EXPECT_EQ(ScriptedReturn::targets[0].Width, UINT(width));
    EXPECT_EQ(ScriptedReturn::targets[0].Height, UINT(height));
    EXPECT_EQ(ScriptedReturn::targets[0].Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    ASSERT_EQ(ScriptedReturn::resizes.size(), 1u);
    const ScriptedReturn::Resize& resize = ScriptedReturn::resizes[0];
    EXPECT_EQ(resize.count, Settings.LowLatency ? 2u : 1u);  // the flip model's two, or the blt model's one
    EXPECT_EQ(resize.width, UINT(width));
    EXPECT_EQ(resize.height, UINT(height));
    EXPECT_EQ(resize.format, DXGI_FORMAT_R8G8B8A8_UNORM);
    // The flags the chain was made with, whatever the implementation reports of them: with the
    // default LowLatency and VSync off, ALLOW_MODE_SWITCH (2), FRAME_LATENCY_WAITABLE_OBJECT (0x40)
    // and ALLOW_TEARING (0x800), which both Wine's own DXGI and DXVK allow.
    EXPECT_EQ(resize.flags, 0x842u);
    EXPECT_EQ(NotedReturn::resizeResults, std::vector<HRESULT>{S_OK});
    EXPECT_EQ(NotedReturn::viewsHeld, std::vector<int>{0});

    // The back buffers keep the size the device stage chose, and the window, shrunk before,
    // covers the screen again.
    DXGI_SWAP_CHAIN_DESC description{};
    ASSERT_EQ(S_OK, gd.swapChain->GetDesc(&description));
    EXPECT_EQ(description.BufferDesc.Width, UINT(width));
    EXPECT_EQ(description.BufferDesc.Height, UINT(height));
    EXPECT_FALSE(description.Windowed);
    RECT covered{};
    GetWindowRect(MainWindow, &covered);
    EXPECT_EQ(covered.left, 0);
    EXPECT_EQ(covered.top, 0);
    EXPECT_EQ(covered.right, width);
    EXPECT_EQ(covered.bottom, height);

    // The frame draws into a view of the new back buffer 0, bound with the same depth buffer.
    ASSERT_NE(gd.renderTargetView.Get(), nullptr);
    ComPtr<ID3D11RenderTargetView> boundTarget;
    ComPtr<ID3D11DepthStencilView> boundDepth;
    gd.context->OMGetRenderTargets(1, &boundTarget, &boundDepth);
    EXPECT_EQ(boundTarget.Get(), gd.renderTargetView.Get());
    EXPECT_EQ(boundDepth.Get(), depthBefore.Get());
    EXPECT_EQ(gd.depthStencilView.Get(), depthBefore.Get());
    ComPtr<ID3D11Resource> viewed;
    gd.renderTargetView->GetResource(&viewed);
    ComPtr<ID3D11Texture2D> backBuffer;
    ASSERT_EQ(S_OK, gd.swapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer)));
    EXPECT_EQ(Identity(viewed.Get()).Get(), Identity(backBuffer.Get()).Get());
    // And the frames go on.
    EXPECT_EQ(PresentFrame(false).outcome, PresentOutcome::Shown);
}

struct TearingCase {
    const char* name;
    bool allowsTearing;  // the chain was made to tear
    bool vsync;
    std::vector<HRESULT> getStateAnswers;
    BOOL chainFullscreen;  // what GetFullscreenState says
    std::pair<UINT, UINT> present;
};

TEST_F(SwapChainTest, TearingIsAskedForFromTheChainsOwnStateOnlyWithSyncIntervalZero)
{
    FullscreenReturnSwapChain = ScriptedReturn::Calls;
    PresentSwapChain = ScriptedPresent::Present;
    Settings.Fullscreen = false;
    const UINT tear = DXGI_PRESENT_ALLOW_TEARING;
    const TearingCase cases[] = {
        {"windowed", true, false, {}, FALSE, {0, tear}},
        // Alt+Enter, or anything else that put the chain in exclusive full screen behind the setting.
        {"in exclusive full screen", true, false, {}, TRUE, {0, 0}},
        {"with VSync", true, true, {}, FALSE, {1, 0}},
        {"the state unknown", true, false, {E_FAIL}, FALSE, {0, 0}},
        {"a chain made without tearing", false, false, {}, FALSE, {0, 0}},
    };
    for (const TearingCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartCase();
        ScriptedPresent::calls.clear();
        GraphicsDevice.presentAllowsTearing = c.allowsTearing;
        ScriptedReturn::getStateAnswers = c.getStateAnswers;
        ScriptedReturn::fullscreen = c.chainFullscreen;
        PresentFrame(c.vsync);
        EXPECT_EQ(ScriptedPresent::calls, (std::vector<std::pair<UINT, UINT>>{c.present}));
        // Without Fullscreen nothing but the question is asked of the chain, and only to tear.
        EXPECT_EQ(ScriptedReturn::calls,
                  c.allowsTearing ? std::vector<std::string>{"GetFullscreenState"} : std::vector<std::string>{});
    }
    GraphicsDevice.presentAllowsTearing = false;
}

struct TransitionCase {
    const char* name;
    BOOL chainFullscreen;    // what GetFullscreenState says before the frame's Present
    bool buffersFullscreen;  // what the buffers were last made for
    bool returnPending;
    std::vector<std::string> calls;  // before the Present
};

TEST_F(SwapChainTest, ATransitionDxgiMadeOnItsOwnIsRealisedWithResizeBuffersBeforeTheNextPresent)
{
    ScriptFullscreenReturn();
    PresentSwapChain = ScriptedPresent::Present;
    GraphicsDevice.swapChainFlags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    const std::vector<std::string> resized = {"GetFullscreenState", "GetDesc", "release view", "ResizeBuffers",
                                              "create view"};
    const TransitionCase cases[] = {
        // The window lost the foreground and DXGI took the chain out of full screen.
        {"taken out of full screen", FALSE, true, false, resized},
        {"still full screen", TRUE, true, false, {"GetFullscreenState"}},
        {"windowed, its buffers made for it", FALSE, false, false, {"GetFullscreenState"}},
        // The return makes the buffers itself, once the chain is full screen again.
        {"a return pending", FALSE, true, true, {"GetFullscreenState"}},
    };
    for (const TransitionCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartCase();
        ScriptedPresent::calls.clear();
        ScriptedReturn::fullscreen = c.chainFullscreen;
        FullscreenReturn.buffersFullscreen = c.buffersFullscreen;
        FullscreenReturn.pending = c.returnPending;
        EXPECT_EQ(PresentFrame(false).outcome, PresentOutcome::Shown);
        EXPECT_EQ(ScriptedReturn::calls, c.calls);
        EXPECT_EQ(ScriptedPresent::calls.size(), 1u);
        // Realised once: the next frame only asks.
        ScriptedReturn::calls.clear();
        FullscreenReturn.pending = false;
        if (c.calls == resized) {
            PresentFrame(false);
            EXPECT_EQ(ScriptedReturn::calls, std::vector<std::string>{"GetFullscreenState"});
            EXPECT_EQ(ScriptedReturn::resizes.back().flags, UINT(DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH));
        }
    }
}

TEST_F(SwapChainTest, ARefusedReturnLeavesBuffersMadeForTheWindowedChain)
{
    ScriptFullscreenReturn();
    PresentSwapChain = ScriptedPresent::Present;
    // Full screen taken away: the frame before the activation realises the windowed state.
    FullscreenReturn.buffersFullscreen = true;
    ScriptedReturn::fullscreen = FALSE;
    PresentFrame(false);
    EXPECT_EQ(ScriptedReturn::Count("ResizeBuffers"), 1u);
    // The activation's return is refused: the chain stays windowed, and so do its buffers; the
    // frames present without another ResizeBuffers.
    ScriptedReturn::setStateAnswers = {DXGI_ERROR_NOT_CURRENTLY_AVAILABLE};
    RequestFullscreenReturn();
    EXPECT_TRUE(TryFullscreenReturn());
    EXPECT_FALSE(FullscreenReturnPending());
    ScriptedReturn::calls.clear();
    PresentFrame(false);
    EXPECT_EQ(ScriptedReturn::calls, std::vector<std::string>{"GetFullscreenState"});
    // The next return goes through and makes the buffers for full screen, once.
    RequestFullscreenReturn();
    EXPECT_TRUE(TryFullscreenReturn());
    EXPECT_TRUE(EndsWith(ScriptedReturn::calls, BuffersRemade));
    EXPECT_TRUE(FullscreenReturn.buffersFullscreen);
    ScriptedReturn::calls.clear();
    PresentFrame(false);
    EXPECT_EQ(ScriptedReturn::calls, std::vector<std::string>{"GetFullscreenState"});
}

TEST_F(SwapChainTest, TheDeviceStageMakesTheChainWindowedThenEntersFullScreenByTheReturnsPath)
{
    ScriptFullscreenReturn();
    // Through the rules layer, so that the chain is the same on every implementation (Wine's own
    // has no waitable object of its own).
    SetEnvironmentVariableW(WindowsRulesVariable, L"1");
    StartDevice(WS_POPUP, 128, 128, true);
    SetEnvironmentVariableW(WindowsRulesVariable, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    // The return's calls, in the order of any later return, at the end of the stage.
    EXPECT_EQ(ScriptedReturn::calls, WholeReturn);
    EXPECT_TRUE(FullscreenReturn.buffersFullscreen);
    EXPECT_FALSE(FullscreenReturnPending());
    // The real chain was made windowed: the scripted calls did not touch it.
    EXPECT_FALSE(FullscreenState());
    // Its ResizeBuffers was given the flags the chain was made with.
    ASSERT_EQ(ScriptedReturn::resizes.size(), 1u);
    // ALLOW_MODE_SWITCH (2), FRAME_LATENCY_WAITABLE_OBJECT (0x40), ALLOW_TEARING (0x800).
    EXPECT_EQ(ScriptedReturn::resizes[0].flags, 0x842u);
}

}  // namespace
