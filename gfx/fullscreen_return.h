// The bookkeeping of a return to full screen: whether one is waiting to be tried, what a result of
// the display-mode calls means for it, what of it is still owed once the swap chain is full screen
// again, and how long it is tried again. Portable; the calls themselves are made by
// TryFullscreenReturn (swap_chain_win32.h).
#pragma once

#include "base/result_code.h"
#include "base/settings.h"  // WindowRectangle

#include <cstdint>

// DXGI_STATUS_MODE_CHANGE_IN_PROGRESS: ResizeTarget or SetFullscreenState was called while a
// full-screen or windowed transition was under way and did nothing. A success code, so FAILED()
// lets it through.
constexpr ResultCode ModeChangeInProgress = 0x087A0008;

// A return that keeps meeting a transition under way, or whose buffers or view keep failing, is
// tried on every frame until this long after the activation that asked for it.
constexpr int64_t FullscreenReturnMilliseconds = 2000;

// What one call of a return, or one whole attempt, came to.
enum class ReturnStep {
    Done,      // the call did its part; for an attempt, the swap chain is full screen again
    TryLater,  // a transition was under way: nothing happened, a later frame tries again
    Refused,   // a failure (another program holds the screen, the window has no focus)
    // The chain is full screen, but its buffers could not be made again or the back buffer has no
    // view: the picture is stuck. Tried again on later frames; a failure that lasts ends the run.
    Failed,
};

// What a result of ResizeTarget or SetFullscreenState means for the return.
ReturnStep ReadModeChangeResult(ResultCode result);

struct FullscreenReturnRecord {
    bool pending = false;
    int64_t requestedAt = 0;  // milliseconds, on the clock the attempts are noted with
    // The chain went back to full screen but its buffers were not made again (buffersOwed), or
    // the back buffer has no view (viewOwed): later attempts finish that, though they find the
    // chain full screen.
    bool buffersOwed = false;
    bool viewOwed = false;
    // The full-screen state the back buffers were last made for (ResizeBuffers): a chain made
    // windowed starts with false. A chain found in the other state is resized before it presents.
    bool buffersFullscreen = false;
    // ResizeTarget sized the still windowed window for the mode (windowMoved), and this was its
    // rectangle before, in screen pixels: put back when the chain does not go full screen after all.
    bool windowMoved = false;
    WindowRectangle windowBefore;
    // The last attempt found something to do (the chain windowed, buffers or a view owed); one that
    // found the chain full screen with nothing owed only asked, and took no time worth leaving out
    // of a frame.
    bool lastAttemptActed = false;
};

// An activation asks for a return; a return already waiting starts its time again.
void RequestReturn(FullscreenReturnRecord& record, int64_t now);

// Notes an attempt made at `now`: it stays pending only after a transition under way or a failed
// step, and only until FullscreenReturnMilliseconds after the request. True when the return has
// failed for good: a step still failed when its time was up (the caller reports it).
bool NoteReturnAttempt(FullscreenReturnRecord& record, ReturnStep outcome, int64_t now);
