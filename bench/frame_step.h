// The frame as the benchmark calls it, kept out of line in a file of its own so that it stays
// one function in the binary: callgrind counts the instructions of exactly this function.
#pragma once

#include <cstdint>

namespace scripted_frame {
class ScriptedFrame;
}

// Runs one whole scripted frame.
void StepScriptedFrame(scripted_frame::ScriptedFrame& frame);

// How many frames StepScriptedFrame has run in this process.
uint64_t SteppedFrameCount();
