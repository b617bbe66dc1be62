// Definitions of the entry function's program-wide values. Portable.
#include "app/program_state.h"

#include "app/error_report.h"

int32_t GameState = StartingGameState;
double LastFrameTime = 0;
ResultCode LastResult = 0;
