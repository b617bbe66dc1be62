// The first graphics stage of start-up: the first adapter and output through DXGI, the refresh
// rate of the desktop's display mode, the adapter's memory and name, the physical memory.
// Windows-only; the findings land in DisplayInfo (display_info.h).
#pragma once

#include "base/result_code.h"
#include "gfx/display_info.h"

#include <dxgi.h>
#include <wrl/client.h>

// 0, or the failing call's result code after its failure has been reported. The display mode list
// only gives the refresh rate that VSync uses in full screen, so the stage carries on without a
// rate (0/0) where Windows documents that there is no output or no list to be had:
// - EnumOutputs says DXGI_ERROR_NOT_FOUND: the adapter has no outputs, as the high-performance GPU
//   of a laptop with two GPUs (enumerated first when Windows prefers it) or the WARP adapter; or
//   DXGI_ERROR_NOT_CURRENTLY_AVAILABLE, as it does in a session-0 process;
// - GetDisplayModeList says DXGI_ERROR_NOT_CURRENTLY_AVAILABLE: a Remote Desktop session;
// - GetDisplayModeList says DXGI_ERROR_MORE_DATA: the list grew between the count and the fill; the
//   count and the list are asked again, up to DisplayModeListAttempts times in all, and a list that
//   keeps changing is done without.
// Without an output or its modes there is no full screen to be had either: with Fullscreen on, an
// "Error" box says so once and the program runs in a window (Settings.Fullscreen is turned off for
// the rest of the run). Any other failure of these calls ends start-up with its own message.
ResultCode EnumerateHardware();

// How many times the count and the fill of the display mode list are asked when the list keeps
// changing in between.
constexpr int DisplayModeListAttempts = 4;

// The text of the box that says full screen cannot be had; "%s" takes the system's text of the
// result that said so and "%X" the result.
inline constexpr wchar_t FullscreenUnavailableFormat[] =
    L"Full screen is not available: the graphics adapter has no display output that can be used "
    L"(a Remote Desktop session, or a graphics adapter without a screen).\nThe program will run in a "
    L"window.\nError code: %s (0x%X)";

// The two output calls of the stage, on the stage's adapter and its first output. Tests replace
// them to script what only some machines answer (no output, a Remote Desktop session, a list that
// changes between two calls, a failure).
struct DisplayOutputCalls {
    using EnumerateOutputCall = HRESULT (*)(IDXGIAdapter* adapter, IDXGIOutput** output);
    using ModeListCall = HRESULT (*)(IDXGIOutput* output, UINT* count, DXGI_MODE_DESC* modes);

    // IDXGIAdapter::EnumOutputs(0): the output the desktop's primary is displayed on.
    EnumerateOutputCall enumerateFirstOutput;
    // IDXGIOutput::GetDisplayModeList in the swap chain's format with interlaced modes; a null
    // list asks for the count.
    ModeListCall getDisplayModeList;
};
extern DisplayOutputCalls DisplayOutputs;

// The stage's step between the adapter and its description: the adapter's first output and its
// display modes through DisplayOutputs, the desktop's refresh rate from them, and full screen
// turned off where no output can be had, as EnumerateHardware describes. 0, or the failing call's
// result after its failure has been reported.
ResultCode StoreDesktopRefreshRate(IDXGIAdapter* adapter);

// The adapter the hardware stage looked at, kept for the device stage: a device made on it shares
// the DXGI factory that is already up, where a device made on no adapter brings up a factory of
// its own (under Wine, the driver's whole adapter again). Empty before the stage, after a failed
// stage and once the device stage has taken it.
extern Microsoft::WRL::ComPtr<IDXGIAdapter> EnumeratedAdapter;

// Keeps the refresh rate of every mode whose size equals the desktop's (right, bottom) edges,
// writing each to the console; the last match in list order stays.
void StoreMatchingRefreshRate(const DXGI_MODE_DESC* modes, UINT modeCount, const RECT& desktop);

// Stores the dedicated video memory in MB (written to the console) and the narrow description.
// Returns the conversion's error number (0 on success); on failure the description is left empty.
int StoreAdapterDescription(const DXGI_ADAPTER_DESC& description);
