// Display hardware enumeration through DXGI and the memory status. Windows-only.
#include "gfx/hardware_enumeration_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "base/error_report_win32.h"
#include "base/error_text.h"
#include "base/settings.h"

#include <windows.h>

#include <wrl/client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

ComPtr<IDXGIAdapter> EnumeratedAdapter;

namespace {

// The swap chain is created in this format, so only its modes can match the desktop.
constexpr DXGI_FORMAT ModeFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
constexpr UINT ModeFlags = DXGI_ENUM_MODES_INTERLACED;
constexpr int BytesToMegabytesShift = 20;
constexpr size_t DescriptionBytes = sizeof(DisplayInfoRecord::adapterDescription);
static_assert(DescriptionBytes == 128);
// The memory-status record announces its own size, as the call requires.
constexpr DWORD MemoryStatusLength = 64;
static_assert(sizeof(MEMORYSTATUSEX) == MemoryStatusLength);

void WriteUnsigned(unsigned long long value, const wchar_t* suffix)
{
    wchar_t text[40];
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%llu%ls", value, suffix);
    ConsoleWrite(text);
}

HRESULT EnumerateFirstOutput(IDXGIAdapter* adapter, IDXGIOutput** output)
{
    return adapter->EnumOutputs(0, output);
}

HRESULT GetDisplayModeList(IDXGIOutput* output, UINT* count, DXGI_MODE_DESC* modes)
{
    return output->GetDisplayModeList(ModeFormat, ModeFlags, count, modes);
}

// The answers of EnumOutputs that mean "no output here" rather than a failure: no outputs at all,
// or none for this process (session 0).
bool NoOutputToBeHad(HRESULT result)
{
    return result == DXGI_ERROR_NOT_FOUND || result == DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
}

// The display modes of the adapter's first output, in list order; empty, with the result that said
// why in unavailable, when Windows documents that there is no output or no list to be had. 0, or
// the failing call's result after its failure has been reported.
ResultCode ReadDisplayModes(IDXGIAdapter* adapter, std::vector<DXGI_MODE_DESC>& modes, ResultCode& unavailable)
{
    const DisplayOutputCalls& calls = DisplayOutputs;
    modes.clear();
    unavailable = 0;

    ComPtr<IDXGIOutput> output;
    HRESULT result = calls.enumerateFirstOutput(adapter, &output);
    if (NoOutputToBeHad(result)) {
        unavailable = result;
        return 0;
    }
    if (StepFailed(ErrorCode::EnumerateOutputFailed, result)) return result;

    for (int attempt = 1; attempt <= DisplayModeListAttempts; ++attempt) {
        UINT modeCount = 0;
        result = calls.getDisplayModeList(output.Get(), &modeCount, nullptr);
        if (result == DXGI_ERROR_NOT_CURRENTLY_AVAILABLE) {
            unavailable = result;
            return 0;
        }
        if (StepFailed(ErrorCode::OutputModeCountFailed, result)) return result;

        modes.resize(modeCount);
        result = calls.getDisplayModeList(output.Get(), &modeCount, modes.data());
        // A Remote Desktop session may have begun since the count.
        if (result == DXGI_ERROR_NOT_CURRENTLY_AVAILABLE) {
            modes.clear();
            unavailable = result;
            return 0;
        }
        // The list grew since the count: ask both again.
        if (result == DXGI_ERROR_MORE_DATA) {
            modes.clear();
            continue;
        }
        if (StepFailed(ErrorCode::OutputModeListFailed, result)) return result;
        // The list may have shrunk between the two calls; never walk past what was filled.
        modes.resize(std::min<size_t>(modeCount, modes.size()));
        return 0;
    }
    // Still changing after every attempt: the refresh rate is done without, the output is there.
    modes.clear();
    return 0;
}

// Says once, in the program's "Error" box, that full screen cannot be had, and turns it off: the
// device stage then makes a windowed swap chain, and no later step tries to return to full screen.
void RunWindowedWithoutOutput(ResultCode unavailable)
{
    const std::wstring reason = DescribeResultCode(unavailable, LookUpSystemMessage);
    wchar_t text[MessageTextLength] = {};
    FormatBounded(text, MessageTextLength, FullscreenUnavailableFormat, reason.c_str(),
                  static_cast<uint32_t>(unavailable));
    FatalMessageBox(text);
    Settings.Fullscreen = false;
}

}  // namespace

DisplayOutputCalls DisplayOutputs = {EnumerateFirstOutput, GetDisplayModeList};

ResultCode StoreDesktopRefreshRate(IDXGIAdapter* adapter)
{
    std::vector<DXGI_MODE_DESC> modes;
    ResultCode unavailable = 0;
    const ResultCode result = ReadDisplayModes(adapter, modes, unavailable);
    if (Failed(result)) return result;
    if (Failed(unavailable) && Settings.Fullscreen) RunWindowedWithoutOutput(unavailable);

    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    StoreMatchingRefreshRate(modes.data(), static_cast<UINT>(modes.size()), desktop);
    return 0;
}

void StoreMatchingRefreshRate(const DXGI_MODE_DESC* modes, UINT modeCount, const RECT& desktop)
{
    for (UINT i = 0; i < modeCount; ++i) {
        const DXGI_MODE_DESC& mode = modes[i];
        if (static_cast<LONGLONG>(mode.Width) != desktop.right ||
            static_cast<LONGLONG>(mode.Height) != desktop.bottom)
            continue;
        DisplayInfo.refreshNumerator = mode.RefreshRate.Numerator;
        WriteUnsigned(DisplayInfo.refreshNumerator, L" ");
        DisplayInfo.refreshDenominator = mode.RefreshRate.Denominator;
        WriteUnsigned(DisplayInfo.refreshDenominator, L" ");
    }
}

int StoreAdapterDescription(const DXGI_ADAPTER_DESC& description)
{
    DisplayInfo.videoMemory =
        static_cast<uint32_t>(static_cast<unsigned long long>(description.DedicatedVideoMemory) >>
                              BytesToMegabytesShift);
    WriteUnsigned(DisplayInfo.videoMemory, L"mb ");

    // DXGI does not promise a terminator when the name fills all 128 characters.
    constexpr size_t NameLength = sizeof(description.Description) / sizeof(wchar_t);
    wchar_t name[NameLength + 1];
    std::wmemcpy(name, description.Description, NameLength);
    name[NameLength] = L'\0';

    char* target = DisplayInfo.adapterDescription;
    target[0] = '\0';
    // A name too long for the field would make the conversion call the runtime's invalid-parameter
    // handler, which ends the process: measure first and convert only what fits.
    size_t needed = 0;
    errno_t error = wcstombs_s(&needed, nullptr, 0, name, 0);
    if (error != 0) return error;
    if (needed > DescriptionBytes) return ERANGE;
    size_t converted = 0;
    error = wcstombs_s(&converted, target, DescriptionBytes, name, DescriptionBytes);
    if (error != 0) target[0] = '\0';
    return error;
}

ResultCode EnumerateHardware()
{
    ConsoleWrite(L"Enumerating hardware... ");
    EnumeratedAdapter.Reset();

    // A 1.1 factory, as the device stage's own would be: the swap chain is made through the
    // device's factory, which is this one, and only a 1.1 factory offers the newer interfaces.
    ComPtr<IDXGIFactory1> factory;
    HRESULT result = CreateDXGIFactory1(__uuidof(IDXGIFactory1), &factory);
    if (StepFailed(ErrorCode::CreateFactoryFailed, result)) return result;

    ComPtr<IDXGIAdapter> adapter;
    result = factory->EnumAdapters(0, &adapter);
    if (StepFailed(ErrorCode::EnumerateAdapterFailed, result)) return result;

    result = StoreDesktopRefreshRate(adapter.Get());
    if (Failed(result)) return result;

    DXGI_ADAPTER_DESC description{};
    result = adapter->GetDesc(&description);
    if (StepFailed(ErrorCode::AdapterDescriptionFailed, result)) return result;
    // A name that cannot be converted leaves the description empty; nothing depends on it, while
    // the memory total below is still needed, so the stage goes on.
    StoreAdapterDescription(description);

    factory.Reset();

    MEMORYSTATUSEX memory{};
    memory.dwLength = MemoryStatusLength;
    if (!GlobalMemoryStatusEx(&memory)) {
        result = ResultFromWin32(GetLastError());
        // A failure without an error number must still read as one.
        if (result >= 0) result = E_FAIL;
        if (StepFailed(ErrorCode::MemoryInfoFailed, result)) return result;
    }
    DisplayInfo.physicalMemory = memory.ullTotalPhys;

    EnumeratedAdapter = adapter;
    ConsoleWrite(L"done\n");
    return 0;
}
