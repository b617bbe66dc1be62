// The main loop's drain of the window message queue, and its wait while nothing can be seen.
// Windows-only.
#include "app/message_queue_win32.h"

#include "base/high_resolution_counter_win32.h"
#include "framelog/frame_log_win32.h"
#include "gfx/swap_chain_win32.h"
#include "input/raw_input_win32.h"
#include "pacing/run_length.h"

#include <windows.h>

bool DrainMessages(bool running, int& quitCode)
{
    MSG message = {};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Keep the quit code now: the messages that follow it in this pass overwrite the record.
            running = false;
            quitCode = static_cast<int>(message.wParam);
        } else if (message.message == WM_INPUT) {
            // Raw input is read here and never dispatched; its result is informational.
            MarkRawInputTakenFromQueue();
            HandleRawInput(message);
        } else {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return running;
}

bool WaitWhileHidden(HWND window, bool& occluded, LoopWait& wait)
{
    const bool minimised = IsIconic(window) != FALSE;
    if (!minimised) {
        if (occluded && SwapChainVisibleAgain()) occluded = false;
        if (!occluded) return false;
    }
    const int64_t ticksPerSecond = HighResolutionCounterFrequency();
    const int64_t start = ReadHighResolutionCounter();
    const DWORD timeout = HiddenWaitMilliseconds(minimised, RunTicksLeft(RunLength, start), ticksPerSecond);
    // MWMO_INPUTAVAILABLE also wakes for messages that arrived before the wait began.
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    ExtendLoopWait(wait, start, ReadHighResolutionCounter(), ticksPerSecond);
    return true;
}
