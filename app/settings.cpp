// The program-wide Settings record and the portable parts of reading it: the values derived from
// the window keys and the decimal reading of the sensitivity texts. No platform calls here; the
// profile-file reading itself is in settings_win32.cpp.
#include "app/settings.h"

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
    if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
