// The start-up step that reads the configuration. Windows-only; the record it fills and the
// portable reading rules are in settings.h. A step of its own because it writes progress lines on
// the console, which itself reads the settings.
#pragma once

// Reads .\config.ini from the working directory into Settings through the platform's profile
// reader; every missing file, section or key keeps its default. Ends by preparing the CPU history.
void LoadSettings();
