// The Direct3D debug layer at device creation: with Debug=1 the device stage asks for it, and where
// the SDK layers are not installed (DXGI_ERROR_SDK_COMPONENT_MISSING) it makes the device without
// it. Wine has no debug layer and accepts the flag without one, so a machine without the layers is
// scripted through the stage's replaceable creation calls; the device itself is real.
#include "base/main_window_handle_win32.h"
#include "base/settings.h"
#include "gfx/graphics_shutdown_win32.h"
#include "gfx_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The creation calls as a test scripts them: the flags of every call are noted; a call with the
// debug flag is answered with `debugAnswer` when it is a failure, and made for real otherwise.
struct ScriptedCreation {
    static inline HRESULT debugAnswer = S_OK;
    static inline std::vector<UINT> flags;

    static HRESULT Device(IDXGIAdapter* adapter, D3D_DRIVER_TYPE type, HMODULE software, UINT creationFlags,
                          const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT version, ID3D11Device** device,
                          D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context)
    {
        flags.push_back(creationFlags);
        if ((creationFlags & D3D11_CREATE_DEVICE_DEBUG) != 0 && FAILED(debugAnswer)) return debugAnswer;
        return D3D11CreateDevice(adapter, type, software, creationFlags, levels, levelCount, version, device, level,
                                 context);
    }
    static HRESULT DeviceAndChain(IDXGIAdapter* adapter, D3D_DRIVER_TYPE type, HMODULE software, UINT creationFlags,
                                  const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT version,
                                  const DXGI_SWAP_CHAIN_DESC* description, IDXGISwapChain** chain,
                                  ID3D11Device** device, D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context)
    {
        flags.push_back(creationFlags);
        if ((creationFlags & D3D11_CREATE_DEVICE_DEBUG) != 0 && FAILED(debugAnswer)) return debugAnswer;
        return D3D11CreateDeviceAndSwapChain(adapter, type, software, creationFlags, levels, levelCount, version,
                                             description, chain, device, level, context);
    }
};

struct DebugLayerCase {
    const char* name;
    bool debug;
    bool lowLatency;
    HRESULT debugAnswer;
    std::vector<UINT> flags;  // of the creation calls, in order
    bool debugLayer;          // what the device record says is in force
};

TEST(DebugLayerTest, DebugAsksForTheLayerAndGoesOnWithoutItWhereItIsNotInstalled)
{
    const SettingsRecord saved = Settings;
    const auto savedDevice = CreateD3D11Device;
    const auto savedDeviceAndChain = CreateD3D11DeviceAndSwapChain;
    CreateD3D11Device = ScriptedCreation::Device;
    CreateD3D11DeviceAndSwapChain = ScriptedCreation::DeviceAndChain;
    constexpr UINT Debug = D3D11_CREATE_DEVICE_DEBUG;
    const HRESULT missing = DXGI_ERROR_SDK_COMPONENT_MISSING;
    const DebugLayerCase cases[] = {
        {"Debug off", false, true, S_OK, {0}, false},
        {"Debug on, the layers installed", true, true, S_OK, {Debug}, true},
        {"Debug on, no layers", true, true, missing, {Debug, 0}, false},
        {"Debug on, no layers, the queued loop's chain", true, false, missing, {Debug, 0}, false},
    };
    for (const DebugLayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCreation::flags.clear();
        ScriptedCreation::debugAnswer = c.debugAnswer;
        Settings = SettingsRecord{};
        Settings.WindowWidth = 64;
        Settings.WindowHeight = 64;
        Settings.Debug = c.debug;
        Settings.LowLatency = c.lowLatency;
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VantorelDebugLayerTest";
        RegisterClassW(&windowClass);
        MainWindow = CreateWindowExW(0, windowClass.lpszClassName, L"debug layer test", WS_POPUP, 0, 0, 64, 64,
                                     nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(MainWindow, nullptr);
        // The stage goes on either way: the layer is a developer's help, never a condition.
        EXPECT_EQ(InitializeD3D11(), 0);
        EXPECT_EQ(ScriptedCreation::flags, c.flags);
        EXPECT_EQ(GraphicsDevice.debugLayer, c.debugLayer);
        EXPECT_NE(GraphicsDevice.device.Get(), nullptr);
        if (GraphicsDevice.frameLatencyWaitable != nullptr) CloseHandle(GraphicsDevice.frameLatencyWaitable);
        GraphicsDevice.frameLatencyWaitable = nullptr;
        GraphicsDevice.infoQueue.Reset();
        ReleaseGraphicsDevice();
        GraphicsDevice = GraphicsDeviceRecord{};
        DestroyWindow(MainWindow);
        MainWindow = nullptr;
    }
    CreateD3D11Device = savedDevice;
    CreateD3D11DeviceAndSwapChain = savedDeviceAndChain;
    Settings = saved;
}

}  // namespace
