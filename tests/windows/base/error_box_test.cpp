// The program's one "Error" box, seen through its replaceable MessageBoxW: whatever the frame loop
// did to the pointer (hidden, held inside the window), the box comes up after full screen was
// left, with the pointer free and shown, and owned by a window that exists; and a lost device,
// scripted through the swap chain's replaceable Present, reports itself in that box.
#include "base/error_report.h"
#include "base/error_report_win32.h"
#include "base/main_window_handle_win32.h"
#include "gfx/swap_chain_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What the screen and the pointer were like when a box came up.
struct SeenBox {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring title;
    UINT type = 0;
    RECT clip{};
    int cursorCount = 0;
};

// In the order they happened: "leave full screen" (PrepareScreenForBox) and "box".
std::vector<std::string> BoxEvents;
std::vector<SeenBox> SeenBoxes;

// ShowCursor's counter, read without changing it (shown from 0 up).
int CursorCount()
{
    const int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
}

RECT ClipRectangle()
{
    RECT clip{};
    GetClipCursor(&clip);
    return clip;
}

// The clip of a free pointer: the whole (virtual) screen.
RECT WholeScreen()
{
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

void NoteLeavingFullScreen()
{
    BoxEvents.emplace_back("leave full screen");
}

int NoteBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT type)
{
    BoxEvents.emplace_back("box");
    SeenBoxes.push_back(SeenBox{owner, text, title, type, ClipRectangle(), CursorCount()});
    return IDOK;
}

HRESULT PresentLostDevice(UINT, UINT)
{
    return DXGI_ERROR_DEVICE_REMOVED;
}

HWND CreateBoxOwnerWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VantorelErrorBoxTest";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, L"VantorelErrorBoxTest", L"error box test", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200,
                           nullptr, nullptr, windowClass.hInstance, nullptr);
}

// Where the loop holds the pointer in these tests: a rectangle well inside the screen.
constexpr RECT HeldPointer{10, 10, 110, 110};

class ErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedBox = ShowMessageBox;
        savedPreparation = PrepareScreenForBox;
        savedPresent = PresentSwapChain;
        savedCursorCount = CursorCount();
        ShowMessageBox = NoteBox;
        PrepareScreenForBox = NoteLeavingFullScreen;
        BoxEvents.clear();
        SeenBoxes.clear();
    }
    void TearDown() override
    {
        ShowMessageBox = savedBox;
        PrepareScreenForBox = savedPreparation;
        PresentSwapChain = savedPresent;
        ClipCursor(nullptr);
        while (CursorCount() < savedCursorCount) ShowCursor(TRUE);
        while (CursorCount() > savedCursorCount) ShowCursor(FALSE);
        if (MainWindow != nullptr && IsWindow(MainWindow)) DestroyWindow(MainWindow);
        MainWindow = nullptr;
    }

    // What the frame loop does to the pointer for the run: hidden (hides times) and held.
    static void HoldPointer(int hides)
    {
        for (int i = 0; i < hides; ++i) ShowCursor(FALSE);
        ClipCursor(&HeldPointer);
    }

    MessageBoxFunction savedBox = nullptr;
    BoxPreparationFunction savedPreparation = nullptr;
    PresentFunction savedPresent = nullptr;
    int savedCursorCount = 0;
};

enum class Owner { Alive,
                   Destroyed,
                   None };

struct BoxCase {
    const char* name;
    Owner owner;
    int hides;  // how often the pointer was hidden; 0: it is shown
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class ErrorBoxCaseTest : public ErrorBoxTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(ErrorBoxCaseTest, ComesUpOutOfFullScreenWithThePointerFreeAndAnOwnerThatExists)
{
    const BoxCase& c = GetParam();
    if (c.owner != Owner::None) {
        MainWindow = CreateBoxOwnerWindow();
        ASSERT_NE(MainWindow, nullptr);
    }
    const HWND window = MainWindow;
    if (c.owner == Owner::Destroyed) {
        ASSERT_TRUE(DestroyWindow(window));  // the handle stays behind
    }
    const int countBefore = CursorCount();
    HoldPointer(c.hides);
    // The platform took the hold: what the box must undo is there.
    ASSERT_TRUE(SameRect(ClipRectangle(), HeldPointer)) << Describe(ClipRectangle());
    ASSERT_EQ(CursorCount(), countBefore - c.hides);

    FatalMessageBox(L"the text");

    EXPECT_EQ(BoxEvents, (std::vector<std::string>{"leave full screen", "box"}));
    ASSERT_EQ(SeenBoxes.size(), 1u);
    const SeenBox& box = SeenBoxes[0];
    EXPECT_EQ(box.owner, c.owner == Owner::Alive ? window : nullptr);
    EXPECT_EQ(box.text, L"the text");
    EXPECT_EQ(box.title, L"Error");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    EXPECT_TRUE(SameRect(box.clip, WholeScreen())) << Describe(box.clip) << " against " << Describe(WholeScreen());
    // Shown: a hidden pointer's count raised to 0, a shown one's left as it was, so that no later
    // hiding is undone for good.
    EXPECT_EQ(box.cursorCount, std::max(countBefore - c.hides, 0));
}

const BoxCase BoxCases[] = {
    {"HiddenOnceWithItsWindow", Owner::Alive, 1},
    {"HiddenThreeTimesWithItsWindow", Owner::Alive, 3},
    {"ShownWithItsWindow", Owner::Alive, 0},
    // Closing the window ends the run: the reports at its end have a stale handle.
    {"HiddenOnceAfterTheWindowWasDestroyed", Owner::Destroyed, 1},
    // A malformed command line is reported before the window exists.
    {"ShownBeforeTheWindowExists", Owner::None, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ErrorBoxCaseTest, ::testing::ValuesIn(BoxCases),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

TEST_F(ErrorBoxTest, ALostDeviceFreesThePointerBeforeItsBox)
{
    MainWindow = CreateBoxOwnerWindow();
    ASSERT_NE(MainWindow, nullptr);
    // The run's capture, as the loop leaves it: the cursor hidden once and held inside the window.
    HoldPointer(1);
    ASSERT_TRUE(SameRect(ClipRectangle(), HeldPointer)) << Describe(ClipRectangle());
    ASSERT_LT(CursorCount(), 0);

    // The frame's Present, as the loop makes it, finds the device gone.
    PresentSwapChain = PresentLostDevice;
    const PresentResult presented = PresentFrame(false);
    ASSERT_EQ(presented.outcome, PresentOutcome::DeviceLost);
    ReportLostDevice(presented.result);

    EXPECT_EQ(BoxEvents, (std::vector<std::string>{"leave full screen", "box"}));
    ASSERT_EQ(SeenBoxes.size(), 1u);
    const SeenBox& box = SeenBoxes[0];
    EXPECT_EQ(box.text.rfind(L"Graphics device lost! Program will now terminate.\nError code: ", 0), 0u) << box.text;
    EXPECT_EQ(box.title, L"Error");
    EXPECT_EQ(box.owner, MainWindow);
    EXPECT_TRUE(SameRect(box.clip, WholeScreen())) << Describe(box.clip) << " against " << Describe(WholeScreen());
    EXPECT_EQ(box.cursorCount, 0);
}

}  // namespace
