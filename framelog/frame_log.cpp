// The frame log's marks and summary figures (see frame_log.h). Portable.
#include "framelog/frame_log.h"

namespace {

// Every frame presented while the log is open, for the summary: the frame loop's alone, so the
// rows the queue had no room for are in it as well.
FrameSummaryAccumulator Summary;

double ToMilliseconds(int64_t ticks, int64_t ticksPerSecond)
{
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(ticksPerSecond);
}

uint32_t HeldSlot(uint64_t frame)
{
    return static_cast<uint32_t>(frame % FrameLogGpuWaitFrames);
}

// Adds the oldest waiting row's frame to the summary and queues the row. The summary describes
// the frames, not the file: a frame counts whether or not its row finds room in the queue. A few
// integer steps into fixed bins, no allocation.
void ReleaseOldestRow(FrameTimingRecord& t)
{
    const FrameLogRow& row = t.held[HeldSlot(t.firstHeld)];
    if (FrameLogWriterRunning()) {
        Summary.AddFrame(ToMilliseconds(row.frameTicks, t.ticksPerSecond),
                         row.inputs > 0 ? ToMilliseconds(row.latencyTicks, t.ticksPerSecond) : -1,
                         row.gpuNanoseconds >= 0 ? static_cast<double>(row.gpuNanoseconds) / 1e6 : -1);
        QueueFrameLogRow(row);
    }
    ++t.firstHeld;
    --t.heldCount;
}

// Releases the waiting rows, oldest first, while the oldest has its figure or has waited long
// enough: the rows leave in frame order.
void ReleaseSettledRows(FrameTimingRecord& t)
{
    while (t.heldCount > 0) {
        const bool waitedEnough = t.frames - t.firstHeld >= FrameLogGpuWaitFrames;
        if (!t.settled[HeldSlot(t.firstHeld)] && !waitedEnough) return;
        ReleaseOldestRow(t);
    }
}

}  // namespace

FrameTimingRecord FrameTiming;

void StartFrameTiming(int64_t ticksPerSecond)
{
    FrameTiming = FrameTimingRecord{};
    FrameTiming.active = ticksPerSecond > 0;
    FrameTiming.ticksPerSecond = ticksPerSecond;
}

void NoteRawInputTakenFromQueue(int64_t now)
{
    FrameTimingRecord& t = FrameTiming;
    if (!t.active) return;
    if (t.pendingInputs == 0) t.oldestInput = now;
    ++t.pendingInputs;
}

void NoteLoopWait(int64_t waitedTicks)
{
    FrameTimingRecord& t = FrameTiming;
    if (!t.active || waitedTicks < 0) return;
    t.waited = true;
    t.waitedTicks += waitedTicks;
}

void NoteFramePaced(int64_t pacedTicks)
{
    if (FrameTiming.active) FrameTiming.pacedTicks = pacedTicks;
}

void NoteFrameWorkStart(int64_t now)
{
    FrameTimingRecord& t = FrameTiming;
    if (!t.active) return;
    if (t.frames == 0) {
        t.firstWorkStart = now;
        t.waited = false;
        t.waitedTicks = 0;
    }
    t.workStart = now;
}

void NotePresentStart(int64_t now)
{
    if (FrameTiming.active) FrameTiming.presentStart = now;
}

void NotePresentEnd(int64_t now)
{
    FrameTimingRecord& t = FrameTiming;
    if (!t.active) return;
    FrameLogRow row;
    row.frame = t.frames;
    row.endTicks = now - t.firstWorkStart;
    // The first frame has no earlier Present: it counts from the start of its own work, so the
    // frame times and the waits add up to the time since the start of the first frame.
    row.frameTicks = now - (t.frames == 0 ? t.firstWorkStart : t.previousPresentEnd) - t.waitedTicks;
    row.waitedTicks = t.waited ? t.waitedTicks : -1;
    row.presentTicks = now - t.presentStart;
    row.workTicks = t.presentStart - t.workStart;
    row.inputs = t.pendingInputs;
    row.latencyTicks = t.pendingInputs > 0 ? now - t.oldestInput : -1;
    row.pacedTicks = t.pacedTicks;

    t.pendingInputs = 0;
    t.waited = false;
    t.waitedTicks = 0;
    t.pacedTicks = -1;
    t.previousPresentEnd = now;
    ++t.frames;
    t.lastRow = row;
    if (t.heldCount == 0) t.firstHeld = row.frame;
    t.held[HeldSlot(row.frame)] = row;
    t.settled[HeldSlot(row.frame)] = !t.gpuTimed || t.noGpuTime;
    t.noGpuTime = false;
    ++t.heldCount;
    ReleaseSettledRows(t);
}

void ExpectGpuFrameTimes(bool expected)
{
    FrameTiming.gpuTimed = expected;
}

void NoteGpuFrameTime(uint64_t frame, int64_t nanoseconds)
{
    FrameTimingRecord& t = FrameTiming;
    if (!t.active) return;
    if (frame == t.frames) {
        // The frame being built: its row does not exist yet.
        t.noGpuTime = nanoseconds < 0;
        return;
    }
    if (t.heldCount == 0 || frame < t.firstHeld || frame - t.firstHeld >= t.heldCount) return;
    t.held[HeldSlot(frame)].gpuNanoseconds = nanoseconds >= 0 ? nanoseconds : -1;
    t.settled[HeldSlot(frame)] = true;
    if (frame == t.firstHeld) ReleaseSettledRows(t);
}

void NoteFrameRefused()
{
    if (FrameTiming.active) ++FrameTiming.refusedFrames;
}

bool OpenFrameLog(std::FILE* file)
{
    if (!StartFrameLogWriter(file, FrameTiming.ticksPerSecond)) return false;
    Summary.Clear();
    return true;
}

bool FrameLogIsOpen()
{
    return FrameLogWriterRunning();
}

bool CloseFrameLog()
{
    if (!FrameLogWriterRunning()) return false;
    // The run is over: no more figures come.
    while (FrameTiming.heldCount > 0) ReleaseOldestRow(FrameTiming);
    return StopFrameLogWriter();
}

FrameSummary SummarizeFrameLog()
{
    FrameSummary summary = Summary.Summarize();
    summary.refusedFrames = FrameTiming.refusedFrames;
    summary.unwrittenRows = DroppedFrameLogRows();
    return summary;
}
