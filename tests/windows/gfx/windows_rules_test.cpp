// The Windows rules layer (gfx/windows_rules_win32.h), one row per rule: each row makes a real swap
// chain on this machine's Direct3D 11 (Wine's own, or DXVK in the DXVK entry), wraps it in the
// layer, does what the rule is about and compares what the layer answered with what Windows answers
// (docs/windows.md names each rule's page). Without the layer Wine and DXVK answer otherwise for
// every row but the last two's refusals, which is why the layer exists.
#include "gfx/windows_rules_win32.h"
#include "gfx_test_support.h"

#include <dxgi1_3.h>
#include <dxgi1_5.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Side in pixels of the square window used by rows that are not screen-sized. The two resize rows
// about held buffers ask for 64 x 64, so a resize that succeeds there really changes the size.
constexpr UINT RulesWindowSize = 128;
constexpr UINT WaitableFlag = DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;
constexpr UINT TearingFlag = DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING;
constexpr UINT ModeSwitchFlag = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;

// Each row joins several results into one string and compares it whole, so a mismatch prints the
// full sequence. S_OK reads "0x0" and DXGI_ERROR_INVALID_CALL "0x887a0001".
std::string RuleHex(HRESULT result)
{
    std::ostringstream text;
    text << "0x" << std::hex << static_cast<unsigned long>(result);
    return text.str();
}

// Initialised in order before main, and RuleHex uses no other global. RuleCases copies them into
// its table on its first call, which the test body makes, so they are filled by then.
const std::string RefusedText = RuleHex(DXGI_ERROR_INVALID_CALL);
const std::string OkText = RuleHex(S_OK);

// A window, a device, and a swap chain for it wrapped in the layer.
class RulesChain {
public:
    // Any failing step returns early and leaves chain null. A constructor cannot report that
    // itself, so a test has to check Made() before it touches chain, device or context.
    RulesChain(bool flip, UINT flags, bool screenSized = false)
    {
        // The rows that enter full screen use the primary monitor's size, so the popup at 0, 0
        // already covers the screen before the switch.
        const int width = screenSized ? GetSystemMetrics(SM_CXSCREEN) : int(RulesWindowSize);
        const int height = screenSized ? GetSystemMetrics(SM_CYSCREEN) : int(RulesWindowSize);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VantorelRulesTest";
        // The class stays registered for the life of the process. From the second RulesChain on
        // this call fails, and the window is created from the earlier registration.
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, windowClass.lpszClassName, L"rules test", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                 height, nullptr, nullptr, windowClass.hInstance, nullptr);
        const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
        if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1, D3D11_SDK_VERSION,
                                     &device, nullptr, &context)))
            return;
        // The chain has to come from the factory behind this device's own adapter, so the code
        // walks device, adapter, factory instead of creating a new factory.
        ComPtr<IDXGIDevice> dxgiDevice;
        ComPtr<IDXGIAdapter> adapter;
        ComPtr<IDXGIFactory2> factory;
        if (FAILED(device.As(&dxgiDevice)) || FAILED(dxgiDevice->GetAdapter(&adapter)) ||
            FAILED(adapter->GetParent(IID_PPV_ARGS(&factory))))
            return;
        DXGI_SWAP_CHAIN_DESC1 description{};
        description.Width = UINT(width);
        description.Height = UINT(height);
        description.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        description.SampleDesc.Count = 1;
        description.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        // Flip-model effects need at least two buffers, while the older DISCARD effect works with
        // one. The sample count above stays 1 because flip-model chains cannot be multisampled.
        description.BufferCount = flip ? 2 : 1;
        description.SwapEffect = flip ? DXGI_SWAP_EFFECT_FLIP_DISCARD : DXGI_SWAP_EFFECT_DISCARD;
        description.Flags = flags;
        ComPtr<IDXGISwapChain1> real;
        if (FAILED(factory->CreateSwapChainForHwnd(device.Get(), window, &description, nullptr, nullptr, &real)))
            return;
        // The layer gets flip and flags as the test asked for them. The result is not looked at
        // here: a failed wrap shows through Made(). The local real goes out of scope next, leaving
        // chain as the tests' only way to the swap chain.
        WrapInWindowsRules(real.Get(), device.Get(), {flip, flags}, &chain);
    }
    ~RulesChain()
    {
        // DXGI requires a chain to be windowed before its last release. This also covers rows that
        // returned early while still in full screen.
        if (chain) chain->SetFullscreenState(FALSE, nullptr);
        // The reverse of creation: DXVK's heap breaks when a chain and its device go before a view.
        if (context) context->ClearState();
        view.Reset();
        context.Reset();
        chain.Reset();
        device.Reset();
        // Destroyed last, after the chain that presents into it has been let go.
        if (window != nullptr) DestroyWindow(window);
    }
    // A copy would hold the same window handle, and both destructors would destroy it.
    RulesChain(const RulesChain&) = delete;
    RulesChain& operator=(const RulesChain&) = delete;

    // A chain that exists but is not recognised by the layer counts as not made. Otherwise a row
    // could test the plain Wine or DXVK chain by mistake.
    bool Made() const { return chain != nullptr && InWindowsRules(chain.Get()); }

    // A view of back buffer 0, bound at render-target slot 0 when bind is true.
    void MakeView(bool bind)
    {
        // This reference ends with the method. Afterwards the back buffer is held through the
        // view, and through the context if the view was bound, which is what DropView undoes.
        ComPtr<ID3D11Texture2D> buffer;
        if (FAILED(chain->GetBuffer(0, IID_PPV_ARGS(&buffer)))) return;
        device->CreateRenderTargetView(buffer.Get(), nullptr, &view);
        if (bind) context->OMSetRenderTargets(1, view.GetAddressOf(), nullptr);
    }
    // The empty slot is tested first, so a null view cannot match a null slot and pass as "back
    // buffer". The reference that OMGetRenderTargets adds is released on return.
    std::string Slot0()
    {
        ComPtr<ID3D11RenderTargetView> bound;
        context->OMGetRenderTargets(1, &bound, nullptr);
        return !bound ? "empty" : bound.Get() == view.Get() ? "back buffer"
                                                            : "other";
    }
    // Both holds must go before ResizeBuffers can succeed: the context keeps a bound view alive
    // even after view itself is reset.
    void DropView()
    {
        context->OMSetRenderTargets(0, nullptr, nullptr);
        view.Reset();
    }
    // Full screen entered and its buffers made for it.
    HRESULT EnterFullscreen()
    {
        const HRESULT result = chain->SetFullscreenState(TRUE, nullptr);
        if (FAILED(result)) return result;
        DXGI_SWAP_CHAIN_DESC own{};
        chain->GetDesc(&own);
        // Zeros and DXGI_FORMAT_UNKNOWN keep the buffer count and format and take the size from
        // the window. The flags have no such "keep" value, so the chain's own are read back and
        // passed again.
        return chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, own.Flags);
    }
    // Null means either no IDXGISwapChain2 or a chain with no waitable object. A handle that is
    // returned belongs to the caller, who must close it.
    HANDLE LatencyObject()
    {
        ComPtr<IDXGISwapChain2> chain2;
        return SUCCEEDED(chain.As(&chain2)) ? chain2->GetFrameLatencyWaitableObject() : nullptr;
    }

    HWND window = nullptr;
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    ComPtr<IDXGISwapChain> chain;
    ComPtr<ID3D11RenderTargetView> view;
};

// Which of a run of waits of 0 ms on the object found it signalled: "1" yes, "0" no.
std::string RuleWaits(HANDLE object, int count)
{
    // A successful wait also uses up one release, so the string counts what was available: with
    // one release, two waits give "10".
    std::string seen;
    for (int i = 0; i < count; ++i) seen += WaitForSingleObject(object, 0) == WAIT_OBJECT_0 ? "1" : "0";
    return seen;
}

// The flip, flags and screenSized fields go straight to the RulesChain constructor. The act
// function returns a text that must equal the windows field exactly, separators included.
struct RuleCase {
    const char* rule;
    bool flip;
    UINT flags;
    bool screenSized;
    std::function<std::string(RulesChain&)> act;
    std::string windows;  // what Windows answers
};

const std::vector<RuleCase>& RuleCases()
{
    static const std::vector<RuleCase> cases = {
        {"a successful flip-model Present unbinds back buffer 0", true, ModeSwitchFlag, false,
         [](RulesChain& c) {
             // The slot is read before Present as well, so "empty" afterwards can only mean that
             // the binding was there and was removed.
             c.MakeView(true);
             const std::string before = c.Slot0();
             const HRESULT result = c.chain->Present(0, 0);
             return before + ", " + RuleHex(result) + ", " + c.Slot0();
         },
         "back buffer, " + OkText + ", empty"},
        {"a flip-model chain never says DXGI_STATUS_OCCLUDED (minimised window)", true, ModeSwitchFlag, false,
         [](RulesChain& c) {
             ShowWindow(c.window, SW_MINIMIZE);
             const std::string shown = RuleHex(c.chain->Present(0, 0)) + ", test " + RuleHex(c.chain->Present(0, DXGI_PRESENT_TEST));
             ShowWindow(c.window, SW_RESTORE);
             return shown;
         },
         OkText + ", test " + OkText},
        {"DXGI_PRESENT_ALLOW_TEARING is refused in exclusive full screen", true, ModeSwitchFlag | TearingFlag, true,
         [](RulesChain& c) {
             // The same call is first made windowed, where it is accepted. That leaves full screen
             // as the reason for the later refusal.
             const std::string windowed = RuleHex(c.chain->Present(0, DXGI_PRESENT_ALLOW_TEARING));
             // EnterFullscreen also resizes the buffers. Without that, the rule two of the rows
             // below check, that Present fails until ResizeBuffers, would give the same error and
             // hide what this row is about.
             const HRESULT entered = c.EnterFullscreen();
             // The explanation takes the place of the answer, so a failed switch shows up in the
             // comparison as its own text.
             if (FAILED(entered)) return "full screen not entered: " + RuleHex(entered);
             const std::string fullscreen = RuleHex(c.chain->Present(0, DXGI_PRESENT_ALLOW_TEARING));
             return windowed + ", in full screen " + fullscreen;
         },
         OkText + ", in full screen " + RefusedText},
        {"DXGI_PRESENT_ALLOW_TEARING is refused with a sync interval other than 0", true, ModeSwitchFlag | TearingFlag, false,
         [](RulesChain& c) { return RuleHex(c.chain->Present(1, DXGI_PRESENT_ALLOW_TEARING)); }, RefusedText},
        {"DXGI_PRESENT_ALLOW_TEARING is refused on a chain made without the flag", true, ModeSwitchFlag, false,
         [](RulesChain& c) { return RuleHex(c.chain->Present(0, DXGI_PRESENT_ALLOW_TEARING)); }, RefusedText},
        {"after a flip-model chain enters full screen, Present fails until ResizeBuffers", true, ModeSwitchFlag, true,
         [](RulesChain& c) {
             // Called directly instead of through EnterFullscreen, which would already do the
             // ResizeBuffers whose absence is being tested.
             const HRESULT entered = c.chain->SetFullscreenState(TRUE, nullptr);
             if (FAILED(entered)) return "full screen not entered: " + RuleHex(entered);
             const std::string before = RuleHex(c.chain->Present(0, 0));
             const HRESULT resized = c.chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, ModeSwitchFlag);
             return before + ", resized " + RuleHex(resized) + ", " + RuleHex(c.chain->Present(0, 0));
         },
         RefusedText + ", resized " + OkText + ", " + OkText},
        {"ResizeBuffers is refused while a view of a back buffer is bound", true, ModeSwitchFlag, false,
         [](RulesChain& c) {
             c.MakeView(true);
             const std::string bound = RuleHex(c.chain->ResizeBuffers(0, 64, 64, DXGI_FORMAT_UNKNOWN, ModeSwitchFlag));
             c.DropView();
             return bound + ", let go " + RuleHex(c.chain->ResizeBuffers(0, 64, 64, DXGI_FORMAT_UNKNOWN, ModeSwitchFlag));
         },
         RefusedText + ", let go " + OkText},
        {"ResizeBuffers is refused while a back buffer is held", false, ModeSwitchFlag, false,
         [](RulesChain& c) {
             // The texture itself is held here, with no view and nothing bound. This is the one
             // row on a chain that is not flip-model.
             ComPtr<ID3D11Texture2D> held;
             c.chain->GetBuffer(0, IID_PPV_ARGS(&held));
             const std::string holding = RuleHex(c.chain->ResizeBuffers(0, 64, 64, DXGI_FORMAT_UNKNOWN, ModeSwitchFlag));
             held.Reset();
             return holding + ", let go " + RuleHex(c.chain->ResizeBuffers(0, 64, 64, DXGI_FORMAT_UNKNOWN, ModeSwitchFlag));
         },
         RefusedText + ", let go " + OkText},
        {"ResizeBuffers may not drop the waitable object or add tearing", true, ModeSwitchFlag | WaitableFlag, false,
         [](RulesChain& c) {
             // Each refused call changes one flag only: this one leaves out the waitable object,
             // the next keeps it and adds tearing. The third repeats the creation flags and shows
             // that the chain can still be resized after two refusals.
             const HRESULT dropped = c.chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, ModeSwitchFlag);
             const HRESULT added = c.chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, ModeSwitchFlag | WaitableFlag | TearingFlag);
             const HRESULT kept = c.chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, ModeSwitchFlag | WaitableFlag);
             return RuleHex(dropped) + ", " + RuleHex(added) + ", kept " + RuleHex(kept);
         },
         RefusedText + ", " + RefusedText + ", kept " + OkText},
        {"the frame-latency object is released once per Present, up to the maximum latency", true,
         ModeSwitchFlag | WaitableFlag, false,
         [](RulesChain& c) {
             HANDLE object = c.LatencyObject();
             if (object == nullptr) return std::string("no object");
             // Latency 1: one frame's room at the start; a wait with no Present behind it waits.
             std::string seen = RuleWaits(object, 2);
             // Two Presents with no wait between them still leave a single release, because the
             // maximum latency is 1. The waits that follow therefore read "10", not "11".
             c.chain->Present(0, 0);
             c.chain->Present(0, 0);
             seen += " " + RuleWaits(object, 2);
             ComPtr<IDXGISwapChain2> chain2;
             c.chain.As(&chain2);
             // With the maximum raised to 2, three Presents leave two releases and the third wait
             // finds nothing, giving "110".
             chain2->SetMaximumFrameLatency(2);
             for (int i = 0; i < 3; ++i) c.chain->Present(0, 0);
             seen += " " + RuleWaits(object, 3);
             CloseHandle(object);
             return seen;
         },
         "10 10 110"},
    };
    return cases;
}

TEST(WindowsRulesTest, EachRuleAnswersAsWindowsDoes)
{
    if (DxvkAsked()) {
        // Checks that the device really is DXVK's when DXVK was asked for, so the rows cannot pass
        // on another implementation. The probe's window and chain are gone before the first row
        // starts.
        RulesChain probe(true, ModeSwitchFlag);
        ASSERT_TRUE(probe.device && IsDxvkDevice(probe.device.Get()));
    }
    for (const RuleCase& c : RuleCases()) {
        SCOPED_TRACE(c.rule);
        // A new window, device and chain for each row, so full-screen state, bindings and latency
        // do not carry over. A chain that cannot be made ends the whole test, while a wrong answer
        // lets the later rows run.
        RulesChain chain(c.flip, c.flags, c.screenSized);
        ASSERT_TRUE(chain.Made());
        EXPECT_EQ(c.act(chain), c.windows);
    }
}

TEST(WindowsRulesTest, ReportsTheChainAsItWasMadeAndAnswersForNothingOfTheRealChainBeyondIt)
{
    RulesChain chain(true, ModeSwitchFlag | WaitableFlag);
    ASSERT_TRUE(chain.Made());
    DXGI_SWAP_CHAIN_DESC description{};
    ASSERT_EQ(S_OK, chain.chain->GetDesc(&description));
    EXPECT_EQ(description.Flags, UINT(ModeSwitchFlag | WaitableFlag));
    EXPECT_EQ(description.SwapEffect, DXGI_SWAP_EFFECT_FLIP_DISCARD);
    // The layer answers for interfaces up to IDXGISwapChain2. Handing out the real chain's
    // IDXGISwapChain3 would give callers a way to present and resize around the rules, so that
    // query has to fail.
    ComPtr<IDXGISwapChain2> chain2;
    EXPECT_EQ(S_OK, chain.chain.As(&chain2));
    ComPtr<IDXGISwapChain3> chain3;
    EXPECT_EQ(E_NOINTERFACE, chain.chain.As(&chain3));
    // A chain made without the flag has no object, as DXGI's own.
    RulesChain plain(true, ModeSwitchFlag);
    ASSERT_TRUE(plain.Made());
    EXPECT_EQ(plain.LatencyObject(), nullptr);
}

}  // namespace
