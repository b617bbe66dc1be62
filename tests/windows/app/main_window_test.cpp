// The main window's class and styles, its window procedure (quit, focus, the pointer's hold, the
// window menu, the console's quit request), and the console placement rule and control handler.
#include "app/main_window_win32.h"
#include "base/debug_console_win32.h"
#include "base/pointer_capture_win32.h"
#include "base/settings.h"
#include "input/control_states.h"
#include "input/controllers.h"
#include "input/controls.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Takes the next quit message from this thread's queue; -1 when there is none.
int TakeQuitCode()
{
    // A quit request from PostQuitMessage is handed out after the other posted messages, so those
    // are dispatched on the way to it. Dispatching also runs the window procedure, which may
    // itself ask to quit. The result -1 stays distinct from the valid quit code 0.
    MSG message = {};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
        DispatchMessageW(&message);
    }
    return -1;
}

// One window serves all cases of this suite. It is created on the test's thread, so its messages
// arrive in the queue that TakeQuitCode reads, and it is left open when the suite ends. Cases that
// change shared control or pointer state put it back themselves.
class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Settings = SettingsRecord{};
        Settings.WindowX = 40;
        Settings.WindowY = 50;
        Settings.WindowWidth = 320;
        Settings.WindowHeight = 240;
        CreateMainWindow(GetModuleHandleW(nullptr));
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the case's body, so no case works with
        // a null window.
        ASSERT_NE(MainWindow, nullptr);
        TakeQuitCode();  // start each case with an empty queue
    }
};

TEST_F(MainWindowTest, WindowHasTheClassTitleStyleAndOuterSize)
{
    wchar_t text[64] = {};
    GetClassNameW(MainWindow, text, 64);
    EXPECT_STREQ(text, L"WindowClass");
    GetWindowTextW(MainWindow, text, 64);
    EXPECT_STREQ(text, L"Vantorel");
    const LONG_PTR style = GetWindowLongPtrW(MainWindow, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_FALSE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_THICKFRAME);
    RECT outer = {};
    GetWindowRect(MainWindow, &outer);
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.top, 50);
    // The configured 320 by 240 is the outer size, title bar and borders included, so the client
    // area is smaller. The borderless case below checks the opposite arrangement.
    EXPECT_EQ(outer.right - outer.left, 320);
    EXPECT_EQ(outer.bottom - outer.top, 240);
}

TEST_F(MainWindowTest, EscapePostsQuitZeroOtherKeysDoNot)
{
    // SendMessage calls the window procedure directly and returns once it is done, so any quit
    // request is already pending when TakeQuitCode looks.
    SendMessageW(MainWindow, WM_KEYDOWN, 'W', 0);
    EXPECT_EQ(TakeQuitCode(), -1);
    SendMessageW(MainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(TakeQuitCode(), 0);
    EXPECT_TRUE(IsWindow(MainWindow));  // Escape only asks the loop to end
}

TEST_F(MainWindowTest, LosingTheFocusLetsGoOfHeldKeys)
{
    // Either message must release the keys on its own, so the key is put back to held before each
    // one is sent.
    const UINT losses[][2] = {{WM_KILLFOCUS, 0}, {WM_ACTIVATE, WA_INACTIVE}};
    for (const auto& loss : losses) {
        MouseKeyboardControls[ForwardSlot].state = ControlState::Held;
        // Any time other than -1 would do; it shows that the release also clears the press time.
        MouseKeyboardControls[ForwardSlot].pressTime = 5;
        SendMessageW(MainWindow, loss[0], loss[1], 0);
        EXPECT_EQ(MouseKeyboardControls[ForwardSlot].state, ControlState::Released) << loss[0];
        EXPECT_EQ(MouseKeyboardControls[ForwardSlot].pressTime, -1);
    }
    // Gaining the focus must not release anything: the same message with WA_ACTIVE leaves the key
    // held.
    MouseKeyboardControls[ForwardSlot].state = ControlState::Held;
    SendMessageW(MainWindow, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(MouseKeyboardControls[ForwardSlot].state, ControlState::Held);
    // The control states are global, so the slot is returned to idle for the cases that follow.
    MouseKeyboardControls[ForwardSlot].state = ControlState::Idle;
}

TEST_F(MainWindowTest, LosingTheFocusLetsGoOfHeldControllerControlsToo)
{
    const UINT losses[][2] = {{WM_KILLFOCUS, 0}, {WM_ACTIVATE, WA_INACTIVE}};
    for (const auto& loss : losses) {
        Controllers[0][ASlot].state = ControlState::Held;
        Controllers[0][ASlot].pressTime = 5;
        // The stick is moved first, so that the zero change expected below comes after real input.
        UpdateAxis(Controllers[0].leftStickY, 0.8f);
        SendMessageW(MainWindow, loss[0], loss[1], 0);
        EXPECT_EQ(Controllers[0][ASlot].state, ControlState::Released) << loss[0];
        EXPECT_EQ(Controllers[0].leftStickY.change, 0.0f) << loss[0];
    }
    Controllers[0][ASlot].state = ControlState::Idle;
    Controllers[0][ASlot].pressTime = -1;
}

RECT CurrentClip()
{
    // While nothing confines the pointer, the system reports the full screen area here rather than
    // an empty rectangle.
    RECT clip{};
    GetClipCursor(&clip);
    return clip;
}

bool SameRect(const RECT& a, const RECT& b)
{
    // RECT has no equality operator, so the four edges are compared one by one.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(MainWindowTest, ThePointersHoldIsLetGoWhenTheWindowIsLeftAndTakenUpWhenItComesBack)
{
    const RECT free = CurrentClip();  // nothing held: the whole screen
    const RECT clip{60, 70, 300, 260};
    CapturePointer(clip);
    ASSERT_TRUE(SameRect(CurrentClip(), clip));
    struct Step {
        const char* what;
        UINT message;
        WPARAM wParam;
        bool held;
    };
    // The steps form one sequence and each starts from the state the previous one left, so their
    // order matters. The high word of WM_ACTIVATE's wParam is non-zero for a minimised window,
    // which is why the fourth step leaves the pointer free although it is an activation. The last
    // step shows that an unrelated message does not disturb the hold.
    const Step steps[] = {
        {"deactivated", WM_ACTIVATE, WA_INACTIVE, false},
        {"activated", WM_ACTIVATE, WA_ACTIVE, true},
        {"minimised", WM_SIZE, SIZE_MINIMIZED, false},
        {"activated while minimised", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), false},
        {"clicked", WM_ACTIVATE, WA_CLICKACTIVE, true},
        {"a key", WM_KEYDOWN, 'W', true},
    };
    for (const Step& step : steps) {
        SendMessageW(MainWindow, step.message, step.wParam, 0);
        // Checks the program's own record of the hold and, on the next line, the clip the system
        // really applies; the two must agree after each step.
        EXPECT_EQ(PointerHeld(), step.held) << step.what;
        EXPECT_TRUE(SameRect(CurrentClip(), step.held ? clip : free)) << step.what;
    }
    // A box gives the pointer back for good: a later activation does not hold it again.
    FreePointer();
    SendMessageW(MainWindow, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_FALSE(PointerHeld());
    EXPECT_TRUE(SameRect(CurrentClip(), free));
}

TEST(PointerHoldFor, LetsGoWhereAnotherProgramMayGetThePointerAndHoldsAgainWhereItComesBack)
{
    // Tests the decision alone, with no window or real pointer. Being restored depends on
    // windowActive: an active window takes the hold again, while one in the background keeps
    // things as they are, so it does not grab the pointer from another program.
    const struct {
        const char* what;
        UINT message;
        WPARAM wParam;
        bool windowActive;
        PointerHold hold;
    } cases[] = {
        {"deactivated", WM_ACTIVATE, WA_INACTIVE, false, PointerHold::Release},
        {"deactivated while minimised", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), false, PointerHold::Release},
        {"activated", WM_ACTIVATE, WA_ACTIVE, true, PointerHold::Restore},
        {"activated by a click", WM_ACTIVATE, WA_CLICKACTIVE, true, PointerHold::Restore},
        {"activated while minimised", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), true, PointerHold::Release},
        {"minimised", WM_SIZE, SIZE_MINIMIZED, true, PointerHold::Release},
        {"restored while active", WM_SIZE, SIZE_RESTORED, true, PointerHold::Restore},
        {"restored in the background", WM_SIZE, SIZE_RESTORED, false, PointerHold::Keep},
        {"maximised while active", WM_SIZE, SIZE_MAXIMIZED, true, PointerHold::Restore},
        {"focus lost (the activation says it)", WM_KILLFOCUS, 0, false, PointerHold::Keep},
        {"any other message", WM_KEYDOWN, 'W', true, PointerHold::Keep},
    };
    for (const auto& c : cases) EXPECT_EQ(PointerHoldFor(c.message, c.wParam, c.windowActive), c.hold) << c.what;
}

TEST(SwallowsSystemCommand, OnlyTheWindowMenuOfALoneAltOrF10)
{
    // Windows uses the low four bits of the command itself, so they must be masked off before
    // comparing: SC_KEYMENU | 0x3 is 0xF103 and has to count as 0xF100. The lParam carries the key
    // pressed with Alt, and 0 means there was none.
    const struct {
        const char* what;
        WPARAM command;
        LPARAM lParam;
        bool swallowed;
    } cases[] = {
        {"Alt or F10 released alone", SC_KEYMENU, 0, true},
        {"the same with the system's low bits", SC_KEYMENU | 0x3, 0, true},
        {"Alt+Space: the window menu on purpose", SC_KEYMENU, ' ', false},
        {"Alt with a mnemonic", SC_KEYMENU, 'f', false},
        {"Alt+F4", SC_CLOSE, 0, false},
        {"the window menu by a click", SC_MOUSEMENU, 0, false},
        {"minimise", SC_MINIMIZE, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SwallowsSystemCommand(c.command, c.lParam), c.swallowed) << c.what;
}

TEST_F(MainWindowTest, TheConsolesQuitRequestEndsTheRunAsEscapeDoes)
{
    // Ctrl+C in the console, as the system calls the handler (on a thread of its own).
    BOOL handled = FALSE;
    // PostQuitMessage reaches just the calling thread's queue, so a handler running on another
    // thread has to pass its request to the window's thread. Running it on a real second thread
    // tests that crossing.
    std::thread signal([&handled] { handled = HandleConsoleSignal(CTRL_C_EVENT); });
    // Joining first makes it certain that the handler has finished and that its result can be
    // read.
    signal.join();
    EXPECT_TRUE(handled);
    EXPECT_EQ(TakeQuitCode(), 0);
    EXPECT_TRUE(IsWindow(MainWindow));
}

TEST(AnswerConsoleSignal, EndsTheRunThroughTheLoopWhereThereIsOne)
{
    // Windows ends the process once the handler for a closed console returns, so that signal asks
    // for the run to end and then waits. Without a window there is no loop to ask, and the signal
    // is left to the system.
    const struct {
        const char* what;
        DWORD signal;
        bool windowExists;
        ConsoleSignalAnswer answer;
    } cases[] = {
        {"Ctrl+C", CTRL_C_EVENT, true, ConsoleSignalAnswer::EndRun},
        {"Ctrl+Break", CTRL_BREAK_EVENT, true, ConsoleSignalAnswer::EndRun},
        {"console closed", CTRL_CLOSE_EVENT, true, ConsoleSignalAnswer::EndRunThenWait},
        {"logoff (services only)", CTRL_LOGOFF_EVENT, true, ConsoleSignalAnswer::LeaveToSystem},
        {"shutdown (services only)", CTRL_SHUTDOWN_EVENT, true, ConsoleSignalAnswer::LeaveToSystem},
        {"Ctrl+C before the window exists", CTRL_C_EVENT, false, ConsoleSignalAnswer::LeaveToSystem},
        {"closed before the window exists", CTRL_CLOSE_EVENT, false, ConsoleSignalAnswer::LeaveToSystem},
    };
    for (const auto& c : cases) EXPECT_EQ(AnswerConsoleSignal(c.signal, c.windowExists), c.answer) << c.what;
}

TEST(BorderlessWindowTest, BorderlessStyleIsAPopupWhoseClientAreaIsTheWholeWindow)
{
    // CreateMainWindow stores its result in the global MainWindow, so the other suite's window is
    // saved here. It is put back before the first assertion, so that a failure cannot leave the
    // wrong handle behind.
    const HWND saved = MainWindow;
    Settings = SettingsRecord{};
    Settings.Borderless = true;
    Settings.WindowX = 10;
    Settings.WindowY = 20;
    Settings.WindowWidth = 200;
    Settings.WindowHeight = 100;
    CreateMainWindow(GetModuleHandleW(nullptr));
    const HWND borderless = MainWindow;
    MainWindow = saved;
    ASSERT_NE(borderless, nullptr);
    EXPECT_TRUE(GetWindowLongPtrW(borderless, GWL_STYLE) & WS_POPUP);
    RECT client = {};
    GetClientRect(borderless, &client);
    // A client rectangle starts at 0,0, so right and bottom are its size. Equality with the
    // configured 200 by 100 means that no title bar or border takes up space.
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);

    DestroyWindow(borderless);  // WM_DESTROY posts the quit message with code 0
    EXPECT_EQ(TakeQuitCode(), 0);
    Settings = SettingsRecord{};
}

TEST(ConsolePlacementTest, WindowMovesOnlyToAPointOnAMonitor)
{
    // STATIC is a window class built into Windows, so nothing has to be registered. A popup
    // without a border also keeps exactly the 50 by 50 size asked for.
    const HWND window = CreateWindowExW(0, L"STATIC", L"placement", WS_POPUP, 100, 100, 50, 50, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    // Width plus left edge gives the right edge of the area spanning all monitors. With a second
    // screen on the left, an edge of -1920 and a width of 3840 give 1920, so a target 30 pixels
    // further right lies on no monitor.
    const int screenWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN) + GetSystemMetrics(SM_XVIRTUALSCREEN);
    struct Case {
        POINT target;
        POINT expected;
    } cases[] = {
        {{screenWidth + 30, 500}, {100, 100}},  // off every screen: stays
        {{200, 300}, {200, 300}},               // on the screen: moved, size kept
    };
    // The same window is used for both cases in turn: the first must leave it at its created
    // position of 100,100, and the second then moves it.
    for (const Case& c : cases) {
        MoveWindowIfPointOnMonitor(window, c.target);
        RECT rect = {};
        GetWindowRect(window, &rect);
        EXPECT_EQ(rect.left, c.expected.x);
        EXPECT_EQ(rect.top, c.expected.y);
        EXPECT_EQ(rect.right - rect.left, 50);
    }
    DestroyWindow(window);
}

}  // namespace
