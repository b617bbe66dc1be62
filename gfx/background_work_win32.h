// A piece of start-up work run on a thread of its own, beside the start-up stages, and waited for
// by the stage that needs its result. Start-up leaves a core idle while its early stages load the
// system's libraries one after another; work that needs nothing of those stages runs there.
// Windows-only.
#pragma once

#include <windows.h>

class BackgroundWork {
public:
    BackgroundWork() = default;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;
    // The handle is closed, the thread not waited for: the process's end takes a thread still
    // running (its results live in storage that is never destroyed).
    ~BackgroundWork();

    // Starts work on a new thread, once; when no thread can be made, Finish runs it instead.
    void Start(void (*work)());
    // Waits until the work has run, running it on this thread when it never started. True when
    // work has run (now or before), false when Start was never called.
    bool Finish();

private:
    static DWORD WINAPI Run(void* self);
    void (*work_)() = nullptr;
    HANDLE thread_ = nullptr;
    bool finished_ = false;
};
