// The start of every frame. Windows-only.
#include "gfx/begin_frame_win32.h"

#include "gfx/graphics_device_win32.h"

namespace {

constexpr float ClearColor[4] = {0.0f, 0.2f, 0.4f, 0.0f};
constexpr float FarDepth = 1.0f;

}  // namespace

ResultCode BeginFrame()
{
    ID3D11DeviceContext* context = GraphicsDevice.context.Get();
    // Before the device exists or after it is gone there is no frame to begin; nor while the back
    // buffer has no view, as when a return to full screen could not make it again (the device is
    // then usually lost, which the frame's Present reports).
    if (context == nullptr || GraphicsDevice.renderTargetView == nullptr) return 0;
    // What the debug layer said of the previous frame, where Debug=1 shows it.
    DrainDebugLayerMessages();
    // A successful Present of a flip-model chain unbinds back buffer 0 from the pipeline
    // (IDXGISwapChain::Present, remarks), so the target bound at start-up is gone from the second
    // frame on: every frame binds its own, with the depth buffer, before it draws anything.
    ID3D11RenderTargetView* const targets[] = {GraphicsDevice.renderTargetView.Get()};
    context->OMSetRenderTargets(1, targets, GraphicsDevice.depthStencilView.Get());
    context->ClearRenderTargetView(GraphicsDevice.renderTargetView.Get(), ClearColor);
    context->ClearDepthStencilView(GraphicsDevice.depthStencilView.Get(), D3D11_CLEAR_DEPTH,
                                   FarDepth, 0);
    return 0;
}
