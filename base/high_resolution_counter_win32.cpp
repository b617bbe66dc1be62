// The process clock read from the high-resolution counter. Windows-only; the arithmetic is portable
// (base/frame_clock.cpp).
#include "base/high_resolution_counter_win32.h"

#include "base/frame_clock.h"

namespace {

// Read while the program's static objects are made, before WinMain, where a Visual Studio build's
// runtime notes its start for clock() (msvcrt.dll notes its own when it is loaded, before the
// program's other DLLs); the first frame's time step then still counts the whole start-up.
const int64_t ProcessStartReading = ReadHighResolutionCounter();

}  // namespace

int64_t ReadProcessClockFromCounter()
{
    return WholeMillisecondsFromTicks(ReadHighResolutionCounter() - ProcessStartReading,
                                      HighResolutionCounterFrequency());
}

void ConnectProcessClock()
{
    ReadProcessClock = ReadProcessClockFromCounter;
}
