// Windows clocks for the CPU usage monitor and the performance overlay's memory readers.
// Windows-only.
#pragma once

// Points CpuTimeSource at GetTickCount, GetSystemTimes and GetProcessTimes, and the overlay's
// working-set reader at K32GetProcessMemoryInfo.
void ConnectPerformanceSources();
