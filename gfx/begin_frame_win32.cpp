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
    // Before the device exists or after it is gone there is no frame to begin.
    if (context == nullptr) return 0;
    context->ClearRenderTargetView(GraphicsDevice.renderTargetView.Get(), ClearColor);
    context->ClearDepthStencilView(GraphicsDevice.depthStencilView.Get(), D3D11_CLEAR_DEPTH,
                                   FarDepth, 0);
    return 0;
}
