// Game controller polling: reads a controller's pad state, turns the thumbsticks into dead-zoned
// axis values and moves the sixteen button and trigger controls through the state machine.
// Portable: the read goes through a replaceable function (XInputGetState on Windows).
#pragma once

#include "input/controls.h"

#include <cstdint>

// Reads the pad of one user index into state; 0 when a controller answers, anything else when
// none does (the platform answers ERROR_DEVICE_NOT_CONNECTED).
using ReadPadStateFunction = uint32_t (*)(uint32_t userIndex, PadState* state);
// XInputGetState on Windows; tests replace it to script a controller.
extern ReadPadStateFunction ReadPadState;

// Start-up probe: gives block i the user index i and records whether it answers; the pad states
// are not touched.
void ProbeControllers();

// Re-reads one controller. A failed read clears the pad state, the stick values and the trigger
// copies and marks the block disconnected, leaving its records as they are. An index that did not
// answer is asked again only once a second has passed since (by ReadPressClock); until then the
// poll leaves the block as that read left it.
void PollController(ControllerBlock& block);

// Polls controllers 0 to 3 in order, connected or not (an empty index at most once a second).
void PollControllers();

// Lets go of every controller button and trigger that is not Idle and centres the sticks and the
// trigger values, as a poll that found the pad at rest would. Called when the window loses the
// focus: raw input stops arriving then, so no poll would see a held button let go or a deflected
// stick come back, and they would stay applied while another program has the focus. The next
// game pad message after the focus returns polls the pads again.
void ReleaseControllers();
