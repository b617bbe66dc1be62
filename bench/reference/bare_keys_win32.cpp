// Reference program for the key-to-screen latency: the program's own window and device, the
// keyboard read through raw input as the program reads it, and every frame only a clear, to green
// while any key is down and to the program's clear colour otherwise, and Present. What it reaches
// is the shortest road from a key to the screen on this machine. Runs until Escape, closing, or
// "--seconds S". Windows-only.
//
// "--gate G" says what each frame waits for before it reads its input, written here on its own,
// without the program's pacing code, so that the program's gate is measured against a plain one:
// none (the driver queues frames at will), event (the previous frame's GPU work is done: an event
// query ended after each Present, polled with Sleep(0) between polls), or chain (the flip-model
// swap chain's frame-latency waitable object, made by the device stage when LowLatency=1 and the
// system has one).
#include "app/main_window_win32.h"
#include "base/settings.h"
#include "bench/reference/frame_rate_run_win32.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/graphics_shutdown_win32.h"

#include <windows.h>

#include <wrl/client.h>

#include <bitset>
#include <cstdio>
#include <string>

namespace {

constexpr float ClearColor[4] = {0.0f, 0.2f, 0.4f, 0.0f};
constexpr float KeyDownColor[4] = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr float FarDepth = 1.0f;
constexpr USHORT GenericDesktopPage = 0x01;
constexpr USHORT KeyboardUsage = 0x06;

std::bitset<256> KeysDown;

void ReadKeyboardRecord(HRAWINPUT handle)
{
    RAWINPUT record;
    UINT size = sizeof record;
    if (GetRawInputData(handle, RID_INPUT, &record, &size, sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1))
        return;
    if (record.header.dwType != RIM_TYPEKEYBOARD) return;
    const USHORT key = record.data.keyboard.VKey;
    if (key >= KeysDown.size()) return;
    KeysDown.set(key, (record.data.keyboard.Flags & RI_KEY_BREAK) == 0);
}

enum class Gate { None,
                  Event,
                  Chain };
Gate FrameGate = Gate::None;
Microsoft::WRL::ComPtr<ID3D11Query> FrameDone;
bool FrameDoneEnded = false;

// False when the gate asked for cannot be had here.
bool PrepareGate(const std::wstring& name)
{
    if (name == L"event") {
        const D3D11_QUERY_DESC description = {D3D11_QUERY_EVENT, 0};
        FrameGate = Gate::Event;
        return SUCCEEDED(GraphicsDevice.device->CreateQuery(&description, &FrameDone));
    }
    if (name == L"chain") {
        FrameGate = Gate::Chain;
        return GraphicsDevice.frameLatencyWaitable != nullptr;
    }
    return name == L"none";
}

void WaitAtGate()
{
    if (FrameGate == Gate::Chain) {
        WaitForSingleObjectEx(GraphicsDevice.frameLatencyWaitable, 1000, TRUE);
    } else if (FrameGate == Gate::Event && FrameDoneEnded) {
        BOOL done = FALSE;
        while (GraphicsDevice.context->GetData(FrameDone.Get(), &done, sizeof done, 0) == S_FALSE) Sleep(0);
    }
}

void ClearAndPresent()
{
    ID3D11DeviceContext* context = GraphicsDevice.context.Get();
    context->ClearRenderTargetView(GraphicsDevice.renderTargetView.Get(),
                                   KeysDown.any() ? KeyDownColor : ClearColor);
    context->ClearDepthStencilView(GraphicsDevice.depthStencilView.Get(), D3D11_CLEAR_DEPTH, FarDepth, 0);
    GraphicsDevice.swapChain->Present(Settings.VSync ? 1 : 0, 0);
    if (FrameGate == Gate::Event) {
        context->End(FrameDone.Get());
        FrameDoneEnded = true;
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    const FrameRateOptions options = ReadFrameRateOptions();
    if (!StartReferenceDevice(instance, showCommand)) return 1;
    if (!PrepareGate(options.gate)) {
        std::fprintf(stderr, "the gate %ls is not available here\n", options.gate.c_str());
        return 1;
    }
    RAWINPUTDEVICE keyboard{GenericDesktopPage, KeyboardUsage, 0, MainWindow};
    if (!RegisterRawInputDevices(&keyboard, 1, sizeof keyboard)) return 1;

    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(options.seconds * 1000.0);
    for (;;) {
        WaitAtGate();
        if (!DrainWindowMessages(ReadKeyboardRecord) || GetTickCount64() >= end) break;
        ClearAndPresent();
    }
    FrameDone.Reset();
    CleanD3D11();
    return 0;
}
