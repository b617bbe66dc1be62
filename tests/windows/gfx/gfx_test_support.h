// Shared pieces of the Direct3D tests: an off-screen device drawing into a small colour target with
// the program's own states, pixel read-back, a watcher that answers "Error" boxes, and a folder of
// shader files to load from.
#pragma once

#include "base/error_report_win32.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/scene_buffers_win32.h"
#include "gfx/shader_program_win32.h"

#include <windows.h>

#include <d3d11.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Microsoft::WRL::ComPtr;

// Where the tests find the shader sources: the working directory is tests/windows.
inline const std::wstring ShaderSourceFolder = L"..\\..\\shaders\\";

struct Rgba {
    uint8_t r, g, b, a;
};

// A pixel for a failure message: "(r, g, b, a)".
inline std::string Describe(Rgba p)
{
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) +
           ", " + std::to_string(p.a) + ")";
}

// Copies a 2D texture into a staging copy and returns its pixels (R8G8B8A8), row after row.
inline std::vector<Rgba> ReadPixels(ID3D11Device* device, ID3D11DeviceContext* context,
                                    ID3D11Texture2D* texture)
{
    D3D11_TEXTURE2D_DESC description{};
    texture->GetDesc(&description);
    description.Usage = D3D11_USAGE_STAGING;
    description.BindFlags = 0;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    description.MiscFlags = 0;
    ComPtr<ID3D11Texture2D> staging;
    std::vector<Rgba> pixels;
    if (FAILED(device->CreateTexture2D(&description, nullptr, &staging))) return pixels;
    context->CopyResource(staging.Get(), texture);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped))) return pixels;
    pixels.resize(size_t(description.Width) * description.Height);
    for (UINT row = 0; row < description.Height; ++row) {
        const auto* source = static_cast<const uint8_t*>(mapped.pData) + size_t(row) * mapped.RowPitch;
        std::memcpy(&pixels[size_t(row) * description.Width], source, description.Width * 4);
    }
    context->Unmap(staging.Get(), 0);
    return pixels;
}

// A device with an off-screen colour target and depth buffer, states made from the program's
// descriptions and bound as the device stage binds them.
struct OffscreenDevice {
    static constexpr UINT Width = 256;
    static constexpr UINT Height = 256;

    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    ComPtr<ID3D11Texture2D> colorTexture;
    ComPtr<ID3D11RenderTargetView> renderTargetView;
    ComPtr<ID3D11Texture2D> depthTexture;
    ComPtr<ID3D11DepthStencilView> depthStencilView;
    ComPtr<ID3D11DepthStencilState> depthEnabled;
    ComPtr<ID3D11DepthStencilState> depthDisabled;
    ComPtr<ID3D11BlendState> blendState;

    HRESULT Create()
    {
        const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0};
        HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 1,
                                       D3D11_SDK_VERSION, &device, nullptr, &context);
        if (FAILED(hr)) return hr;
        D3D11_TEXTURE2D_DESC colorDescription = DepthTextureDescription(Width, Height);
        colorDescription.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        colorDescription.BindFlags = D3D11_BIND_RENDER_TARGET;
        if (FAILED(hr = device->CreateTexture2D(&colorDescription, nullptr, &colorTexture))) return hr;
        if (FAILED(hr = device->CreateRenderTargetView(colorTexture.Get(), nullptr, &renderTargetView)))
            return hr;
        const D3D11_TEXTURE2D_DESC depthDescription = DepthTextureDescription(Width, Height);
        if (FAILED(hr = device->CreateTexture2D(&depthDescription, nullptr, &depthTexture))) return hr;
        const D3D11_DEPTH_STENCIL_VIEW_DESC viewDescription = DepthViewDescription(depthDescription.Format);
        if (FAILED(hr = device->CreateDepthStencilView(depthTexture.Get(), &viewDescription,
                                                       &depthStencilView)))
            return hr;
        const D3D11_DEPTH_STENCIL_DESC on = DepthStateDescription(true);
        const D3D11_DEPTH_STENCIL_DESC off = DepthStateDescription(false);
        if (FAILED(hr = device->CreateDepthStencilState(&on, &depthEnabled))) return hr;
        if (FAILED(hr = device->CreateDepthStencilState(&off, &depthDisabled))) return hr;
        const D3D11_BLEND_DESC blend = AlphaBlendDescription();
        if (FAILED(hr = device->CreateBlendState(&blend, &blendState))) return hr;
        BindStates();
        return S_OK;
    }

    // Binds the target and the states as Create leaves them, for a device used again.
    void BindStates()
    {
        ID3D11RenderTargetView* targets[] = {renderTargetView.Get()};
        context->OMSetRenderTargets(1, targets, depthStencilView.Get());
        context->OMSetDepthStencilState(depthEnabled.Get(), 1);
        context->OMSetBlendState(blendState.Get(), nullptr, 0xFFFFFFFF);
        const D3D11_VIEWPORT viewport = WindowViewport(Width, Height);
        context->RSSetViewports(1, &viewport);
    }

    void Clear(const float (&color)[4])
    {
        context->ClearRenderTargetView(renderTargetView.Get(), color);
        context->ClearDepthStencilView(depthStencilView.Get(), D3D11_CLEAR_DEPTH, 1.0f, 0);
    }

    std::vector<Rgba> Pixels() { return ReadPixels(device.Get(), context.Get(), colorTexture.Get()); }

    // The pixel under screen-space point (x, y): origin at the centre, +y up.
    static size_t At(float x, float y)
    {
        const int column = static_cast<int>(Width / 2.0f + x);
        const int row = static_cast<int>(Height / 2.0f - y);
        return size_t(row) * Width + size_t(column);
    }
};

// Releases the device stage's objects in the reverse of their creation: the views and states, the
// context, the swap chain, and the device last. Any order is allowed, but DXVK 2.0 corrupts its
// heap (glibc's "free(): invalid pointer", or an assertion in Wine's winevulkan) when a swap chain
// and its device go while a view of the back buffer still lives, as clearing the record member by
// member does (docs/dxvk.md; bench/dxvk/swap_chain_release_probe_win32.cpp shows it without any of
// the program's code). The program itself releases in its shutdown order and ends right after.
inline void ReleaseGraphicsDevice()
{
    GraphicsDeviceRecord& gd = GraphicsDevice;
    if (gd.context) gd.context->ClearState();
    gd.renderTargetView.Reset();
    gd.depthStencilView.Reset();
    gd.DepthEnabledState.Reset();
    gd.DepthDisabledState.Reset();
    gd.rasterizerState.Reset();
    gd.blendState.Reset();
    gd.depthTexture.Reset();
    gd.context.Reset();
    gd.swapChain.Reset();
    gd.device.Reset();
}

// DXVK's devices answer for its Vulkan interop interface (IDXGIVkInteropDevice, part of DXVK's
// published API); Wine's own do not. Under Wine the file name cannot tell them apart: a built-in
// DLL taken in place of a file beside the program is named by that file's path.
inline bool IsDxvkDevice(ID3D11Device* device)
{
    static constexpr GUID DxvkInteropDevice = {
        0xe2ef5fa5, 0xdc21, 0x4af7, {0x90, 0xc4, 0xf6, 0x7e, 0xf6, 0xa0, 0x93, 0x23}};
    ComPtr<IUnknown> interop;
    return SUCCEEDED(device->QueryInterface(DxvkInteropDevice, reinterpret_cast<void**>(interop.GetAddressOf())));
}

// The test command runs some of these tests again on DXVK, with VANTOREL_D3D=dxvk.
inline bool DxvkAsked()
{
    const char* d3d = std::getenv("VANTOREL_D3D");
    return d3d != nullptr && std::string(d3d) == "dxvk";
}

inline void ClearProgram(ShaderProgram& program)
{
    program.loaded = false;
    program.vertexShader.Reset();
    program.pixelShader.Reset();
    program.inputLayout.Reset();
}

// Answers every "Error" box of this process with OK and keeps the texts it showed. While it lives
// the boxes are the system's real modal ones (the test binaries' main fails a test on any box
// instead, test_main.cpp).
class ErrorBoxWatcher {
public:
    ErrorBoxWatcher() : thread_([this] { Watch(); }) { ShowMessageBox = ShowSystemMessageBox; }
    ~ErrorBoxWatcher()
    {
        ShowMessageBox = saved_;
        stop_ = true;
        thread_.join();
    }
    std::vector<std::wstring> Texts()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }

private:
    void Watch()
    {
        while (!stop_) {
            HWND box = FindWindowW(L"#32770", L"Error");
            // Answer a box only once it is shown with its text, so that it is answered once.
            std::wstring text = box != nullptr && IsWindowVisible(box) ? BoxText(box) : L"";
            if (!text.empty()) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    texts_.push_back(text);
                }
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                // Count each box once: wait until it has gone before looking again.
                for (int i = 0; i < 500 && IsWindow(box); ++i) Sleep(10);
            }
            Sleep(10);
        }
    }
    static std::wstring BoxText(HWND box)
    {
        std::wstring found;
        EnumChildWindows(
            box,
            [](HWND child, LPARAM param) -> BOOL {
                wchar_t className[16] = {};
                GetClassNameW(child, className, 16);
                wchar_t text[1024] = {};
                GetWindowTextW(child, text, 1024);
                if (lstrcmpiW(className, L"Static") == 0 && text[0] != L'\0') {
                    *reinterpret_cast<std::wstring*>(param) = text;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

    MessageBoxFunction saved_ = ShowMessageBox;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::wstring> texts_;
    std::thread thread_;
};

// A fresh folder holding a Shaders subfolder with copies of the chosen shader sources; it becomes
// the working directory while the object lives, as the program's runnable folder would be.
class ShaderFolder {
public:
    explicit ShaderFolder(const std::vector<std::wstring>& names)
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + L"vantorel_gfx_" + std::to_wstring(GetCurrentProcessId()) +
                L"_" + std::to_wstring(counter_++);
        CreateDirectoryW(root_.c_str(), nullptr);
        CreateDirectoryW((root_ + L"\\Shaders").c_str(), nullptr);
        for (const std::wstring& name : names)
            CopyFileW((ShaderSourceFolder + name + L".hlsl").c_str(),
                      (root_ + L"\\Shaders\\" + name + L".hlsl").c_str(), FALSE);
        GetCurrentDirectoryW(MAX_PATH, previous_);
        SetCurrentDirectoryW(root_.c_str());
    }
    ~ShaderFolder()
    {
        SetCurrentDirectoryW(previous_);
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW((root_ + L"\\Shaders\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileW((root_ + L"\\Shaders\\" + entry.cFileName).c_str());
            } while (FindNextFileW(find, &entry));
            FindClose(find);
        }
        RemoveDirectoryW((root_ + L"\\Shaders").c_str());
        RemoveDirectoryW(root_.c_str());
    }
    // Writes a shader source of its own into the Shaders subfolder.
    void Write(const std::wstring& name, const char* source)
    {
        HANDLE file = CreateFileW((root_ + L"\\Shaders\\" + name + L".hlsl").c_str(), GENERIC_WRITE,
                                  0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, source, static_cast<DWORD>(strlen(source)), &written, nullptr);
        CloseHandle(file);
    }

private:
    static inline int counter_ = 0;
    std::wstring root_;
    wchar_t previous_[MAX_PATH] = {};
};
