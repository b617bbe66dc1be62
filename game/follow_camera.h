// Follow camera: an orbit around a point just above the player, turned by the mouse and
// controller 0's right stick, zoomed by right-button drags and the wheel, with a view reset
// towards a fixed home point. Derives the heading that player movement walks by and rebuilds the
// 3D view matrix every frame. Portable.
#pragma once

#include "game/smoothed_pair.h"

struct FollowCameraRecord {
    float orbitPitch = 1.57079637f;  // pi/2; angle from +y, kept in [0.1, 3.0415926]
    float orbitYaw = 1.57079637f;    // pi/2; azimuth in the x-z plane, never wrapped
    float orbitDistance = 1.2f;      // zoom distance, never below 0
    SmoothedPair pair;               // first point = eye, second point = look-at point
    float heading = 0;               // yaw of the smoothed view direction, read by movement
};

extern FollowCameraRecord FollowCamera;

// Puts the camera back where the program starts it: the start orbit, no goals, not following.
void ResetFollowCamera();

// The point the view turns towards while a view reset is held.
constexpr Float3 CameraHome{0.0f, 0.0f, 0.0f};

// The camera's first goals: the eye one unit behind CameraHome, looking at it, both points jumping
// to their goals. Start-up gives them once the starting graphics are loaded.
void SetStartingCameraGoals();

// The orbit's centre: the player's drawn position, raised to about head height.
Float3 CameraPivot();

// Glides eye and look-at towards their goals and derives the heading from them.
void UpdateCameraHeading(double dt);

// One frame of the camera: orbit and zoom input, goals, glide, heading and SceneView.
void UpdateFollowCamera(double dt);
