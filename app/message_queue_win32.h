// The main loop's drain of the window message queue, and its wait while nothing of a frame can be
// seen. Windows-only.
#pragma once

#include "pacing/loop_wait.h"

#include <windows.h>

// Handles every queued message of the thread without waiting: WM_INPUT goes to HandleRawInput and
// is not dispatched, the quit message is taken but not dispatched, every other message is
// translated and dispatched. Returns false once a quit message was taken in this pass, and then
// stores that message's code in quitCode; the messages after it are still handled.
bool DrainMessages(bool running, int& quitCode);

// Nothing of a frame can be seen while the window is minimised, or while the last Present found it
// covered (occluded: another window over it, the screen locked); with VSync off the loop would
// still keep a core busy. Minimised, this sleeps until the next message arrives. Covered, it first
// asks whether the window can be seen again (then occluded becomes false and nothing waits), and
// otherwise sleeps until the next message or OccludedCheckMilliseconds, whichever comes first.
// Neither sleep lasts past the end of a timed run (--seconds). The caller drains the messages and
// asks again, so Escape and closing still work. Adds the time slept to wait; returns true when it
// slept, false at once when a frame can be drawn.
bool WaitWhileHidden(HWND window, bool& occluded, LoopWait& wait);
