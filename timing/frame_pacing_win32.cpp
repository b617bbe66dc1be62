// Frame pacing on Windows (see frame_pacing_win32.h). Windows-only.
#include "timing/frame_pacing_win32.h"

#include "timing/frame_pacing.h"
#include "base/high_resolution_counter_win32.h"
#include "base/settings.h"

#include <windows.h>
#include <d3d11.h>
#include <dxgi.h>
#include <wrl/client.h>
#include <timeapi.h>

// Windows 10 1803 and later; older systems refuse the flag, and the timer then falls back.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

using Microsoft::WRL::ComPtr;

namespace {

struct PacingDeviceRecord {
    ComPtr<ID3D11DeviceContext> context;  // the program's immediate context, handed in
    ComPtr<ID3D11Query> frameDone;        // ended after every Present
    bool frameSubmitted = false;          // frameDone has been ended at least once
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

void CreatePacingTimer()
{
    PacingDevice.timer =
        CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    double margin = HighResolutionMarginMilliseconds;
    if (PacingDevice.timer == nullptr) {
        PacingDevice.timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        PacingDevice.raisedTimerResolution = timeBeginPeriod(1) == TIMERR_NOERROR;
        margin = OrdinaryMarginMilliseconds;
    }
    Platform.sleepMarginTicks = static_cast<int64_t>(margin * static_cast<double>(FramePacing.ticksPerSecond) / 1000.0);
}

void LimitDriverQueue(ID3D11Device* device)
{
    ComPtr<IDXGIDevice1> dxgiDevice;
    if (SUCCEEDED(device->QueryInterface(IID_PPV_ARGS(&dxgiDevice)))) dxgiDevice->SetMaximumFrameLatency(1);
}

}  // namespace

void StartFramePacingOnDevice(ID3D11Device* device, ID3D11DeviceContext* context)
{
    StartFramePacing(FramePacing, HighResolutionCounterFrequency(), Settings.MaxFrameRate, Settings.LowLatency);
    if (!FramePacingEnabled(FramePacing)) return;

    Platform.readCounter = ReadHighResolutionCounter;
    Platform.previousFrameDone = PreviousFrameDone;
    Platform.yield = GiveUpTimeSlice;
    Platform.sleepUntil = SleepUntil;
    CreatePacingTimer();
    if (Settings.LowLatency && device != nullptr && context != nullptr) {
        const D3D11_QUERY_DESC description = {D3D11_QUERY_EVENT, 0};
        if (SUCCEEDED(device->CreateQuery(&description, &PacingDevice.frameDone))) PacingDevice.context = context;
        LimitDriverQueue(device);
    }
}

int64_t HoldFrameBack()
{
    if (!FramePacingEnabled(FramePacing)) return -1;
    return PaceFrame(FramePacing, Platform);
}

void MarkFrameSubmitted()
{
    if (!PacingDevice.frameDone || !PacingDevice.context) return;
    PacingDevice.context->End(PacingDevice.frameDone.Get());
    PacingDevice.frameSubmitted = true;
}

void StopFramePacing()
{
    PacingDevice.frameDone.Reset();
    PacingDevice.context.Reset();
    PacingDevice.frameSubmitted = false;
    if (PacingDevice.timer != nullptr) CloseHandle(PacingDevice.timer);
    PacingDevice.timer = nullptr;
    if (PacingDevice.raisedTimerResolution) timeEndPeriod(1);
    PacingDevice.raisedTimerResolution = false;
}
