// The Windows rules layer (see windows_rules_win32.h). Windows-only.
#include "gfx/windows_rules_win32.h"

#include <dxgi1_3.h>
#include <dxgi1_5.h>
#include <wrl/client.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <utility>

using Microsoft::WRL::ComPtr;

namespace {

// The layer's own interface identity, by which InWindowsRules knows its chains.
constexpr GUID WindowsRulesChainId = {0x6f1c2a57, 0x3b4e, 0x4d8a, {0x9e, 0x21, 0x5c, 0x7a, 0x10, 0xd3, 0x44, 0xb2}};

// The most frames DXGI lets a swap chain queue (SetMaximumFrameLatency's bound).
constexpr UINT MostFrameLatency = DXGI_MAX_SWAP_CHAIN_BUFFERS;
// A waitable chain starts with a frame latency of 1 (IDXGISwapChain2::SetMaximumFrameLatency).
constexpr UINT WaitableDefaultLatency = 1;
// Mask for the two flags compared in ResizeBuffers; a difference in any other flag is not refused
// there.
constexpr UINT FlagsResizeBuffersMustKeep =
    DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT | DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING;

// One counter per rule, shared by every wrapped chain in the process and not reset when a chain
// goes. Indexed by the rule's value, so Count itself is one past the end.
std::array<unsigned, static_cast<size_t>(WindowsRule::Count)> Refusals{};

// The switch has no default, so a compiler that warns of unhandled enumerators points out a rule
// added without its text. Count falls through to the empty string.
const char* RuleText(WindowsRule rule)
{
    switch (rule) {
    case WindowsRule::TearingInFullscreen:
        return "Present refused: DXGI_PRESENT_ALLOW_TEARING in exclusive full screen";
    case WindowsRule::TearingWithSyncInterval:
        return "Present refused: DXGI_PRESENT_ALLOW_TEARING with a sync interval other than 0";
    case WindowsRule::TearingWithoutTheFlag:
        return "Present refused: DXGI_PRESENT_ALLOW_TEARING on a chain made without "
               "DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING";
    case WindowsRule::PresentBeforeResizeBuffers:
        return "Present refused: the flip-model chain went into or out of full screen and ResizeBuffers "
               "has not been called since";
    case WindowsRule::ResizeWithBackBufferReferences:
        return "ResizeBuffers refused: a back buffer is still referred to (a view bound or held)";
    case WindowsRule::ResizeChangingFlags:
        return "ResizeBuffers refused: it adds or drops the waitable object or tearing";
    case WindowsRule::Count:
        break;
    }
    return "";
}

// Counts the refusal and hands back the code the calling method returns in place of the real
// chain's answer. The post-increment compares the old count, so a rule broken on every frame
// prints on its first refusal and is merely counted after that.
HRESULT Refuse(WindowsRule rule)
{
    if (Refusals[static_cast<size_t>(rule)]++ == 0) {
        std::fprintf(stderr, "Windows rules layer: %s\n", RuleText(rule));
        std::fflush(stderr);
    }
    return DXGI_ERROR_INVALID_CALL;
}

// COM promises one pointer value per object for IUnknown alone; two other interface pointers to
// the same object may differ. Resources are therefore compared through this. Null in gives null
// out, and so does a failed query.
ComPtr<IUnknown> Identity(IUnknown* object)
{
    ComPtr<IUnknown> identity;
    if (object != nullptr) object->QueryInterface(IID_PPV_ARGS(&identity));
    return identity;
}

// A COM object is destroyed by its own Release, never through a pointer to its interface, which
// has no virtual destructor by design.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif
// Stands between the program and a real swap chain and forwards nearly everything. Present and
// Present1 are checked before the real call and adjusted after it, ResizeBuffers is refused where
// the rules forbid it, and the frame-latency waitable object is the layer's own semaphore. The
// state compared is creation_, which is fixed, and buffersFullscreen_, which follows each
// successful ResizeBuffers.
class RulesSwapChain final : public IDXGISwapChain2 {
public:
    // Must run while the program holds no reference to back buffer 0: what is counted here becomes
    // the baseline, and a reference already held would be taken for the implementation's own and
    // go unnoticed in ResizeBuffers.
    RulesSwapChain(ComPtr<IDXGISwapChain1> real, ID3D11Device* device, const SwapChainCreation& creation)
        : real_(std::move(real)), creation_(creation)
    {
        device->GetImmediateContext(&context_);
        // The result is ignored on purpose of the design below: real2_ stays null when the real
        // chain has no IDXGISwapChain2, and the methods that need it test for that.
        real_.As(&real2_);
        BOOL fullscreen = FALSE;
        if (SUCCEEDED(real_->GetFullscreenState(&fullscreen, nullptr))) buffersFullscreen_ = fullscreen;
        baseReferences_ = BackBufferReferences();
        if ((creation_.flags & DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT) != 0) {
            latency_ = WaitableDefaultLatency;
            // The count starts at the latency, 1, so the first wait passes at once. The maximum is
            // the largest latency that can be set, so that SetMaximumFrameLatency can raise the
            // count later without making a new semaphore.
            semaphore_ = CreateSemaphoreW(nullptr, static_cast<LONG>(latency_), MostFrameLatency, nullptr);
        }
    }
    ~RulesSwapChain()
    {
        // Closes the layer's handle alone; duplicates given out by GetFrameLatencyWaitableObject
        // stay valid until their holders close them.
        if (semaphore_ != nullptr) CloseHandle(semaphore_);
    }
    RulesSwapChain(const RulesSwapChain&) = delete;
    RulesSwapChain& operator=(const RulesSwapChain&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        // The listed interfaces form a single inheritance chain, so one pointer serves them all,
        // the layer's private identity included. IDXGISwapChain2 is granted even when the real
        // chain lacks it.
        if (id == __uuidof(IUnknown) || id == __uuidof(IDXGIObject) || id == __uuidof(IDXGIDeviceSubObject) ||
            id == __uuidof(IDXGISwapChain) || id == __uuidof(IDXGISwapChain1) || id == __uuidof(IDXGISwapChain2) ||
            id == WindowsRulesChainId) {
            *object = static_cast<IDXGISwapChain2*>(this);
            AddRef();
            return S_OK;
        }
        // Nothing else: an interface of the real chain would be a way round the layer.
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the object, and references_ with it, may be gone by
        // the return.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IDXGIObject, IDXGIDeviceSubObject
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID name, UINT size, const void* data) override
    {
        return real_->SetPrivateData(name, size, data);
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID name, const IUnknown* object) override
    {
        return real_->SetPrivateDataInterface(name, object);
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID name, UINT* size, void* data) override
    {
        return real_->GetPrivateData(name, size, data);
    }
    HRESULT STDMETHODCALLTYPE GetParent(REFIID id, void** parent) override { return real_->GetParent(id, parent); }
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID id, void** device) override { return real_->GetDevice(id, device); }

    // IDXGISwapChain
    HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override
    {
        // A refused frame does not reach the real chain, and AfterPresent is skipped too: nothing
        // is unbound and the semaphore gains no room.
        const HRESULT refused = CheckPresent(syncInterval, flags);
        if (FAILED(refused)) return refused;
        return AfterPresent(real_->Present(syncInterval, flags), flags);
    }
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID id, void** surface) override
    {
        return real_->GetBuffer(index, id, surface);
    }
    HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL fullscreen, IDXGIOutput* target) override
    {
        return real_->SetFullscreenState(fullscreen, target);
    }
    HRESULT STDMETHODCALLTYPE GetFullscreenState(BOOL* fullscreen, IDXGIOutput** target) override
    {
        return real_->GetFullscreenState(fullscreen, target);
    }
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SWAP_CHAIN_DESC* description) override
    {
        const HRESULT result = real_->GetDesc(description);
        // The flags the chain was made with, as Windows reports them.
        if (SUCCEEDED(result) && description != nullptr) description->Flags = creation_.flags;
        return result;
    }
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format,
                                            UINT flags) override
    {
        // Both sides are masked, so adding a flag is refused as much as dropping one. A chain made
        // with the waitable object and tearing but resized with flags 0 is refused; so is one made
        // with neither and resized with tearing.
        if ((flags & FlagsResizeBuffersMustKeep) != (creation_.flags & FlagsResizeBuffersMustKeep))
            return Refuse(WindowsRule::ResizeChangingFlags);
        // The order matters: BackBufferBound has let go of its own temporary references by the
        // time BackBufferReferences counts. Neither may still hold the buffer when the real
        // ResizeBuffers runs, since DXGI needs every outstanding reference released.
        if (BackBufferBound() || BackBufferReferences() > baseReferences_)
            return Refuse(WindowsRule::ResizeWithBackBufferReferences);
        const HRESULT result = real_->ResizeBuffers(count, width, height, format, flags);
        // The state is read again only after success. After a failure the old value stays, so a
        // flip-model chain whose state had changed goes on being refused in CheckPresent until a
        // resize works.
        if (SUCCEEDED(result)) {
            BOOL fullscreen = FALSE;
            if (SUCCEEDED(real_->GetFullscreenState(&fullscreen, nullptr))) buffersFullscreen_ = fullscreen;
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE ResizeTarget(const DXGI_MODE_DESC* mode) override { return real_->ResizeTarget(mode); }
    HRESULT STDMETHODCALLTYPE GetContainingOutput(IDXGIOutput** output) override
    {
        return real_->GetContainingOutput(output);
    }
    HRESULT STDMETHODCALLTYPE GetFrameStatistics(DXGI_FRAME_STATISTICS* statistics) override
    {
        return real_->GetFrameStatistics(statistics);
    }
    HRESULT STDMETHODCALLTYPE GetLastPresentCount(UINT* count) override { return real_->GetLastPresentCount(count); }

    // IDXGISwapChain1
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* description) override
    {
        const HRESULT result = real_->GetDesc1(description);
        // Same substitution as in GetDesc, so that both descriptions report the same flags.
        if (SUCCEEDED(result) && description != nullptr) description->Flags = creation_.flags;
        return result;
    }
    HRESULT STDMETHODCALLTYPE GetFullscreenDesc(DXGI_SWAP_CHAIN_FULLSCREEN_DESC* description) override
    {
        return real_->GetFullscreenDesc(description);
    }
    HRESULT STDMETHODCALLTYPE GetHwnd(HWND* window) override { return real_->GetHwnd(window); }
    HRESULT STDMETHODCALLTYPE GetCoreWindow(REFIID id, void** window) override
    {
        return real_->GetCoreWindow(id, window);
    }
    HRESULT STDMETHODCALLTYPE Present1(UINT syncInterval, UINT flags,
                                       const DXGI_PRESENT_PARAMETERS* parameters) override
    {
        // Same path as Present, so neither entry point gets round the rules.
        const HRESULT refused = CheckPresent(syncInterval, flags);
        if (FAILED(refused)) return refused;
        return AfterPresent(real_->Present1(syncInterval, flags, parameters), flags);
    }
    BOOL STDMETHODCALLTYPE IsTemporaryMonoSupported() override { return real_->IsTemporaryMonoSupported(); }
    HRESULT STDMETHODCALLTYPE GetRestrictToOutput(IDXGIOutput** output) override
    {
        return real_->GetRestrictToOutput(output);
    }
    HRESULT STDMETHODCALLTYPE SetBackgroundColor(const DXGI_RGBA* color) override
    {
        return real_->SetBackgroundColor(color);
    }
    HRESULT STDMETHODCALLTYPE GetBackgroundColor(DXGI_RGBA* color) override
    {
        return real_->GetBackgroundColor(color);
    }
    HRESULT STDMETHODCALLTYPE SetRotation(DXGI_MODE_ROTATION rotation) override { return real_->SetRotation(rotation); }
    HRESULT STDMETHODCALLTYPE GetRotation(DXGI_MODE_ROTATION* rotation) override
    {
        return real_->GetRotation(rotation);
    }

    // IDXGISwapChain2
    HRESULT STDMETHODCALLTYPE SetSourceSize(UINT width, UINT height) override
    {
        // Without an IDXGISwapChain2 underneath there is nothing to forward to, and the call fails
        // as an invalid one; the other forwarded methods of this interface do likewise.
        return real2_ ? real2_->SetSourceSize(width, height) : DXGI_ERROR_INVALID_CALL;
    }
    HRESULT STDMETHODCALLTYPE GetSourceSize(UINT* width, UINT* height) override
    {
        return real2_ ? real2_->GetSourceSize(width, height) : DXGI_ERROR_INVALID_CALL;
    }
    HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT latency) override
    {
        // Accepts 1 to MostFrameLatency, and just on a chain that has the semaphore. The semaphore
        // is null when the waitable flag was not asked for or when creating it failed.
        if (semaphore_ == nullptr || latency < 1 || latency > MostFrameLatency) return DXGI_ERROR_INVALID_CALL;
        // A larger queue has room for the difference at once.
        if (latency > latency_) ReleaseSemaphore(semaphore_, static_cast<LONG>(latency - latency_), nullptr);
        // Set after the comparison above, which needs the old value: going from 1 to 3 releases 2.
        // Lowering takes nothing back here; AfterPresent lets the surplus drain. From 3 to 1 with
        // a count of 3, each wait followed by a Present leaves one less: 2, then 1, where it
        // stays.
        latency_ = latency;
        // The real chain's own queue is bounded the same where it has one (DXVK's).
        if (real2_) real2_->SetMaximumFrameLatency(latency);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMaximumFrameLatency(UINT* latency) override
    {
        if (semaphore_ == nullptr || latency == nullptr) return DXGI_ERROR_INVALID_CALL;
        *latency = latency_;
        return S_OK;
    }
    HANDLE STDMETHODCALLTYPE GetFrameLatencyWaitableObject() override
    {
        // The caller closes what it is given, as with DXGI's own.
        HANDLE copy = nullptr;
        // The duplicate refers to the same semaphore, so a wait on it takes from the count
        // AfterPresent refills, while closing it leaves the layer's handle open.
        if (semaphore_ == nullptr ||
            !DuplicateHandle(GetCurrentProcess(), semaphore_, GetCurrentProcess(), &copy, 0, FALSE,
                             DUPLICATE_SAME_ACCESS))
            return nullptr;
        return copy;
    }
    HRESULT STDMETHODCALLTYPE SetMatrixTransform(const DXGI_MATRIX_3X2_F* matrix) override
    {
        return real2_ ? real2_->SetMatrixTransform(matrix) : DXGI_ERROR_INVALID_CALL;
    }
    HRESULT STDMETHODCALLTYPE GetMatrixTransform(DXGI_MATRIX_3X2_F* matrix) override
    {
        return real2_ ? real2_->GetMatrixTransform(matrix) : DXGI_ERROR_INVALID_CALL;
    }

private:
    // The Present page's rules for the flags, and the ResizeBuffers page's for a flip-model chain
    // whose full-screen state changed since its buffers were made.
    HRESULT CheckPresent(UINT syncInterval, UINT flags)
    {
        // If the state can't be read, known is false and the two rules that depend on full screen
        // are passed over rather than guessed at.
        BOOL fullscreen = FALSE;
        const bool known = SUCCEEDED(real_->GetFullscreenState(&fullscreen, nullptr));
        // The checks run from the chain's making to the call's arguments to the current state, and
        // the first one broken is the one counted: tearing with interval 1 on a chain made without
        // the flag counts as TearingWithoutTheFlag.
        if ((flags & DXGI_PRESENT_ALLOW_TEARING) != 0) {
            if ((creation_.flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) == 0)
                return Refuse(WindowsRule::TearingWithoutTheFlag);
            if (syncInterval != 0) return Refuse(WindowsRule::TearingWithSyncInterval);
            if (known && fullscreen) return Refuse(WindowsRule::TearingInFullscreen);
        }
        // BOOL is an int, so it is turned into a bool before the comparison. Example: buffers made
        // windowed (false), then the chain goes full screen (true); each Present is refused until
        // ResizeBuffers succeeds and records true.
        if (creation_.flipModel && known && (fullscreen != FALSE) != buffersFullscreen_)
            return Refuse(WindowsRule::PresentBeforeResizeBuffers);
        return S_OK;
    }

    // Gives the real chain's result the after-effects expected of Windows. DXGI_STATUS_OCCLUDED is
    // a success code, so on a chain that is not flip-model it is returned as it is and the steps
    // below still run.
    HRESULT AfterPresent(HRESULT result, UINT flags)
    {
        // The flip model leaves the compositor to decide what is seen: it never says occluded.
        if (creation_.flipModel && result == DXGI_STATUS_OCCLUDED) result = S_OK;
        // A failed Present or a DXGI_PRESENT_TEST queued no frame. Releasing the semaphore for it
        // would let the loop run ahead of the queue.
        if (FAILED(result) || (flags & DXGI_PRESENT_TEST) != 0) return result;
        // A flip-model Present unbinds back buffer 0, so the program has to bind it again before
        // drawing the next frame. An implementation that leaves it bound would hide a missing
        // rebind.
        if (creation_.flipModel && (flags & DXGI_PRESENT_DO_NOT_SEQUENCE) == 0) UnbindBackBuffer();
        // One frame out of the queue: room for one more, up to the maximum latency.
        if (semaphore_ != nullptr) {
            LONG before = 0;
            // The release comes first because it is what reports the previous count. With latency
            // 1, a loop that waited has before = 0, and 1 is kept; one that did not wait has
            // before = 1, and since 2 exceeds 1 the extra is taken back by a wait that does not
            // block. At the semaphore's maximum the release fails and the count is left alone.
            if (ReleaseSemaphore(semaphore_, 1, &before) && static_cast<UINT>(before) + 1 > latency_)
                WaitForSingleObject(semaphore_, 0);
        }
        return result;
    }

    // The pointer returned holds a reference to the buffer, so callers keep it in a local that
    // ends before any resize. Null when the real chain gives no buffer.
    ComPtr<IUnknown> BackBuffer()
    {
        ComPtr<ID3D11Resource> buffer;
        if (FAILED(real_->GetBuffer(0, IID_PPV_ARGS(&buffer)))) return nullptr;
        return Identity(buffer.Get());
    }

    // True when the view looks at the given resource, which must already be an Identity pointer,
    // as BackBuffer returns. An empty slot is no match.
    static bool Views(ID3D11RenderTargetView* view, IUnknown* resource)
    {
        if (view == nullptr || resource == nullptr) return false;
        ComPtr<ID3D11Resource> viewed;
        view->GetResource(&viewed);
        return Identity(viewed.Get()).Get() == resource;
    }

    // Back buffer 0 taken out of every render-target slot it is bound to; the rest stays bound.
    void UnbindBackBuffer()
    {
        const ComPtr<IUnknown> buffer = BackBuffer();
        if (!buffer || !context_) return;
        ID3D11RenderTargetView* views[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
        ID3D11DepthStencilView* depth = nullptr;
        // Adds a reference to each view it returns and to the depth-stencil view; all of them have
        // to be released below.
        context_->OMGetRenderTargets(D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, views, &depth);
        bool bound = false;
        UINT count = 0;
        for (UINT slot = 0; slot < std::size(views); ++slot) {
            if (Views(views[slot], buffer.Get())) {
                views[slot]->Release();
                views[slot] = nullptr;
                bound = true;
            }
            // Runs after the slot may have been cleared, so count ends just past the last view
            // that remains. With the back buffer in slot 0 and another target in slot 2, count is
            // 3 and slot 0 is passed as null, which keeps the other target in its slot. With the
            // back buffer alone, count is 0 and the depth-stencil view stays.
            if (views[slot] != nullptr) count = slot + 1;
        }
        // Skipped when the back buffer was not bound, so the pipeline is not touched without need.
        // The context takes references of its own, so ours can go afterwards.
        if (bound) context_->OMSetRenderTargets(count, views, depth);
        for (ID3D11RenderTargetView* view : views)
            if (view != nullptr) view->Release();
        if (depth != nullptr) depth->Release();
    }

    bool BackBufferBound()
    {
        const ComPtr<IUnknown> buffer = BackBuffer();
        if (!buffer || !context_) return false;
        ID3D11RenderTargetView* views[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
        context_->OMGetRenderTargets(D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, views, nullptr);
        bool bound = false;
        // No early exit once a match is found, because each view that was returned still has to be
        // released.
        for (ID3D11RenderTargetView* view : views) {
            bound = bound || Views(view, buffer.Get());
            if (view != nullptr) view->Release();
        }
        return bound;
    }

    // The references to back buffer 0 that the implementation counts, ours of the moment left out.
    // Views count here where the implementation's views hold their resource by its public count
    // (Wine's own); DXVK's hold it privately, so there only a bound view or a held buffer shows.
    ULONG BackBufferReferences()
    {
        ComPtr<ID3D11Resource> buffer;
        if (FAILED(real_->GetBuffer(0, IID_PPV_ARGS(&buffer)))) return 0;
        buffer->AddRef();
        // Release returns what is left, which includes the reference held by the local buffer; the
        // 1 taken off is that one. If the program holds one and the implementation counts none:
        // GetBuffer makes 2, AddRef 3, Release returns 2, and the result is 1, above a baseline of
        // 0.
        return buffer->Release() - 1;
    }

    // Starts at 1, the reference that WrapInWindowsRules hands to its caller.
    std::atomic<ULONG> references_{1};
    ComPtr<IDXGISwapChain1> real_;
    ComPtr<IDXGISwapChain2> real2_;
    // The device's immediate context; bindings on deferred contexts are not looked at.
    ComPtr<ID3D11DeviceContext> context_;
    // What the chain was asked to be: its flags and flipModel are what the rules are checked
    // against, not the real chain's own description.
    SwapChainCreation creation_;
    // The full-screen state the buffers were last made for (at creation or by ResizeBuffers).
    bool buffersFullscreen_ = false;
    // What the implementation counts on back buffer 0 with nothing of the program holding it.
    ULONG baseReferences_ = 0;
    // Non-null marks a chain with a working waitable object. Its count is the number of frames the
    // program may still start without blocking.
    HANDLE semaphore_ = nullptr;
    UINT latency_ = 0;
};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

}  // namespace

// True for the exact value "1". An unset variable gives length 0, and "10" gives 2. A value too
// long for the buffer returns the size it would need, which is more than 8, so it can't be
// mistaken for a length of 1.
bool WindowsRulesAsked()
{
    wchar_t value[8] = {};
    const DWORD length = GetEnvironmentVariableW(WindowsRulesVariable, value, static_cast<DWORD>(std::size(value)));
    return length == 1 && value[0] == L'1';
}

// The layer takes its own reference to the real chain through the query, and the caller's
// reference to chain stays the caller's to release. On failure wrapped is left unwritten. On
// success it receives an object with one reference, which the caller owns.
HRESULT WrapInWindowsRules(IDXGISwapChain* chain, ID3D11Device* device, const SwapChainCreation& creation,
                           IDXGISwapChain** wrapped)
{
    if (chain == nullptr || device == nullptr || wrapped == nullptr) return E_INVALIDARG;
    ComPtr<IDXGISwapChain1> real;
    if (FAILED(chain->QueryInterface(IID_PPV_ARGS(&real)))) return E_NOINTERFACE;
    *wrapped = new RulesSwapChain(std::move(real), device, creation);
    return S_OK;
}

// Works from any interface of the chain, since the question goes through QueryInterface and the
// layer answers to its private identity. The reference gained is dropped when the local goes out
// of scope.
bool InWindowsRules(IUnknown* chain)
{
    ComPtr<IUnknown> layer;
    return chain != nullptr &&
           SUCCEEDED(chain->QueryInterface(WindowsRulesChainId, reinterpret_cast<void**>(layer.GetAddressOf())));
}

// Refusals so far over all chains, including those Refuse did not print. The rule must be one of
// the real ones, not Count, because the index is not checked.
unsigned WindowsRuleRefusals(WindowsRule rule)
{
    return Refusals[static_cast<size_t>(rule)];
}
