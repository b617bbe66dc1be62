// The application manifest as the built Vantorel.exe carries it: resource 1 of type RT_MANIFEST,
// read back through the system's resource functions, with the DPI awareness, the supported
// Windows versions and the Common Controls dependency the program relies on.
#include "built_program.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ReadManifest(const std::wstring& program)
{
    const HMODULE module =
        LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return {};
    std::string text;
    if (const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        const HGLOBAL loaded = LoadResource(module, resource);
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        if (bytes) text.assign(static_cast<const char*>(bytes), SizeofResource(module, resource));
    }
    FreeLibrary(module);
    return text;
}

TEST(ApplicationManifestTest, ProgramCarriesDpiAwarenessSupportedSystemsAndCommonControls)
{
    const std::wstring program = FindBuiltProgram();
    ASSERT_FALSE(program.empty()) << "no bin\\Vantorel.exe above the test binary";
    const std::string manifest = ReadManifest(program);
    ASSERT_FALSE(manifest.empty()) << "Vantorel.exe has no RT_MANIFEST resource 1";

    const char* expected[] = {
        // Per-monitor v2, with per-monitor as the fallback of systems that lack it.
        // (One entry split over two lines: the parentheses tell Clang the missing comma is meant.)
        ("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2,PerMonitor"
         "</dpiAwareness>"),
        "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        "publicKeyToken=\"6595b64144ccf1df\"",
        "<requestedExecutionLevel level=\"asInvoker\"",
    };
    for (const char* text : expected) EXPECT_NE(manifest.find(text), std::string::npos) << text;
}

// The system's own manifest reader accepts the resource and finds the DPI settings in it, as it
// does when it starts the program.
TEST(ApplicationManifestTest, SystemReadsTheDpiSettingsFromTheProgramsManifest)
{
    const std::wstring program = FindBuiltProgram();
    ASSERT_FALSE(program.empty()) << "no bin\\Vantorel.exe above the test binary";
    ACTCTXW request = {};
    request.cbSize = sizeof(request);
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = program.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1);
    const HANDLE context = CreateActCtxW(&request);
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << "error " << GetLastError();

    struct Setting {
        const wchar_t* schema;
        const wchar_t* name;
        const wchar_t* value;
    };
    const Setting settings[] = {
        {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true/pm"},
        {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness", L"PerMonitorV2,PerMonitor"},
    };
    for (const Setting& setting : settings) {
        wchar_t value[64] = {};
        SIZE_T written = 0;
        EXPECT_TRUE(QueryActCtxSettingsW(0, context, setting.schema, setting.name, value, 64, &written))
            << "error " << GetLastError();
        EXPECT_EQ(std::wstring(value), setting.value);
    }
    ReleaseActCtx(context);
}

}  // namespace
