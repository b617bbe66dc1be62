// The configuration values, read once at start-up from .\config.ini and read-only afterwards.
// Portable: the platform's profile reader fills the record (load_settings_win32.cpp); tests may
// set fields directly. The initial values are the defaults of every key.
#pragma once

#include <cstdint>

struct WindowRectangle {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 800;
    int32_t bottom = 600;
};

struct SettingsRecord {
    // [display]
    bool Fullscreen = false;
    int32_t WindowWidth = 800;
    int32_t WindowHeight = 600;
    int32_t WindowX = 0;
    int32_t WindowY = 0;
    bool Borderless = false;
    bool VSync = false;
    bool TripleBuffering = false;
    bool FrameTimeGraph = false;  // the overlay's frame-time graph
    bool LowLatency = true;       // read a frame's input only once the swap chain or the GPU says the previous frame is done
    int32_t MaxFrameRate = 0;     // frames a second at most; 0 (or less): no cap
    // [game]
    bool Debug = false;
    bool Cheats = true;
    uint8_t Difficulty = 1;
    bool CameraWobble = true;
    // [controls]
    float mSensibility = 0.5f;
    float xSensibility = 0.5f;
    bool InvertMouseXAxis = false;
    bool InvertMouseYAxis = false;
    bool InvertControllerXAxis = false;
    bool InvertControllerYAxis = false;
    int32_t kForward = 0x57;
    int32_t kBackward = 0x53;
    int32_t kLeft = 0x41;
    int32_t kRight = 0x44;
    int32_t kSprint = 0xA0;
    int32_t kJump = 0x20;
    int32_t kAction = 0x45;
    // Derived from the final window values.
    WindowRectangle WindowRect;
    float AspectRatio = 800.0f / 600.0f;
};

extern SettingsRecord Settings;

// Sets WindowRect and AspectRatio from the final window values. A height of 0 gives an infinite
// (or, for a width of 0, not-a-number) ratio without dividing, so no floating-point trap can fire.
void DeriveWindowValues(SettingsRecord& settings);

// The decimal reading of a sensitivity text: leading white space skipped, the longest leading
// decimal number with "." as the point, 0 when there is none. Values beyond the float range
// become infinite rather than an undefined narrowing.
float ParseDecimalSetting(const wchar_t* text);
