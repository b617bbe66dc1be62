// Finds the Vantorel.exe of the build the test binary belongs to.
#pragma once

#include <windows.h>

#include <string>

// <build>/bin/Vantorel.exe next to <build>/tests (a multi-configuration build puts the test one
// folder deeper); empty when there is none.
inline std::wstring FindBuiltProgram()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    for (int up = 0; up < 4; ++up) {
        folder = folder.substr(0, folder.find_last_of(L"\\/"));
        const std::wstring candidate = folder + L"\\bin\\Vantorel.exe";
        if (GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) return candidate;
    }
    return {};
}
