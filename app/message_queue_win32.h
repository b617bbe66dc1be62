// The main loop's drain of the window message queue, and its wait while nothing of a frame can be
// seen. Windows-only.
#pragma once

#include <windows.h>

#include <cstdint>

// Handles every queued message of the thread without waiting: WM_INPUT goes to HandleRawInput and
// is not dispatched, the quit message is taken but not dispatched, every other message is
// translated and dispatched. Returns false once a quit message was taken in this pass, and then
// stores that message's code in quitCode; the messages after it are still handled.
bool DrainMessages(bool running, int& quitCode);

// The loop's wait before a frame, read from the high-resolution counter: from the start of its
// first wait to the end of its last (a wait ends at every message, which the loop handles before
// it waits again). This is the one place that says a frame follows a wait and how long the wait
// was; the frame clock, the frame log and whatever else shows frame times take it from here.
struct LoopWait {
    bool waited = false;
    int64_t firstStart = 0;      // counter reading as the first wait began
    int64_t lastEnd = 0;         // counter reading as the last wait ended
    int64_t ticksPerSecond = 0;  // the counter's frequency

    int64_t Ticks() const { return lastEnd - firstStart; }
    double Milliseconds() const
    {
        return ticksPerSecond > 0 ? static_cast<double>(Ticks()) * 1000.0 / static_cast<double>(ticksPerSecond) : 0.0;
    }
};

// How often a covered window asks whether it can be seen again.
constexpr DWORD OccludedCheckMilliseconds = 100;

// Nothing of a frame can be seen while the window is minimised, or while the last Present found it
// covered (occluded: another window over it, the screen locked); with VSync off the loop would
// still keep a core busy. Minimised, this sleeps until the next message arrives. Covered, it first
// asks whether the window can be seen again (then occluded becomes false and nothing waits), and
// otherwise sleeps until the next message or OccludedCheckMilliseconds, whichever comes first.
// The caller drains the messages and asks again, so Escape and closing still work. Adds the time
// slept to wait; returns true when it slept, false at once when a frame can be drawn.
bool WaitWhileHidden(HWND window, bool& occluded, LoopWait& wait);
