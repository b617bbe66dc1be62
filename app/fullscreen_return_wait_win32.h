// The main loop's return to full screen after an activation of the window, counted as the loop's
// wait. Here, in the layer that sees both, because the return is the swap chain's (gfx/) and the
// wait is the measured run's (timing/), and neither of those may know the other. Windows-only.
#pragma once

#include "pacing/loop_wait.h"

// With a return to full screen pending (the window was activated again), tries it
// (TryFullscreenReturn, gfx/swap_chain_win32.h). Its display-mode changes can take hundreds of
// milliseconds on a real display: the time counts as a wait of the loop, so that the next frame's
// step and time leave it out. False once the return failed for good and was reported in an
// "Error" box: the loop then ends, as it does after a lost device.
bool ReturnToFullscreenAsWait(LoopWait& wait);
