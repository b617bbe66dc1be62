// Fatal start-up reports: LastResult, CheckResult and StepFailed, the one "Error" message box of the
// program and the system's message texts. Windows-only; the message table and the text rules are
// portable (error_text.cpp).
#include "base/error_report.h"

#include "base/debug_console.h"
#include "base/error_report_win32.h"
#include "base/error_text.h"
#include "base/main_window_handle_win32.h"
#include "base/pointer_capture_win32.h"

#include <windows.h>

ResultCode LastResult = 0;

namespace {

void LeaveScreenAsItIs() {}

}  // namespace

int ShowSystemMessageBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT type)
{
    return MessageBoxW(owner, text, title, type);
}

BoxPreparationFunction PrepareScreenForBox = LeaveScreenAsItIs;
MessageBoxFunction ShowMessageBox = ShowSystemMessageBox;

std::optional<std::wstring> LookUpSystemMessage(uint32_t messageId)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        messageId, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) {
        if (text != nullptr) LocalFree(text);
        return std::nullopt;
    }
    std::wstring result(text, length);
    LocalFree(text);
    return result;
}

void FatalMessageBox(const wchar_t* text)
{
    PrepareScreenForBox();
    // The frame loop hides the cursor and holds it inside the window's rectangle, and the mouse's
    // raw input takes its legacy messages away: a box that comes up meanwhile (a lost device, a
    // failed start-up stage) could otherwise be answered only with the keyboard.
    FreePointer();
    // Closing the window ends the run, and the reports at its end come after that: a box must not
    // name a destroyed window as its owner.
    ShowMessageBox(IsWindow(MainWindow) ? MainWindow : nullptr, text, L"Error", MB_OK);
}

bool CheckResult(ResultCode& resultSlot, ErrorCode code, ResultCode result)
{
    resultSlot = result;
    if (!Failed(result)) return true;
    ConsoleWriteError(result);
    wchar_t message[MessageTextLength];
    ComposeErrorMessage(message, code, result, LookUpSystemMessage);
    FatalMessageBox(message);
    return false;
}

bool StepFailed(ErrorCode code, ResultCode result)
{
    return !CheckResult(LastResult, code, result);
}
