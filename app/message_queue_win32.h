// The main loop's drain of the window message queue. Windows-only.
#pragma once

// Handles every queued message of the thread without waiting: WM_INPUT goes to HandleRawInput and
// is not dispatched, the quit message is taken but not dispatched, every other message is
// translated and dispatched. Returns false once a quit message was taken in this pass, and then
// stores that message's code in quitCode; the messages after it are still handled.
bool DrainMessages(bool running, int& quitCode);
