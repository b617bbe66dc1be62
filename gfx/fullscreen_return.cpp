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

bool NoteReturnAttempt(FullscreenReturnRecord& record, ReturnStep outcome, int64_t now)
{
    // A refusal is not tried again on the next frame: the same reason would most likely refuse it
    // again, and the next activation asks anew. A failed step is: the picture is stuck until it
    // succeeds.
    const bool again = outcome == ReturnStep::TryLater || outcome == ReturnStep::Failed;
    record.pending = again && now - record.requestedAt < FullscreenReturnMilliseconds;
    return outcome == ReturnStep::Failed && !record.pending;
}
