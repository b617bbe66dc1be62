// The main loop's drain of the window message queue. Windows-only.
#pragma once

#include <windows.h>

// Handles every queued message of the thread without waiting: WM_INPUT goes to HandleRawInput and
// is not dispatched, the quit message is taken but not dispatched, every other message is
// translated and dispatched. Returns false once a quit message was taken in this pass, and then
// stores that message's code in quitCode; the messages after it are still handled.
bool DrainMessages(bool running, int& quitCode);

// While the window is minimised nothing of a frame can be seen, and with VSync off the loop
// would still keep a core busy: this sleeps until the next message arrives instead (the caller
// drains it and asks again). Returns true when it waited, false at once for a window on screen.
bool WaitWhileMinimised(HWND window);
