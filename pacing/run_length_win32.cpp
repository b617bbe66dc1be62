// The timed run on Windows (see run_length_win32.h).
#include "pacing/run_length_win32.h"

#include "base/high_resolution_counter_win32.h"
#include "pacing/run_length.h"

#include <windows.h>

namespace {

bool QuitPosted = false;

}  // namespace

void StartRunClock()
{
    // Without a limit the clock is not started; RunTicksLeft then returns -1, which
    // RunLengthReached does not take for 0, so no quit is posted.
    if (RunLength.limitTicks >= 0) StartRunLength(RunLength, ReadHighResolutionCounter());
}

void PostQuitWhenRunIsOver(int64_t now)
{
    if (QuitPosted || !RunLengthReached(RunLength, now)) return;
    PostQuitMessage(0);
    QuitPosted = true;
}
