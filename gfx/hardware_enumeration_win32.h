// The first graphics stage of start-up: the first adapter and output through DXGI, the refresh
// rate of the desktop's display mode, the adapter's memory and name, the physical memory.
// Windows-only; the findings land in DisplayInfo (display_info.h).
#pragma once

#include "base/result_code.h"
#include "gfx/display_info.h"

#include <dxgi.h>
#include <wrl/client.h>

// 0, or the failing call's result code after its failure has been reported.
ResultCode EnumerateHardware();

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
