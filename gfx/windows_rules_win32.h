// The Windows rules layer: a forwarding swap chain that applies, on any Direct3D 11, the documented
// behaviour of Windows that Wine's own Direct3D and DXVK let pass, so that a program run under
// them meets what it would meet on Windows. It stands between the program and the real swap
// chain, and acts on the real immediate context where Windows does. Made only when a developer
// asks for it (VANTOREL_WINDOWS_RULES=1 in the environment, read when the device stage makes the
// swap chain); never in a normal run. docs/windows.md lists what it enforces and what it cannot,
// each rule with its Microsoft page. Windows-only.
//
// What it enforces:
// - A successful Present of a flip-model chain unbinds back buffer 0 from the pipeline (unless
//   DXGI_PRESENT_DO_NOT_SEQUENCE or DXGI_PRESENT_TEST is passed).
// - A flip-model chain never says DXGI_STATUS_OCCLUDED.
// - DXGI_PRESENT_ALLOW_TEARING is refused in exclusive full screen, with a sync interval other
//   than 0, and on a chain made without DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING.
// - After a flip-model chain went into or out of full screen, Present fails until ResizeBuffers.
// - ResizeBuffers is refused while a back buffer is still referred to (bound to the context, or a
//   reference the implementation counts), and when it adds or drops the frame-latency waitable
//   object or tearing.
// - The frame-latency waitable object is a semaphore of the layer's own that each successful
//   Present releases once, up to the maximum frame latency (1 until SetMaximumFrameLatency): a
//   wait with no Present behind it waits. A chain made with the flag gets it, whether or not the
//   real one has IDXGISwapChain2 (Wine's own has not).
#pragma once

#include <windows.h>

#include <d3d11.h>
#include <dxgi.h>

// The environment variable that asks for the layer, and the value that turns it on.
inline constexpr const wchar_t* WindowsRulesVariable = L"VANTOREL_WINDOWS_RULES";

// Whether the environment asks for the layer now.
bool WindowsRulesAsked();

// What the swap chain was made as: the layer enforces against this, not against what the real
// chain reports of itself (Wine's own GetDesc drops flags it was given).
struct SwapChainCreation {
    bool flipModel = false;
    UINT flags = 0;  // DXGI_SWAP_CHAIN_FLAG_*
};

// Wraps `chain` (made on `device`, which must be the chain's device) in the layer. The wrapped chain
// answers for IDXGISwapChain, IDXGISwapChain1 and IDXGISwapChain2 and holds the real one. S_OK, or
// E_NOINTERFACE when the real chain has no IDXGISwapChain1, and `wrapped` is then left alone.
HRESULT WrapInWindowsRules(IDXGISwapChain* chain, ID3D11Device* device, const SwapChainCreation& creation,
                           IDXGISwapChain** wrapped);

// Whether `chain` is the layer's.
bool InWindowsRules(IUnknown* chain);

// The rules, for the layer's report of a refusal: each is written once a run on standard error,
// "Windows rules layer: ..." (a developer's tool, read where the program was started).
enum class WindowsRule {
    TearingInFullscreen,
    TearingWithSyncInterval,
    TearingWithoutTheFlag,
    PresentBeforeResizeBuffers,
    ResizeWithBackBufferReferences,
    ResizeChangingFlags,
    Count,
};

// How often the layer refused each rule in this process (for tests).
unsigned WindowsRuleRefusals(WindowsRule rule);
