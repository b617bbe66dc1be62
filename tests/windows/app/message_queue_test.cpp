// The main loop's queue drain: the quit message's own code is kept although later messages of the
// same pass are still taken.
#include "app/message_queue_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(DrainMessagesTest, KeepsTheQuitCodeAndStillHandlesTheMessagesAfterIt)
{
    const DWORD thread = GetCurrentThreadId();
    PostThreadMessageW(thread, WM_APP, 7, 0);
    PostThreadMessageW(thread, WM_QUIT, 3, 0);
    PostThreadMessageW(thread, WM_APP + 1, 9, 0);
    int quitCode = -1;
    EXPECT_FALSE(DrainMessages(true, quitCode));
    EXPECT_EQ(quitCode, 3);
    MSG left = {};
    EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE));  // the queue was drained
}

TEST(DrainMessagesTest, WithoutAQuitMessageTheLoopGoesOnAndTheCodeIsUntouched)
{
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 5, 0);
    int quitCode = 42;
    EXPECT_TRUE(DrainMessages(true, quitCode));
    EXPECT_EQ(quitCode, 42);
}

}  // namespace
