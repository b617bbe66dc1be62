// The timed run on Windows: starts its clock when the main loop starts and ends the run as Escape
// would once it has lasted --seconds. Windows-only; the arithmetic is portable
// (pacing/run_length.cpp).
#pragma once

#include <cstdint>

// The main loop starts now: with --seconds given, the run's time counts from here.
void StartRunClock();
// Posts the quit message, once, when the run has lasted --seconds at counter reading now. The
// main loop asks after every Present and after every hidden wait.
void PostQuitWhenRunIsOver(int64_t now);
