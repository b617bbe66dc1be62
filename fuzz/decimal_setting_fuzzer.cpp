// libFuzzer target: the decimal reading of the sensitivity texts (ParseDecimalSetting).
// Portable; built by the native preset (fuzz/CMakeLists.txt), which replays the committed seeds as
// a test, and fuzzed by scripts/fuzz.sh; never part of the product.
//
// Input: the text, one wide character per byte; the byte 0xFF takes the next two bytes as one
// little-endian UTF-16 unit, so plain-text seeds stay readable while every unit is reachable.
// Checks, besides the sanitizers: the result is the 32-bit float of the longest leading decimal
// number (leading white space skipped, "." as the point, 0 when there is none), and a leading
// minus sign only flips the sign.
#include "base/settings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>

namespace {

constexpr uint8_t WideUnitEscape = 0xFF;

std::wstring DecodeText(const uint8_t* data, size_t size)
{
    std::wstring text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == WideUnitEscape && i + 2 < size) {
            text.push_back(static_cast<wchar_t>(data[i + 1] | (data[i + 2] << 8)));
            i += 2;
        } else {
            text.push_back(static_cast<wchar_t>(data[i]));
        }
    }
    return text;  // an embedded NUL ends the text for the parser, as it would in the profile buffer
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The standard conversion also reads hexadecimal ("0x1p3"), "inf" and "nan" forms; the decimal
// oracle below does not describe those, so such texts are only checked by the sanitizers.
bool StartsWithNonDecimalForm(const wchar_t* p)
{
    if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) return true;
    return std::wcschr(L"iInN", p[0]) != nullptr && p[0] != 0;
}

// The longest leading decimal number of text, as narrow characters, or "" when there is none.
// Independent of the code under test: written from the documented grammar.
std::string DecimalPrefix(const wchar_t* p)
{
    while (*p != 0 && std::iswspace(static_cast<wint_t>(*p))) ++p;
    std::string out;
    if (*p == L'+' || *p == L'-') out.push_back(static_cast<char>(*p++));
    size_t digits = 0;
    while (IsDigit(*p)) {
        out.push_back(static_cast<char>(*p++));
        ++digits;
    }
    if (*p == L'.') {
        out.push_back('.');
        ++p;
        while (IsDigit(*p)) {
            out.push_back(static_cast<char>(*p++));
            ++digits;
        }
    }
    if (digits == 0) return "";
    if (*p == L'e' || *p == L'E') {
        const wchar_t* q = p + 1;
        std::string exponent = "e";
        if (*q == L'+' || *q == L'-') exponent.push_back(static_cast<char>(*q++));
        if (IsDigit(*q)) {
            while (IsDigit(*q)) exponent.push_back(static_cast<char>(*q++));
            out += exponent;
        }
    }
    return out;
}

bool SameFloat(float a, float b)
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

[[noreturn]] void Fail(const char* what, const std::wstring& text, float got, float expected)
{
    std::fprintf(stderr, "decimal_setting: %s for \"%ls\": got %a, expected %a\n", what, text.c_str(),
                 static_cast<double>(got), static_cast<double>(expected));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring text = DecodeText(data, size);
    const float result = ParseDecimalSetting(text.c_str());

    const wchar_t* start = text.c_str();
    while (*start != 0 && std::iswspace(static_cast<wint_t>(*start))) ++start;
    const wchar_t* unsigned_start = start + ((*start == L'+' || *start == L'-') ? 1 : 0);
    if (StartsWithNonDecimalForm(unsigned_start)) return 0;

    // The value of a 32-bit float holding the number: round to nearest, overflow to infinity.
    const std::string prefix = DecimalPrefix(text.c_str());
    const float expected = prefix.empty() ? 0.0f : static_cast<float>(std::strtod(prefix.c_str(), nullptr));
    if (!SameFloat(result, expected)) Fail("not the leading decimal number", text, result, expected);

    if (*start == L'-' && IsDigit(start[1])) {
        const float magnitude = ParseDecimalSetting(start + 1);
        if (!SameFloat(result, -magnitude)) Fail("minus sign does more than flip the sign", text, result, -magnitude);
    }
    return 0;
}
