// Fatal start-up errors: the two-level report (console error line, then a modal "Error" box) of a
// failing start-up step, and the result of the latest one; and the one "Error" box every failure of
// the program shows, during start-up or once the frames run. The texts are in error_text.h.
#pragma once

#include "base/error_code.h"
#include "base/result_code.h"

// The result of the most recent start-up stage (and of some of their steps).
extern ResultCode LastResult;

// Stores result in resultSlot; returns true when it is not negative. Otherwise writes the console
// error line, shows the code's message in a modal "Error" box owned by the main window and
// returns false.
bool CheckResult(ResultCode& resultSlot, ErrorCode code, ResultCode result);

// The check of one step of a start-up stage: keeps result in LastResult and, when it failed,
// reports it as CheckResult does. True when the step failed.
bool StepFailed(ErrorCode code, ResultCode result);

// A modal box titled "Error", with one OK button, owned by the main window while it exists (the
// run may end by its destruction), else by no window. It is the only way the program shows an
// "Error" box, so every one of them can be answered: first PrepareScreenForBox leaves full screen,
// then the pointer the frame loop hid and held inside the window is freed and shown, and the
// mouse's raw-input registration, which takes its legacy messages away, is withdrawn
// (FreePointer, pointer_capture_win32.h).
void FatalMessageBox(const wchar_t* text);

// Runs before every "Error" box. A swap chain in full screen would keep the box behind its
// picture while the program waits for an answer nobody can give; graphics sit above this layer,
// so the entry point connects the step that leaves full screen. Does nothing until then. It must
// do nothing once there is no swap chain (the end of the run's reports come after the graphics
// are released).
using BoxPreparationFunction = void (*)();
extern BoxPreparationFunction PrepareScreenForBox;
