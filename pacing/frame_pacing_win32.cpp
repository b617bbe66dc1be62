// Frame pacing on Windows (see frame_pacing_win32.h). Windows-only.
#include "pacing/frame_pacing_win32.h"

#include "base/high_resolution_counter_win32.h"
#include "base/settings.h"
#include "pacing/frame_pacing.h"

#include <windows.h>

#include <d3d11.h>
#include <dxgi.h>
#include <timeapi.h>
#include <wrl/client.h>

// Windows 10 1803 and later; older systems refuse the flag, and the timer then falls back.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

using Microsoft::WRL::ComPtr;

namespace {

struct PacingDeviceRecord {
    HANDLE frameLatencyWaitable = nullptr;  // the swap chain's, which closes it
    ComPtr<ID3D11DeviceContext> context;    // the program's immediate context, handed in
    ComPtr<ID3D11Query> frameDone;          // ended after every Present
    bool frameSubmitted = false;            // frameDone has been ended at least once
    HANDLE timer = nullptr;
    bool raisedTimerResolution = false;  // timeBeginPeriod(1) is in force
};

PacingDeviceRecord PacingDevice;
PacingPlatform Platform;

bool PreviousFrameDone()
{
    ID3D11DeviceContext* const context = PacingDevice.context.Get();
    if (!PacingDevice.frameSubmitted || context == nullptr) return true;
    BOOL done = FALSE;
    // S_FALSE: not yet. An error (a lost device) has nothing more to wait for.
    return context->GetData(PacingDevice.frameDone.Get(), &done, sizeof done, 0) != S_FALSE;
}

bool WaitOnFrameLatencyWaitable(int64_t timeoutTicks)
{
    // Rounded up, so that a wait asked for never returns before its time for want of a millisecond.
    const int64_t ticksPerSecond = FramePacing.ticksPerSecond;
    const DWORD milliseconds =
        timeoutTicks <= 0 ? 0 : static_cast<DWORD>((timeoutTicks * 1000 + ticksPerSecond - 1) / ticksPerSecond);
    return WaitForSingleObjectEx(PacingDevice.frameLatencyWaitable, milliseconds, TRUE) == WAIT_OBJECT_0;
}

void GiveUpTimeSlice()
{
    Sleep(0);
}

void SleepUntil(int64_t deadline)
{
    const int64_t left = deadline - ReadHighResolutionCounter();
    if (left <= 0) return;
    if (PacingDevice.timer != nullptr) {
        // Relative due times are negative, in 100-nanosecond units.
        LARGE_INTEGER due;
        due.QuadPart = -static_cast<LONGLONG>(left * 10000000 / FramePacing.ticksPerSecond);
        if (due.QuadPart < 0 && SetWaitableTimer(PacingDevice.timer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(PacingDevice.timer, INFINITE);
            return;
        }
    }
    Sleep(static_cast<DWORD>(left * 1000 / FramePacing.ticksPerSecond));
}

// A high-resolution timer wakes within a fraction of a millisecond; the ordinary one only within
// the system timer's period, which timeBeginPeriod brings down to a millisecond.
constexpr double HighResolutionMarginMilliseconds = 1.0;
constexpr double OrdinaryMarginMilliseconds = 2.0;

// The multimedia timer library is loaded only where its call is needed, on a system without
// high-resolution waitable timers: under Wine it brings the audio-compression and COM libraries
// along, which would otherwise load with the program, before anything else can start.
using TimerPeriodFunction = UINT(WINAPI*)(UINT);
TimerPeriodFunction TimerPeriodCall(const char* name)
{
    const HMODULE winmm = LoadLibraryW(L"winmm.dll");
    if (winmm == nullptr) return nullptr;
    return reinterpret_cast<TimerPeriodFunction>(reinterpret_cast<void*>(GetProcAddress(winmm, name)));
}

void CreatePacingTimer()
{
    PacingDevice.timer =
        CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    double margin = HighResolutionMarginMilliseconds;
    if (PacingDevice.timer == nullptr) {
        PacingDevice.timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        const TimerPeriodFunction beginPeriod = TimerPeriodCall("timeBeginPeriod");
        PacingDevice.raisedTimerResolution = beginPeriod != nullptr && beginPeriod(1) == TIMERR_NOERROR;
        margin = OrdinaryMarginMilliseconds;
    }
    Platform.sleepMarginTicks = static_cast<int64_t>(margin * static_cast<double>(FramePacing.ticksPerSecond) / 1000.0);
}

// Without the swap chain's frame-latency waitable, the device's queue is limited to one frame where the driver
// honours it (DXVK does; Wine's own Direct3D shows no effect).
void LimitDriverQueue(ID3D11Device* device)
{
    ComPtr<IDXGIDevice1> dxgiDevice;
    if (SUCCEEDED(device->QueryInterface(IID_PPV_ARGS(&dxgiDevice)))) dxgiDevice->SetMaximumFrameLatency(1);
}

// The gate the platform can offer: the frame-latency waitable, else an event query, else none.
FrameGate PrepareGate(ID3D11Device* device, ID3D11DeviceContext* context, HANDLE frameLatencyWaitable)
{
    if (frameLatencyWaitable != nullptr) {
        PacingDevice.frameLatencyWaitable = frameLatencyWaitable;
        return FrameGate::FrameLatencyWaitable;
    }
    if (device == nullptr || context == nullptr) return FrameGate::None;
    const D3D11_QUERY_DESC description = {D3D11_QUERY_EVENT, 0};
    if (FAILED(device->CreateQuery(&description, &PacingDevice.frameDone))) return FrameGate::None;
    PacingDevice.context = context;
    LimitDriverQueue(device);
    return FrameGate::EventQuery;
}

}  // namespace

void StartFramePacing(ID3D11Device* device, ID3D11DeviceContext* context, HANDLE frameLatencyWaitable)
{
    const FrameGate gate = Settings.LowLatency ? PrepareGate(device, context, frameLatencyWaitable) : FrameGate::None;
    ConfigureFramePacing(FramePacing, HighResolutionCounterFrequency(), Settings.MaxFrameRate, Settings.LowLatency,
                         gate);
    if (!FramePacingEnabled(FramePacing)) return;

    Platform.readCounter = ReadHighResolutionCounter;
    Platform.previousFrameDone = PreviousFrameDone;
    Platform.waitOnFrameLatencyWaitable = WaitOnFrameLatencyWaitable;
    Platform.yield = GiveUpTimeSlice;
    Platform.sleepUntil = SleepUntil;
    CreatePacingTimer();
}

int64_t PaceFrame()
{
    return PaceFrame(FramePacing, Platform);
}

void EndPacedFrame(int64_t presentStart, int64_t presentEnd, bool queued)
{
    NoteFramePresented(FramePacing, presentStart, presentEnd, queued);
    if (!PacingDevice.frameDone || !PacingDevice.context) return;
    PacingDevice.context->End(PacingDevice.frameDone.Get());
    PacingDevice.frameSubmitted = true;
}

void StopFramePacing()
{
    PacingDevice.frameLatencyWaitable = nullptr;
    PacingDevice.frameDone.Reset();
    PacingDevice.context.Reset();
    PacingDevice.frameSubmitted = false;
    if (PacingDevice.timer != nullptr) CloseHandle(PacingDevice.timer);
    PacingDevice.timer = nullptr;
    if (PacingDevice.raisedTimerResolution) {
        if (const TimerPeriodFunction endPeriod = TimerPeriodCall("timeEndPeriod")) endPeriod(1);
    }
    PacingDevice.raisedTimerResolution = false;
}
