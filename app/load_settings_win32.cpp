// LoadSettings: reads .\config.ini through the platform's profile-file functions into Settings.
// Windows-only. The file name is relative to the working directory on purpose: the program reads
// the configuration of the folder it is started from, not the one beside the executable.
#include "app/load_settings_win32.h"

#include "base/cpu_usage_monitor.h"
#include "base/debug_console.h"
#include "base/settings.h"

#include <windows.h>

#include <shlwapi.h>

namespace {

constexpr const wchar_t* ConfigFile = L".\\config.ini";
constexpr const wchar_t* DisplaySection = L"display";
constexpr const wchar_t* GameSection = L"game";
constexpr const wchar_t* ControlsSection = L"controls";
// Text values are read into 32 UTF-16 units, so longer texts are cut to 31 characters.
constexpr DWORD TextBufferLength = 32;

int32_t ReadInteger(const wchar_t* section, const wchar_t* key, int32_t fallback)
{
    return static_cast<int32_t>(GetPrivateProfileIntW(section, key, fallback, ConfigFile));
}

bool ReadSwitch(const wchar_t* section, const wchar_t* key, int32_t fallback)
{
    return ReadInteger(section, key, fallback) != 0;
}

void ReadText(const wchar_t* key, const wchar_t* fallback, wchar_t (&buffer)[TextBufferLength])
{
    GetPrivateProfileStringW(ControlsSection, key, fallback, buffer, TextBufferLength, ConfigFile);
}

// A key binding: decimal, or hexadecimal after "0x"/"0X". A text that is no number at all keeps
// the binding's default instead of whatever the parser leaves behind.
void ReadKeyCode(const wchar_t* key, const wchar_t* fallback, int32_t& field)
{
    wchar_t buffer[TextBufferLength] = {};
    ReadText(key, fallback, buffer);
    int parsed = 0;
    if (!StrToIntExW(buffer, STIF_SUPPORT_HEX, &parsed)) StrToIntExW(fallback, STIF_SUPPORT_HEX, &parsed);
    field = parsed;
}

}  // namespace

void LoadSettings()
{
    ConsoleWrite(L"Loading config files... ");

    Settings.Fullscreen = ReadSwitch(DisplaySection, L"Fullscreen", 0);
    if (Settings.Fullscreen) {
        // The window covers the desktop; the window keys and Borderless are not read.
        RECT desktop = {};
        GetWindowRect(GetDesktopWindow(), &desktop);
        Settings.WindowWidth = desktop.right;
        Settings.WindowHeight = desktop.bottom;
        Settings.WindowX = 0;
        Settings.WindowY = 0;
        Settings.Borderless = false;
    } else {
        Settings.WindowWidth = ReadInteger(DisplaySection, L"WindowWidth", 800);
        Settings.WindowHeight = ReadInteger(DisplaySection, L"WindowHeight", 600);
        Settings.WindowX = ReadInteger(DisplaySection, L"WindowX", 0);
        Settings.WindowY = ReadInteger(DisplaySection, L"WindowY", 0);
        Settings.Borderless = ReadSwitch(DisplaySection, L"Borderless", 0);
    }
    DeriveWindowValues(Settings);

    Settings.VSync = ReadSwitch(DisplaySection, L"VSync", 0);
    Settings.TripleBuffering = ReadSwitch(DisplaySection, L"TripleBuffering", 0);
    Settings.FrameTimeGraph = ReadSwitch(DisplaySection, L"FrameTimeGraph", 0);
    Settings.LowLatency = ReadSwitch(DisplaySection, L"LowLatency", 1);
    Settings.MaxFrameRate = ReadInteger(DisplaySection, L"MaxFrameRate", 0);
    Settings.Debug = ReadSwitch(GameSection, L"Debug", 0);
    Settings.Cheats = ReadSwitch(GameSection, L"Cheats", 1);
    Settings.Difficulty = static_cast<uint8_t>(ReadInteger(GameSection, L"Difficulty", 1) & 0xFF);
    Settings.CameraWobble = ReadSwitch(GameSection, L"CameraWobble", 1);

    wchar_t text[TextBufferLength] = {};
    ReadText(L"mSensibility", L".5", text);
    Settings.mSensibility = ParseDecimalSetting(text);
    ReadText(L"xSensibility", L".5", text);
    Settings.xSensibility = ParseDecimalSetting(text);

    Settings.InvertMouseXAxis = ReadSwitch(ControlsSection, L"InvertMouseXAxis", 0);
    Settings.InvertMouseYAxis = ReadSwitch(ControlsSection, L"InvertMouseYAxis", 0);
    Settings.InvertControllerXAxis = ReadSwitch(ControlsSection, L"InvertControllerXAxis", 0);
    Settings.InvertControllerYAxis = ReadSwitch(ControlsSection, L"InvertControllerYAxis", 0);

    ReadKeyCode(L"kForward", L"0x57", Settings.kForward);
    ReadKeyCode(L"kBackward", L"0x53", Settings.kBackward);
    ReadKeyCode(L"kLeft", L"0x41", Settings.kLeft);
    ReadKeyCode(L"kRight", L"0x44", Settings.kRight);
    ReadKeyCode(L"kSprint", L"0xA0", Settings.kSprint);
    ReadKeyCode(L"kJump", L"0x20", Settings.kJump);
    ReadKeyCode(L"kAction", L"0x45", Settings.kAction);

    InitCpuHistory();

    ConsoleWrite(L"done\n");
}
