// The system's own text for a message id, through FormatMessageW, and the message box the
// program's "Error" boxes appear in. Windows-only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

// The system's message text for id in the neutral language, untrimmed, or nothing.
std::optional<std::wstring> LookUpSystemMessage(uint32_t messageId);

// MessageBoxW, through which FatalMessageBox shows its box. Tests replace it to see what the screen
// and the pointer are like when the box comes up, without a modal box to answer.
using MessageBoxFunction = int (*)(HWND owner, const wchar_t* text, const wchar_t* title, UINT type);
extern MessageBoxFunction ShowMessageBox;
