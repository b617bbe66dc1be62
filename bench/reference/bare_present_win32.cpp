// Reference program for the frame rate: the program's own window and device, and every frame only
// the clears of colour and depth and Present. What it reaches is the ceiling of the presentation
// path on this machine. Windows-only.
#include "base/settings.h"
#include "bench/reference/frame_rate_run_win32.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/graphics_shutdown_win32.h"

#include <windows.h>

namespace {

// The program's clear values.
constexpr float ClearColor[4] = {0.0f, 0.2f, 0.4f, 0.0f};
constexpr float FarDepth = 1.0f;

void ClearAndPresent()
{
    ID3D11DeviceContext* context = GraphicsDevice.context.Get();
    context->ClearRenderTargetView(GraphicsDevice.renderTargetView.Get(), ClearColor);
    context->ClearDepthStencilView(GraphicsDevice.depthStencilView.Get(), D3D11_CLEAR_DEPTH, FarDepth, 0);
    GraphicsDevice.swapChain->Present(Settings.VSync ? 1 : 0, 0);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    const FrameRateOptions options = ReadFrameRateOptions();
    if (!StartReferenceDevice(instance, showCommand)) return 1;

    const FrameRateResult result = RunTimedFrames(options, ClearAndPresent);
    const bool written = WriteFrameRateResult(options, "bare_present", result, "");
    CleanD3D11();
    return written ? 0 : 3;
}
