// The per-frame state machine of every control: press and release events, and the end-of-frame
// advance that makes Pressed last one frame before Held and Released one frame before Idle.
// Portable; press times come from the process clock (base/frame_clock.h) through a replaceable
// function.
#pragma once

#include "input/controls.h"

#include <cstdint>

// Milliseconds since process start, as the runtime's clock() gives them on Windows.
using PressClockFunction = int32_t (*)();
// Read at every press; tests replace it to script the time.
extern PressClockFunction ReadPressClock;
// What ReadPressClock is in the program: the process clock in the 32-bit press time, and -1 once
// that no longer holds it (after 24.8 days), as clock() itself gives (clock_t)(-1) from then on.
int32_t ReadPressClockFromProcessClock();

// Idle, Pressed or Released become Pressed with pressTime = now; Held stays as it is.
void PressControl(InputControl& record);
// Any state becomes Released with pressTime -1.
void ReleaseControl(InputControl& record);

// Pressed -> Held; Released -> Idle with pressTime -1; Held and Idle stay.
void AdvanceControlState(InputControl& record);
// The ten mouse and keyboard records, mouse buttons first, in table order.
void AdvanceMouseKeyboardStates();
// The records of every connected controller; a block whose last read failed is skipped.
void AdvanceControllerStates();

// Releases every mouse and keyboard control that is not Idle. Called when the window loses the
// focus: the up events of keys and buttons let go while another window has it never arrive.
void ReleaseMouseKeyboardControls();
