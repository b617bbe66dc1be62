// Start-up work on a thread of its own (see background_work_win32.h). Windows-only.
#include "gfx/background_work_win32.h"

BackgroundWork::~BackgroundWork()
{
    if (thread_ != nullptr) CloseHandle(thread_);
}

DWORD WINAPI BackgroundWork::Run(void* self)
{
    static_cast<BackgroundWork*>(self)->work_();
    return 0;
}

void BackgroundWork::Start(void (*work)())
{
    if (work_ != nullptr || work == nullptr) return;
    work_ = work;
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

bool BackgroundWork::Finish()
{
    if (work_ == nullptr) return false;
    if (finished_) return true;
    if (thread_ != nullptr) {
        WaitForSingleObject(thread_, INFINITE);
    } else {
        work_();
    }
    finished_ = true;
    return true;
}
