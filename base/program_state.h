// Program-wide values of the entry function that other steps read: the game state and the copy
// of the last frame's time step. Portable.
#pragma once

#include <cstdint>

// 0 while the program starts; PlayingGameState from just before the main loop.
extern int32_t GameState;
constexpr int32_t StartingGameState = 0;
constexpr int32_t PlayingGameState = 18;

// The frame clock's time step of the current frame, in seconds; read by the console line timer.
extern double LastFrameTime;
