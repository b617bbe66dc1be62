// The swap chain while the frames run, on the device stage's own device and swap chain: what each
// result of Present means for the loop (scripted through the replaceable Present where the platform
// will not give the result on demand), the report of a lost device, and full screen put back after
// the system took it away: the order of its calls, a transition under way tried again on a later
// frame and for how long, a refusal left for the next activation (scripted through the return's
// replaceable calls), and the real return on this platform's swap chain.
#include "gfx_test_support.h"

#include "base/error_report.h"
#include "base/error_report_win32.h"
#include "base/error_text.h"
#include "base/main_window_handle_win32.h"
#include "base/settings.h"
#include "gfx/display_info.h"
#include "gfx/graphics_shutdown_win32.h"
#include "gfx/hardware_enumeration_win32.h"
#include "gfx/swap_chain_win32.h"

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
    static inline std::vector<HRESULT> getStateAnswers, resizeTargetAnswers, setStateAnswers;
    static inline DXGI_SWAP_CHAIN_DESC own{};  // what GetDesc says
    static inline std::vector<DXGI_MODE_DESC> targets;
    static inline std::vector<Resize> resizes;
    static inline int64_t now = 0;  // the clock, moved on by the test

    static void Reset()
    {
        calls.clear();
        fullscreen = FALSE;
        getStateAnswers.clear();
        resizeTargetAnswers.clear();
        setStateAnswers.clear();
        own = DXGI_SWAP_CHAIN_DESC{};
        targets.clear();
        resizes.clear();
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
    static HRESULT ResizeTarget(const DXGI_MODE_DESC& mode)
    {
        calls.emplace_back("ResizeTarget");
        targets.push_back(mode);
        return Next(resizeTargetAnswers);
    }
    static HRESULT SetFullscreenState(BOOL state)
    {
        calls.emplace_back(state ? "SetFullscreenState(TRUE)" : "SetFullscreenState(FALSE)");
        return Next(setStateAnswers);
    }
    static HRESULT Describe(DXGI_SWAP_CHAIN_DESC& description)
    {
        calls.emplace_back("GetDesc");
        description = own;
        return S_OK;
    }
    static void ReleaseView() { calls.emplace_back("release view"); }
    static HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags)
    {
        calls.emplace_back("ResizeBuffers");
        resizes.push_back({count, width, height, format, flags});
        return S_OK;
    }
    static HRESULT CreateView()
    {
        calls.emplace_back("create view");
        return S_OK;
    }
    static int64_t Now() { return now; }

    static constexpr FullscreenReturnCalls Calls = {GetFullscreenState, ResizeTarget, SetFullscreenState, Describe,
                                                    ReleaseView, ResizeBuffers, CreateView, Now};
    static size_t Count(const std::string& name)
    {
        size_t count = 0;
        for (const std::string& call : calls) count += call == name ? 1 : 0;
        return count;
    }
};

// The calls of one whole return from a windowed swap chain, in their order.
const std::vector<std::string> WholeReturn = {"GetFullscreenState", "ResizeTarget", "SetFullscreenState(TRUE)", "GetDesc",
                                              "release view", "ResizeBuffers", "create view"};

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
        savedDisplayInfo = DisplayInfo;
        savedReturnCalls = FullscreenReturnSwapChain;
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
        FullscreenReturn = FullscreenReturnRecord{};
        DisplayInfo = savedDisplayInfo;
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
    DisplayInfoRecord savedDisplayInfo;
    FullscreenReturnCalls savedReturnCalls{};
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
    EXPECT_EQ(resize.flags, UINT(DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH));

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
        {"at ResizeTarget", {inProgress}, {}, {"GetFullscreenState", "ResizeTarget"}, 2},
        {"at SetFullscreenState", {}, {inProgress}, {"GetFullscreenState", "ResizeTarget", "SetFullscreenState(TRUE)"}, 2},
        {"twice", {inProgress}, {inProgress}, {"GetFullscreenState", "ResizeTarget"}, 3},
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
        // The last attempt was a whole return; the buffers were made again once.
        ASSERT_GE(ScriptedReturn::calls.size(), WholeReturn.size());
        EXPECT_TRUE(std::equal(WholeReturn.begin(), WholeReturn.end(),
                               ScriptedReturn::calls.end() - static_cast<ptrdiff_t>(WholeReturn.size())));
        EXPECT_EQ(ScriptedReturn::Count("ResizeBuffers"), 1u);
        EXPECT_EQ(ScriptedReturn::Count("GetFullscreenState"), c.attempts);
    }
}

TEST_F(SwapChainTest, ATransitionThatStaysUnderWayIsGivenUpTwoSecondsAfterTheActivation)
{
    FullscreenReturnSwapChain = ScriptedReturn::Calls;
    Settings.Fullscreen = true;
    ScriptedReturn::setStateAnswers.assign(100, DXGI_STATUS_MODE_CHANGE_IN_PROGRESS);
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
        {"ResizeTarget", {}, {notNow}, {}, {"GetFullscreenState", "ResizeTarget"}},
        {"SetFullscreenState", {}, {}, {notNow}, {"GetFullscreenState", "ResizeTarget", "SetFullscreenState(TRUE)"}},
        {"SetFullscreenState, after a transition under way",
         {},
         {},
         {DXGI_STATUS_MODE_CHANGE_IN_PROGRESS, notNow},
         {"GetFullscreenState", "ResizeTarget", "SetFullscreenState(TRUE)", "GetFullscreenState", "ResizeTarget", "SetFullscreenState(TRUE)"}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReturn::Reset();
        ScriptedReturn::getStateAnswers = c.getStateAnswers;
        ScriptedReturn::resizeTargetAnswers = c.resizeTargetAnswers;
        ScriptedReturn::setStateAnswers = c.setStateAnswers;
        RequestFullscreenReturn();
        for (int frame = 0; frame < 5; ++frame) TryFullscreenReturn();
        EXPECT_FALSE(FullscreenReturnPending());
        // Nothing after the refusing call: the back buffers and their view are left alone.
        EXPECT_EQ(ScriptedReturn::calls, c.calls);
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
    StartDevice(WS_OVERLAPPED | WS_SYSMENU, width, height, true);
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
    EXPECT_EQ(resize.flags, UINT(DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH));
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

}  // namespace
