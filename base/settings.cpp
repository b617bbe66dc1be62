// The program-wide Settings record and the portable parts of reading it: the values derived from
// the window keys and the decimal reading of the sensitivity texts. No platform calls here; the
// profile-file reading itself is in load_settings_win32.cpp.
#include "base/settings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <limits>

SettingsRecord Settings;

namespace {

// Window edges are summed in 32-bit two's-complement arithmetic, as the platform's RECT holds
// them; doing it unsigned keeps absurd configured positions from being undefined behaviour.
int32_t AddWrapping(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

void DeriveWindowValues(SettingsRecord& settings)
{
    settings.WindowRect.left = settings.WindowX;
    settings.WindowRect.top = settings.WindowY;
    settings.WindowRect.right = AddWrapping(settings.WindowX, settings.WindowWidth);
    settings.WindowRect.bottom = AddWrapping(settings.WindowY, settings.WindowHeight);

    const float width = static_cast<float>(settings.WindowWidth);
    const float height = static_cast<float>(settings.WindowHeight);
    if (settings.WindowHeight != 0) {
        settings.AspectRatio = width / height;
    } else if (settings.WindowWidth == 0) {
        settings.AspectRatio = std::numeric_limits<float>::quiet_NaN();
    } else {
        const float infinity = std::numeric_limits<float>::infinity();
        settings.AspectRatio = settings.WindowWidth > 0 ? infinity : -infinity;
    }
}

float ParseDecimalSetting(const wchar_t* text)
{
    const double value = std::wcstod(text, nullptr);
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    // The nearest float: past FLT_MAX a value still rounds down to it until the halfway point to
    // the next power of two (half of FLT_MAX's last place, 2^103); from there on it is infinite.
    // Clamping first keeps the conversion inside the float range, where it is well defined.
    constexpr double OverflowPoint = static_cast<double>(FLT_MAX) + 0x1p103;
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    if (std::fabs(value) >= OverflowPoint) return value > 0 ? Infinity : -Infinity;
    constexpr double Largest = FLT_MAX;
    return static_cast<float>(std::clamp(value, -Largest, Largest));
}
