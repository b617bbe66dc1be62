// A probe for the crash of the Windows test binary on DXVK: the device and swap chain made and
// released in one process as the swap-chain tests make and release them, with none of the
// program's code. Steps are chosen on the command line, so that one can be left out at a time:
//
//   dxvk_release_probe.exe [rounds] [steps]   (build/windows/dxvk-tests/, beside DXVK's DLLs)
//     rounds  how many times (default 3)
//     steps   letters, default "p" (which crashes on DXVK 2.0 here; "pr" does not):
//             e  enumerate the display first (a factory, adapter 0, output 0, its mode list)
//             p  present a frame
//             m  minimise the window and restore it, presenting in between
//             c  unbind everything from the context (ClearState) before the release
//             r  release in the order views and states, context, swap chain, device
//             s  release in the program's shutdown order: swap chain, device, context, views,
//                states
//             b  the order of r, but the back buffer's view last, after the device
//             (neither r, s nor b: the order of the device record's members, as a test clears it:
//             device, context, swap chain, views, states)
//             d  destroy the window before the release instead of after it
//
// Prints each step as it goes, so that the last line before a crash names the step; exits 0.
#include <windows.h>

#include <d3d11.h>
#include <dxgi.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

template <typename T>
void Release(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

void Say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

HWND MakeWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"SwapChainReleaseProbe";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, L"SwapChainReleaseProbe", L"probe", WS_POPUP | WS_VISIBLE, 0, 0, 128, 128, nullptr,
                           nullptr, windowClass.hInstance, nullptr);
}

void Enumerate()
{
    IDXGIFactory* factory = nullptr;
    IDXGIAdapter* adapter = nullptr;
    IDXGIOutput* output = nullptr;
    if (SUCCEEDED(CreateDXGIFactory(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->EnumAdapters(0, &adapter)) && SUCCEEDED(adapter->EnumOutputs(0, &output))) {
        UINT count = 0;
        output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM, 0, &count, nullptr);
        std::vector<DXGI_MODE_DESC> modes(count);
        if (count) output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM, 0, &count, modes.data());
        DXGI_ADAPTER_DESC description{};
        adapter->GetDesc(&description);
    }
    Release(output);
    Release(adapter);
    Release(factory);
}

void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

int Round(const char* steps)
{
    const bool enumerate = std::strchr(steps, 'e') != nullptr;
    const bool present = std::strchr(steps, 'p') != nullptr;
    const bool minimise = std::strchr(steps, 'm') != nullptr;
    const bool viewsFirst = std::strchr(steps, 'r') != nullptr;
    const bool shutdownOrder = std::strchr(steps, 's') != nullptr;
    const bool viewLast = std::strchr(steps, 'b') != nullptr;
    const bool clearState = std::strchr(steps, 'c') != nullptr;
    const bool windowFirst = std::strchr(steps, 'd') != nullptr;

    HWND window = MakeWindow();
    if (enumerate) {
        Say("enumerate");
        Enumerate();
    }
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc.Width = 128;
    desc.BufferDesc.Height = 128;
    desc.BufferDesc.RefreshRate = {0, 1};
    desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    IDXGISwapChain* swapChain = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    Say("create device and swap chain");
    HRESULT hr = D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1,
                                               D3D11_SDK_VERSION, &desc, &swapChain, &device, nullptr, &context);
    if (FAILED(hr)) {
        std::printf("D3D11CreateDeviceAndSwapChain: 0x%lX\n", static_cast<unsigned long>(hr));
        return 1;
    }
    Say("views and states");
    D3D11_TEXTURE2D_DESC depth{};
    depth.Width = depth.Height = 128;
    depth.MipLevels = depth.ArraySize = 1;
    depth.Format = DXGI_FORMAT_D32_FLOAT;
    depth.SampleDesc.Count = 1;
    depth.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    ID3D11Texture2D* depthTexture = nullptr;
    device->CreateTexture2D(&depth, nullptr, &depthTexture);
    ID3D11DepthStencilView* depthView = nullptr;
    device->CreateDepthStencilView(depthTexture, nullptr, &depthView);
    ID3D11Texture2D* backBuffer = nullptr;
    swapChain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&backBuffer));
    ID3D11RenderTargetView* targetView = nullptr;
    device->CreateRenderTargetView(backBuffer, nullptr, &targetView);
    Release(backBuffer);
    context->OMSetRenderTargets(1, &targetView, depthView);
    D3D11_BLEND_DESC blend{};
    blend.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    ID3D11BlendState* blendState = nullptr;
    device->CreateBlendState(&blend, &blendState);
    context->OMSetBlendState(blendState, nullptr, 0xFFFFFFFF);

    if (present) {
        Say("present");
        const float color[4] = {0.0f, 0.2f, 0.4f, 0.0f};
        context->ClearRenderTargetView(targetView, color);
        swapChain->Present(0, 0);
        Pump();
    }
    if (minimise) {
        Say("minimise, present, restore, present");
        ShowWindow(window, SW_MINIMIZE);
        Pump();
        swapChain->Present(0, 0);
        ShowWindow(window, SW_RESTORE);
        Pump();
        swapChain->Present(0, 0);
    }
    if (windowFirst) {
        Say("destroy window");
        DestroyWindow(window);
        window = nullptr;
    }
    Say("release");
    swapChain->SetFullscreenState(FALSE, nullptr);
    if (clearState) context->ClearState();
    if (viewsFirst) {
        Release(targetView);
        Release(depthView);
        Release(blendState);
        Release(depthTexture);
        Release(context);
        Release(swapChain);
        Release(device);
    } else if (viewLast) {
        Release(depthView);
        Release(blendState);
        Release(depthTexture);
        Release(context);
        Release(swapChain);
        Release(device);
        Release(targetView);
    } else if (shutdownOrder) {
        Release(swapChain);
        Release(device);
        Release(context);
        Release(targetView);
        Release(depthView);
        Release(blendState);
        Release(depthTexture);
    } else {
        // The order of the program's device record: device, context, swap chain, views, states.
        Release(device);
        Release(context);
        Release(swapChain);
        Release(targetView);
        Release(depthView);
        Release(blendState);
        Release(depthTexture);
    }
    Say("released");
    if (window) DestroyWindow(window);
    Pump();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const char* steps = argc > 2 ? argv[2] : "p";
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        if (Round(steps) != 0) return 1;
    }
    Say("done");
    return 0;
}
