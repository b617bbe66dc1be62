// The main loop's queue drain: the quit message's own code is kept although later messages of the
// same pass are still taken. Its wait while nothing can be seen: minimised until a message comes,
// covered until a message comes or the next check whether it can be seen again, and how long the
// loop waited in all.
#include "app/message_queue_win32.h"
#include "base/frame_clock.h"
#include "base/settings.h"
#include "framelog/frame_log.h"
#include "gfx/swap_chain_win32.h"
#include "pacing/run_length.h"

#include <windows.h>

#include <dxgi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(DrainMessagesTest, KeepsTheQuitCodeAndStillHandlesTheMessagesAfterIt)
{
    const DWORD thread = GetCurrentThreadId();
    PostThreadMessageW(thread, WM_APP, 7, 0);
    PostThreadMessageW(thread, WM_QUIT, 3, 0);
    PostThreadMessageW(thread, WM_APP + 1, 9, 0);
    int quitCode = -1;
    EXPECT_FALSE(DrainMessages(true, quitCode));
    EXPECT_EQ(quitCode, 3);
    MSG left = {};
    EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE));  // the queue was drained
}

TEST(DrainMessagesTest, WithoutAQuitMessageTheLoopGoesOnAndTheCodeIsUntouched)
{
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 5, 0);
    int quitCode = 42;
    EXPECT_TRUE(DrainMessages(true, quitCode));
    EXPECT_EQ(quitCode, 42);
}

// Present as the wait's test scripts it: answers `answer` and notes the flags of every call.
struct ScriptedPresent {
    static inline HRESULT answer = DXGI_STATUS_OCCLUDED;
    static inline std::vector<UINT> flags;
    static HRESULT Present(UINT, UINT presentFlags)
    {
        flags.push_back(presentFlags);
        return answer;
    }
};

// Handles everything queued, so that nothing (a paint included) wakes the next wait early.
void EmptyQueue()
{
    MSG message = {};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

class WaitWhileHiddenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedPresent = PresentSwapChain;
        PresentSwapChain = ScriptedPresent::Present;
        ScriptedPresent::answer = DXGI_STATUS_OCCLUDED;
        ScriptedPresent::flags.clear();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VantorelWaitTest";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, L"VantorelWaitTest", L"wait test", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr,
                                 nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        Settle();
    }
    // Under Wine a window just made still has traffic on its way for a while: Wine's own messages
    // (its X window mapped, a broadcast while the prefix's desktop starts), and X events that its
    // X11 driver handles inside a wait and that end the wait even when they queue no message. The
    // program's wait rightly wakes for them; the timed cases want a window where nothing more
    // comes, so this handles whatever arrives until 100 quiet milliseconds have passed.
    static void Settle()
    {
        for (int pass = 0; pass < 40; ++pass) {
            const DWORD woke = MsgWaitForMultipleObjectsEx(0, nullptr, 100, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            EmptyQueue();
            if (woke == WAIT_TIMEOUT) return;
        }
    }
    // True when the wait took less than `expected`, after settling the window again: such a wait
    // was cut short by traffic like the above, on a busy machine even after the first settling,
    // and is tried again rather than counted. A spin is short every time and still fails.
    static bool CutShort(const LoopWait& wait, double expected)
    {
        if (wait.waited && wait.Milliseconds() >= expected) return false;
        Settle();
        return true;
    }
    void TearDown() override
    {
        PresentSwapChain = savedPresent;
        DestroyWindow(window);
        EmptyQueue();
    }

    HWND window = nullptr;
    PresentFunction savedPresent = nullptr;
};

TEST_F(WaitWhileHiddenTest, AWindowOnScreenDrawsAtOnceWithoutAsking)
{
    bool occluded = false;
    LoopWait wait;
    EXPECT_FALSE(WaitWhileHidden(window, occluded, wait));
    EXPECT_FALSE(wait.waited);
    EXPECT_TRUE(ScriptedPresent::flags.empty());
}

TEST_F(WaitWhileHiddenTest, ACoveredWindowChecksAboutTenTimesASecondWhileNothingArrives)
{
    bool occluded = true;
    LoopWait wait;
    for (int attempt = 0; attempt < 5; ++attempt) {
        occluded = true;
        wait = LoopWait{};
        ScriptedPresent::flags.clear();
        EXPECT_TRUE(WaitWhileHidden(window, occluded, wait));
        if (!CutShort(wait, OccludedCheckMilliseconds * 0.9)) break;
    }
    EXPECT_TRUE(occluded);
    EXPECT_EQ(ScriptedPresent::flags, std::vector<UINT>{DXGI_PRESENT_TEST});
    ASSERT_TRUE(wait.waited);
    // Slept until the check's time was up: bounded, and not a spin.
    EXPECT_GE(wait.Milliseconds(), OccludedCheckMilliseconds * 0.9);
    EXPECT_LT(wait.Milliseconds(), 2000.0);
}

TEST_F(WaitWhileHiddenTest, ACoveredWindowWakesForAMessageSoEscapeStillWorks)
{
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
    bool occluded = true;
    LoopWait wait;
    EXPECT_TRUE(WaitWhileHidden(window, occluded, wait));
    EXPECT_LT(wait.Milliseconds(), static_cast<double>(OccludedCheckMilliseconds));
    MSG message = {};
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_APP, WM_APP, PM_REMOVE));  // left for the drain
}

TEST_F(WaitWhileHiddenTest, AWindowSeenAgainDrawsAtOnce)
{
    ScriptedPresent::answer = S_OK;
    bool occluded = true;
    LoopWait wait;
    EXPECT_FALSE(WaitWhileHidden(window, occluded, wait));
    EXPECT_FALSE(occluded);
    EXPECT_FALSE(wait.waited);
    EXPECT_EQ(ScriptedPresent::flags, std::vector<UINT>{DXGI_PRESENT_TEST});
}

// Posts a message to the test's thread after a delay, from a thread of its own.
class DelayedMessage {
public:
    explicit DelayedMessage(DWORD milliseconds)
        : target_(GetCurrentThreadId()), poster_([this, milliseconds] {
              Sleep(milliseconds);
              PostThreadMessageW(target_, WM_APP, 0, 0);
          })
    {
    }
    ~DelayedMessage() { poster_.join(); }
    DelayedMessage(const DelayedMessage&) = delete;
    DelayedMessage& operator=(const DelayedMessage&) = delete;

private:
    DWORD target_;
    std::thread poster_;
};

TEST_F(WaitWhileHiddenTest, AMinimisedWindowSleepsUntilAMessageWithoutAsking)
{
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    Settle();
    constexpr DWORD Delay = 300;
    bool occluded = true;
    LoopWait wait;
    for (int attempt = 0; attempt < 5; ++attempt) {
        wait = LoopWait{};
        {
            const DelayedMessage message(Delay);
            EXPECT_TRUE(WaitWhileHidden(window, occluded, wait));
        }
        // Cut short by Wine's own traffic: the message has come by now, and goes with the rest.
        if (!CutShort(wait, Delay * 0.9)) break;
    }
    // It slept until the message came: not a spin (which returns at once), not the covered window's
    // check (100 ms), and not past the message.
    ASSERT_TRUE(wait.waited);
    EXPECT_GE(wait.Milliseconds(), Delay * 0.9);
    EXPECT_LT(wait.Milliseconds(), 3000.0);
    EXPECT_TRUE(ScriptedPresent::flags.empty());
    MSG message = {};
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_APP, WM_APP, PM_REMOVE));  // left for the drain
}

TEST_F(WaitWhileHiddenTest, AMinimisedWindowWakesAtTheEndOfATimedRun)
{
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    Settle();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // A run of 0.4 s whose loop has just started, minimised: no frame, and nothing will ever arrive.
    SetRunLength(RunLength, 0.4, frequency.QuadPart);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    StartRunLength(RunLength, now.QuadPart);
    bool occluded = false;
    LoopWait wait;
    const auto start = std::chrono::steady_clock::now();
    while (!RunLengthReached(RunLength, wait.end) && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        ASSERT_TRUE(WaitWhileHidden(window, occluded, wait));
        EmptyQueue();  // whatever Wine's own traffic woke it for
    }
    const double waited =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const bool reached = RunLengthReached(RunLength, wait.end);
    RunLength = RunLengthRecord{};
    // A wait without a time-out would have ended only at the 10 s guard, with the run not over.
    EXPECT_TRUE(reached);
    EXPECT_GE(waited, 350.0);
    EXPECT_LT(waited, 2000.0);
}

TEST_F(WaitWhileHiddenTest, WaitsOneAfterAnotherAreOneWaitFromTheFirstStartToTheLastEnd)
{
    bool occluded = true;
    LoopWait wait;
    LoopWait first;
    for (int attempt = 0; attempt < 5; ++attempt) {
        occluded = true;
        wait = LoopWait{};
        ASSERT_TRUE(WaitWhileHidden(window, occluded, wait));
        first = wait;
        ASSERT_TRUE(WaitWhileHidden(window, occluded, wait));
        if (!CutShort(wait, 2 * OccludedCheckMilliseconds * 0.9)) break;
    }
    EXPECT_EQ(wait.start, first.start);
    EXPECT_GT(wait.end, first.end);
    EXPECT_GE(wait.Milliseconds(), 2 * OccludedCheckMilliseconds * 0.9);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    EXPECT_EQ(wait.ticksPerSecond, frequency.QuadPart);
}

}  // namespace
