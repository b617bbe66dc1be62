// Release of the graphics objects at exit. Windows-only.
#include "gfx/graphics_shutdown_win32.h"

#include "base/debug_console.h"
#include "gfx/fonts_win32.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/hardware_enumeration_win32.h"
#include "gfx/scene_buffers_win32.h"

void LeaveFullscreenState()
{
    if (GraphicsDevice.swapChain) GraphicsDevice.swapChain->SetFullscreenState(FALSE, nullptr);
}

void CleanD3D11()
{
    ConsoleWrite(L"Cleaning D3D11... ");
    GraphicsDeviceRecord& gd = GraphicsDevice;
    // A swap chain must never be released while it is in full-screen state.
    LeaveFullscreenState();

    // The chain's waitable object is a handle of the program's, closed before its chain goes.
    if (gd.frameLatencyWaitable != nullptr) CloseHandle(gd.frameLatencyWaitable);
    gd.frameLatencyWaitable = nullptr;
    // What the debug layer said last, before the device it speaks for goes.
    DrainDebugLayerMessages();
    gd.infoQueue.Reset();
    gd.swapChain.Reset();
    gd.device.Reset();
    // Still held only when the device stage never ran.
    EnumeratedAdapter.Reset();
    gd.context.Reset();
    gd.renderTargetView.Reset();
    gd.depthStencilView.Reset();

    // Drawing has stopped: the states, the depth texture and the shared buffers go as well, the
    // draw target first since it holds references to them.
    ReleaseProgramDrawTarget();
    gd.DepthEnabledState.Reset();
    gd.DepthDisabledState.Reset();
    gd.rasterizerState.Reset();
    gd.blendState.Reset();
    gd.depthTexture.Reset();
    SceneBuffers.vertexBuffer.Reset();
    SceneBuffers.constantBuffer.Reset();
    SceneBuffers.indexBuffer.Reset();
    ConsoleWrite(L"done\n");

    ConsoleWrite(L"Releasing files... ");
    ReleaseFonts();
    ConsoleWrite(L"done\n");
}
