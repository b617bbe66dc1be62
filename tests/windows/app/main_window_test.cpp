// The main window's class and styles, its window procedure, and the console placement rule.
#include "app/main_window_win32.h"
#include "base/debug_console_win32.h"
#include "base/settings.h"
#include "input/control_states.h"
#include "input/controls.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes the next quit message from this thread's queue; -1 when there is none.
int TakeQuitCode()
{
    MSG message = {};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
        DispatchMessageW(&message);
    }
    return -1;
}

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
    EXPECT_EQ(outer.right - outer.left, 320);
    EXPECT_EQ(outer.bottom - outer.top, 240);
}

TEST_F(MainWindowTest, EscapePostsQuitZeroOtherKeysDoNot)
{
    SendMessageW(MainWindow, WM_KEYDOWN, 'W', 0);
    EXPECT_EQ(TakeQuitCode(), -1);
    SendMessageW(MainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(TakeQuitCode(), 0);
    EXPECT_TRUE(IsWindow(MainWindow));  // Escape only asks the loop to end
}

TEST_F(MainWindowTest, LosingTheFocusLetsGoOfHeldKeys)
{
    const UINT losses[][2] = {{WM_KILLFOCUS, 0}, {WM_ACTIVATE, WA_INACTIVE}};
    for (const auto& loss : losses) {
        MouseKeyboardControls[ForwardSlot].state = ControlState::Held;
        MouseKeyboardControls[ForwardSlot].pressTime = 5;
        SendMessageW(MainWindow, loss[0], loss[1], 0);
        EXPECT_EQ(MouseKeyboardControls[ForwardSlot].state, ControlState::Released) << loss[0];
        EXPECT_EQ(MouseKeyboardControls[ForwardSlot].pressTime, -1);
    }
    MouseKeyboardControls[ForwardSlot].state = ControlState::Held;
    SendMessageW(MainWindow, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(MouseKeyboardControls[ForwardSlot].state, ControlState::Held);
    MouseKeyboardControls[ForwardSlot].state = ControlState::Idle;
}

TEST(BorderlessWindowTest, BorderlessStyleIsAPopupWhoseClientAreaIsTheWholeWindow)
{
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
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);

    DestroyWindow(borderless);  // WM_DESTROY posts the quit message with code 0
    EXPECT_EQ(TakeQuitCode(), 0);
    Settings = SettingsRecord{};
}

TEST(ConsolePlacementTest, WindowMovesOnlyToAPointOnAMonitor)
{
    const HWND window = CreateWindowExW(0, L"STATIC", L"placement", WS_POPUP, 100, 100, 50, 50, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    const int screenWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN) + GetSystemMetrics(SM_XVIRTUALSCREEN);
    struct Case {
        POINT target;
        POINT expected;
    } cases[] = {
        {{screenWidth + 30, 500}, {100, 100}},  // off every screen: stays
        {{200, 300}, {200, 300}},               // on the screen: moved, size kept
    };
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
