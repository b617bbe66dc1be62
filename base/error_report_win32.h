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
// and the pointer are like when the box comes up, without a modal box to answer. A test binary
// runs unattended, where a modal box would wait for a click that never comes: its main points this
// at a function that fails the running test with the box's text instead, and a test that waits for
// a real box and answers it sets ShowSystemMessageBox for as long as it does.
using MessageBoxFunction = int (*)(HWND owner, const wchar_t* text, const wchar_t* title, UINT type);
extern MessageBoxFunction ShowMessageBox;

// The system's modal MessageBoxW, what ShowMessageBox is in the program.
int ShowSystemMessageBox(HWND owner, const wchar_t* text, const wchar_t* title, UINT type);
