// Raw keyboard, mouse, game pad and joystick input of the main window: registration at start-up
// and the reading of every WM_INPUT message. Windows only.
#pragma once

#include "base/result_code.h"
#include "input/mouse_keyboard_input.h"

#include <windows.h>

// Start-up stage: registers raw input and probes the controllers, then binds the configured keys.
// 0, or the negative status of the failed registration (the keys then stay unbound).
ResultCode RegisterHidObjects();

// Registers the main window for raw input from mice (without legacy mouse messages), keyboards,
// game pads and joysticks, then probes the four controllers. 0 or a negative status.
ResultCode InitializeRidObjects();

// Takes back the mouse's raw-input registration (RIDEV_REMOVE). The RAWINPUTDEVICE page: with
// RIDEV_NOLEGACY the application does not get the legacy mouse messages, and a message box's
// buttons are clicked with those. Once the registration has succeeded, every "Error" box runs this
// first (ReturnMouseToSystem, base/pointer_capture_win32.h); each such box ends the run or comes
// at its end, so the mouse is not registered again.
void WithdrawMouseRawInput();

// Reads the raw input behind one WM_INPUT message and applies it. A message that cannot be read
// is dropped; the result (0, or the status of a short read) is for information only.
ResultCode HandleRawInput(const MSG& message);

// The primary screen's and the virtual desktop's sizes in pixels, over which absolute mice spread
// their coordinates.
AbsoluteMouseSpan ReadAbsoluteMouseSpan();
