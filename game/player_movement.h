// Player movement: the walk of the player's box on the ground plane relative to the camera
// heading. Portable; reads the control tables, touches no platform. The heading is handed in, so
// the player knows nothing of the camera that follows it.
#pragma once

#include "game/smoothed_pair.h"

// Units per second on the ground.
constexpr float WalkSpeed = 4.0f;
constexpr float SprintSpeed = 8.0f;

// The player: first point is its position (goal = where input moved it, current = where it is
// drawn); the second point is unused and stays at the origin.
extern SmoothedPair PlayerBody;

// Puts the player back where the program starts it: at the origin, no goal, no factor.
void ResetPlayerBody();

// One frame of walking: direction keys, sprint, controller 0's left stick and "B/Circle", relative
// to heading (the yaw the camera left in the previous frame); then the glide towards the new goal.
void UpdatePlayerMovement(double dt, double heading);
