// The out-of-line frame step of the benchmark (see frame_step.h).
#include "bench/frame_step.h"

#include "bench/scripted_frame.h"

namespace {
uint64_t SteppedFrames = 0;
}

void StepScriptedFrame(scripted_frame::ScriptedFrame& frame)
{
    frame.Run();
    ++SteppedFrames;
}

uint64_t SteppedFrameCount()
{
    return SteppedFrames;
}
