// Definitions of the entry function's program-wide values. Portable.
#include "base/program_state.h"

int32_t GameState = StartingGameState;
double LastFrameTime = 0;
