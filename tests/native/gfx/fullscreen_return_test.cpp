// The bookkeeping of a return to full screen: what a result of the display-mode calls means, how
// long a return that meets a transition under way or a failed step stays pending, and when a failed
// step has failed for good.
#include "gfx/fullscreen_return.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct ResultCase {
    ResultCode result;
    ReturnStep step;
};

TEST(FullscreenReturn, AModeChangeInProgressIsASuccessCodeThatMeansTryLater)
{
    const ResultCase cases[] = {
        {0, ReturnStep::Done},                                        // S_OK
        {1, ReturnStep::Done},                                        // S_FALSE
        {0x087A0001, ReturnStep::Done},                               // another DXGI status
        {ModeChangeInProgress, ReturnStep::TryLater},                 // DXGI_STATUS_MODE_CHANGE_IN_PROGRESS
        {static_cast<ResultCode>(0x887A0022u), ReturnStep::Refused},  // DXGI_ERROR_NOT_CURRENTLY_AVAILABLE
        {static_cast<ResultCode>(0x887A0001u), ReturnStep::Refused},  // DXGI_ERROR_INVALID_CALL
        {static_cast<ResultCode>(0x80004005u), ReturnStep::Refused},  // E_FAIL
    };
    // The status and the error of the same number differ only in the failure bit.
    EXPECT_FALSE(Failed(ModeChangeInProgress));
    for (const ResultCase& c : cases) {
        EXPECT_EQ(ReadModeChangeResult(c.result), c.step) << std::hex << c.result;
    }
}

struct AttemptCase {
    ReturnStep outcome;
    int64_t at;  // milliseconds after the request
    bool pending;
    bool failedForGood;
};

TEST(FullscreenReturn, ATransitionUnderWayOrAFailedStepKeepsTheReturnPendingForTwoSeconds)
{
    const AttemptCase cases[] = {
        {ReturnStep::Done, 0, false, false},
        {ReturnStep::Refused, 0, false, false},
        {ReturnStep::TryLater, 0, true, false},
        {ReturnStep::TryLater, FullscreenReturnMilliseconds - 1, true, false},
        // Given up: left for the next activation, nothing to report.
        {ReturnStep::TryLater, FullscreenReturnMilliseconds, false, false},
        {ReturnStep::TryLater, FullscreenReturnMilliseconds * 5, false, false},
        {ReturnStep::Refused, 1, false, false},
        // The picture is stuck: tried again while the time lasts, then reported.
        {ReturnStep::Failed, 0, true, false},
        {ReturnStep::Failed, FullscreenReturnMilliseconds - 1, true, false},
        {ReturnStep::Failed, FullscreenReturnMilliseconds, false, true},
        {ReturnStep::Failed, FullscreenReturnMilliseconds * 5, false, true},
    };
    constexpr int64_t requested = 123456789;
    for (const AttemptCase& c : cases) {
        FullscreenReturnRecord record;
        EXPECT_FALSE(record.pending);
        RequestReturn(record, requested);
        EXPECT_TRUE(record.pending);
        EXPECT_EQ(NoteReturnAttempt(record, c.outcome, requested + c.at), c.failedForGood)
            << static_cast<int>(c.outcome) << " at " << c.at;
        EXPECT_EQ(record.pending, c.pending) << static_cast<int>(c.outcome) << " at " << c.at;
    }
}

TEST(FullscreenReturn, ANewActivationStartsTheTimeAgain)
{
    FullscreenReturnRecord record;
    RequestReturn(record, 0);
    NoteReturnAttempt(record, ReturnStep::TryLater, 1500);
    ASSERT_TRUE(record.pending);
    RequestReturn(record, 1800);
    NoteReturnAttempt(record, ReturnStep::TryLater, 3000);
    EXPECT_TRUE(record.pending);
    NoteReturnAttempt(record, ReturnStep::TryLater, 1800 + FullscreenReturnMilliseconds);
    EXPECT_FALSE(record.pending);
}

}  // namespace
