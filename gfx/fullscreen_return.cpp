// The bookkeeping of a return to full screen (see fullscreen_return.h). Portable.
#include "gfx/fullscreen_return.h"

ReturnStep ReadModeChangeResult(ResultCode result)
{
    if (Failed(result)) return ReturnStep::Refused;
    return result == ModeChangeInProgress ? ReturnStep::TryLater : ReturnStep::Done;
}

void RequestReturn(FullscreenReturnRecord& record, int64_t now)
{
    record.pending = true;
    record.requestedAt = now;
}

void NoteReturnAttempt(FullscreenReturnRecord& record, ReturnStep outcome, int64_t now)
{
    // A refusal is not tried again on the next frame: the same reason would most likely refuse it
    // again, and the next activation asks anew.
    record.pending = outcome == ReturnStep::TryLater && now - record.requestedAt < FullscreenReturnMilliseconds;
}
