// The main loop's return to full screen, as a wait of the loop. Windows-only.
#include "app/fullscreen_return_wait_win32.h"

#include "base/high_resolution_counter_win32.h"
#include "gfx/swap_chain_win32.h"

bool ReturnToFullscreenAsWait(LoopWait& wait)
{
    if (!FullscreenReturnPending()) return true;
    const int64_t start = ReadHighResolutionCounter();
    const bool framesGoOn = TryFullscreenReturn();
    // An activation that found the chain still full screen asked one question: no wait, and the
    // frame-time graph's line goes on unbroken.
    if (FullscreenReturnActed()) ExtendLoopWait(wait, start, ReadHighResolutionCounter(), HighResolutionCounterFrequency());
    return framesGoOn;
}
