// The GPU's time of each frame on Windows (see gpu_frame_timer_win32.h). Windows-only.
#include "framelog/gpu_frame_timer_win32.h"

#include "base/settings.h"
#include "framelog/frame_log.h"
#include "framelog/frame_time_history.h"
#include "framelog/gpu_frame_timer.h"

#include <windows.h>

#include <d3d11.h>
#include <wrl/client.h>

#include <array>

using Microsoft::WRL::ComPtr;

namespace {

// A build with VANTOREL_NO_GPU_TIMING defined issues no query: the benchmark's measure of what the
// timing costs (docs/benchmarks.md, "GPU time").
#ifdef VANTOREL_NO_GPU_TIMING
constexpr bool TimingBuiltIn = false;
#else
constexpr bool TimingBuiltIn = true;
#endif

// How long the way down waits for the last frames' figures: longer than any frame here.
constexpr DWORD FinishWaitMilliseconds = 500;

struct GpuQuerySet {
    ComPtr<ID3D11Query> disjoint;  // around the frame: the frequency, and whether it held
    ComPtr<ID3D11Query> start;     // before the clear
    ComPtr<ID3D11Query> end;       // after the last draw
};

struct GpuTimingDeviceRecord {
    ComPtr<ID3D11DeviceContext> context;
    std::array<GpuQuerySet, GpuQuerySetCount> sets;
    UINT getDataFlags = D3D11_ASYNC_GETDATA_DONOTFLUSH;
};

GpuTimingDeviceRecord GpuTimingDevice;

bool BeginSet(uint32_t set)
{
    ID3D11DeviceContext* const context = GpuTimingDevice.context.Get();
    const GpuQuerySet& queries = GpuTimingDevice.sets[set];
    context->Begin(queries.disjoint.Get());
    context->End(queries.start.Get());
    return true;
}

void EndSet(uint32_t set)
{
    ID3D11DeviceContext* const context = GpuTimingDevice.context.Get();
    const GpuQuerySet& queries = GpuTimingDevice.sets[set];
    context->End(queries.end.Get());
    context->End(queries.disjoint.Get());
}

// S_OK: in; S_FALSE: not yet; anything else (a lost device, a query the driver cannot answer):
// never.
GpuQueryAnswer Answer(HRESULT result)
{
    if (result == S_OK) return GpuQueryAnswer::Ready;
    if (result == S_FALSE) return GpuQueryAnswer::NotReady;
    return GpuQueryAnswer::Failed;
}

GpuQueryAnswer ReadSet(uint32_t set, GpuTimestamps& out)
{
    ID3D11DeviceContext* const context = GpuTimingDevice.context.Get();
    const GpuQuerySet& queries = GpuTimingDevice.sets[set];
    const UINT flags = GpuTimingDevice.getDataFlags;
    // The disjoint query ends last: once it is in, so are the timestamps before it, but each is
    // still asked in its own right.
    D3D11_QUERY_DATA_TIMESTAMP_DISJOINT disjoint{};
    GpuQueryAnswer answer = Answer(context->GetData(queries.disjoint.Get(), &disjoint, sizeof disjoint, flags));
    if (answer != GpuQueryAnswer::Ready) return answer;
    UINT64 start = 0, end = 0;
    answer = Answer(context->GetData(queries.start.Get(), &start, sizeof start, flags));
    if (answer != GpuQueryAnswer::Ready) return answer;
    answer = Answer(context->GetData(queries.end.Get(), &end, sizeof end, flags));
    if (answer != GpuQueryAnswer::Ready) return answer;
    out.disjoint = disjoint.Disjoint != FALSE;
    out.frequency = disjoint.Frequency;
    out.start = start;
    out.end = end;
    return GpuQueryAnswer::Ready;
}

bool CreateQuery(ID3D11Device* device, D3D11_QUERY kind, ComPtr<ID3D11Query>& query)
{
    D3D11_QUERY_DESC description{};
    description.Query = kind;
    return SUCCEEDED(device->CreateQuery(&description, query.ReleaseAndGetAddressOf()));
}

// Hands the figures collected now to the frame log and the graph.
void HandOnFigures()
{
    GpuFrameTime figures[GpuQuerySetCount];
    const uint32_t count = CollectGpuFrameTimes(GpuFrameTimer, figures);
    for (uint32_t i = 0; i < count; ++i) {
        NoteGpuFrameTime(figures[i].frame, figures[i].nanoseconds);
        if (figures[i].nanoseconds >= 0)
            SetFrameGpuTime(FrameTimeHistory, figures[i].frame, static_cast<double>(figures[i].nanoseconds) / 1e6);
    }
}

bool AnySetWaiting()
{
    for (const GpuFrameTimerRecord::Set& set : GpuFrameTimer.sets)
        if (set.state == GpuSetState::Waiting) return true;
    return false;
}

}  // namespace

void StartGpuFrameTiming(ID3D11Device* device, ID3D11DeviceContext* context)
{
    GpuFrameTimer = GpuFrameTimerRecord{};
    // Only where the figures are shown: on DXVK the queries cost 4 to 8 % of the frame rate
    // (docs/benchmarks.md, "GPU time"), since its GetData flushes the context for a query that is
    // not in yet, whatever the flags say.
    if (!FrameLogIsOpen() && !Settings.FrameTimeGraph) return;
    if (!TimingBuiltIn || device == nullptr || context == nullptr) return;
    for (GpuQuerySet& set : GpuTimingDevice.sets) {
        if (!CreateQuery(device, D3D11_QUERY_TIMESTAMP_DISJOINT, set.disjoint) ||
            !CreateQuery(device, D3D11_QUERY_TIMESTAMP, set.start) || !CreateQuery(device, D3D11_QUERY_TIMESTAMP, set.end)) {
            GpuTimingDevice = GpuTimingDeviceRecord{};
            return;
        }
    }
    GpuTimingDevice.context = context;
    GpuQuerySource source;
    source.beginSet = BeginSet;
    source.endSet = EndSet;
    source.readSet = ReadSet;
    StartGpuFrameTimer(GpuFrameTimer, source);
    ExpectGpuFrameTimes(GpuFrameTimer.active);
}

void MarkGpuFrameStart()
{
    if (!GpuFrameTimer.active) return;
    HandOnFigures();
    const uint64_t frame = GpuFrameTimer.frames;
    // A frame that finds no free set will have no figure: its row need not wait for one.
    if (!BeginGpuFrame(GpuFrameTimer)) NoteGpuFrameTime(frame, -1);
}

void MarkGpuFrameEnd()
{
    EndGpuFrame(GpuFrameTimer);
}

void FinishGpuFrameTiming()
{
    if (GpuFrameTimer.active) {
        // The loop is over: waiting costs no frame now, and the flush sends the last frames' work
        // on if the driver still holds it.
        GpuTimingDevice.getDataFlags = 0;
        const ULONGLONG deadline = GetTickCount64() + FinishWaitMilliseconds;
        do {
            HandOnFigures();
            if (!AnySetWaiting()) break;
            Sleep(1);
        } while (GetTickCount64() < deadline);
    }
    GpuFrameTimer = GpuFrameTimerRecord{};
    // Released here, before the device: CleanD3D11 releases the graphics in a fixed order.
    for (GpuQuerySet& set : GpuTimingDevice.sets) {
        set.disjoint.Reset();
        set.start.Reset();
        set.end.Reset();
    }
    GpuTimingDevice.context.Reset();
}
