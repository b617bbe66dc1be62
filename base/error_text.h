// The texts of fatal start-up errors: the message table keyed by ErrorCode, the rule that turns a
// result code into the platform's description of it, and the bounded formatting of a box text.
// Portable: the system's own message lookup is handed in (error_report_win32.cpp passes the real
// one), so the rule is the same on every platform and testable without Windows.
#pragma once

#include "base/error_code.h"
#include "base/result_code.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Room for one box text, terminator included; longer texts are cut at 511 characters.
constexpr std::size_t MessageTextLength = 512;

// The table's text for a code: a sentence for the start-up stages, a format with "%s" (the
// platform's text) and "%X" (the code) for the detailed reports; nullptr for an unlisted code.
const wchar_t* ErrorMessageText(ErrorCode code);

// The system's raw text for a message id, or nothing when it has none.
using SystemTextLookup = std::optional<std::wstring> (*)(uint32_t messageId);

// The platform's description of a result code: the system's text with one trailing line break
// removed, or "IDispatch error #n" / "Unknown error 0x..." when the system has no text.
std::wstring DescribeResultCode(ResultCode result, SystemTextLookup lookup);

// Writes format into out (capacity units, terminator included), replacing "%s" with text, "%X"
// with number in upper-case hexadecimal and "%%" with "%". Never writes past capacity; the
// result is always terminated and is cut when it does not fit.
void FormatBounded(wchar_t* out, std::size_t capacity, const wchar_t* format, const wchar_t* text,
                   uint32_t number);

// The text of the fatal box for code and result: the buffer is zero-filled, then holds the
// code's sentence or its format filled in, or stays empty for an unlisted code.
void ComposeErrorMessage(wchar_t (&buffer)[MessageTextLength], ErrorCode code, ResultCode result,
                         SystemTextLookup lookup);
