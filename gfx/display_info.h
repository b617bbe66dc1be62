// What the display enumeration found out about the machine: the refresh rate of the desktop's
// display mode, the adapter's video memory and name, and the physical memory. Portable data,
// filled once at start-up by EnumerateHardware (hardware_enumeration_win32.h).
#pragma once

#include <cstdint>

struct DisplayInfoRecord {
    // Refresh rate of the last display mode that matched the desktop size; 0/0 when none did.
    uint32_t refreshNumerator = 0;
    uint32_t refreshDenominator = 0;
    // Dedicated video memory in MB, truncated.
    uint32_t videoMemory = 0;
    // The adapter's description as narrow text; empty when it could not be converted.
    char adapterDescription[128] = {};
    // Total physical memory in bytes.
    uint64_t physicalMemory = 0;
};

extern DisplayInfoRecord DisplayInfo;
