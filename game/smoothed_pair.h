// A point of the scene and the smoothed pair of points that both the player and the follow camera
// glide with: goals set by input, current values drawn, frame-rate independent smoothing between
// them. Portable; the player and the camera each keep one pair.
#pragma once

#include <cstdint>

// A point of the 3D scene (y up, ground plane y = 0).
struct Float3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

// Two points, each with a drawn current value, a goal that input sets and a smoothing factor in
// [0, 1]: 0 freezes the point, 1 makes it jump to its goal, values near 1 glide quickly.
struct SmoothedPair {
    uint8_t active = 0;  // only the camera uses it: 1 while the look-at goal follows the orbit
    Float3 firstCurrent;
    Float3 firstGoal;
    Float3 secondCurrent;
    Float3 secondGoal;
    double firstFactor = 0;
    double secondFactor = 0;
};

// Maps a requested factor into [0, 1]; exactly -1 asks for no smoothing and gives 1.
double ClampFactor(double factor);

// Sets the first point's goal and its (clamped) factor.
void SetFirstGoal(SmoothedPair& pair, Float3 goal, double factor);

// Moves both current points towards their goals for a time step of dt seconds, independently of
// the frame rate: after one second about (1 - factor) of the distance remains.
void SmoothTowardsGoals(SmoothedPair& pair, double dt);
