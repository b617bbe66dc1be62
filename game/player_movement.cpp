// Player movement. Portable.
//
// As in the smoothing (smoothed_pair.cpp), 64-bit and 32-bit steps are kept apart on purpose and
// every 32-bit step rounds on its own; the unit tests pin the results.
#include "game/player_movement.h"

#include "input/controls.h"

#include <cmath>

SmoothedPair PlayerBody;

namespace {

// The player glides with this factor: after one second about 3e-8 of the distance remains.
constexpr double PlayerSmoothingFactor = 0.999999971;

}  // namespace

void ResetPlayerBody()
{
    PlayerBody = SmoothedPair{};
}

void UpdatePlayerMovement(double dt, double heading)
{
    const ControllerBlock& pad = Controllers[0];
    const float speed =
        IsDown(MouseKeyboardControls[SprintSlot]) || IsDown(pad[BSlot]) ? SprintSpeed : WalkSpeed;

    // Forward is (cos h, 0, sin h), right is (sin h, 0, -cos h) for the heading h the camera left
    // in the previous frame.
    const float c = static_cast<float>(std::cos(heading));
    const float s = static_cast<float>(std::sin(heading));

    Float3 v;
    if (IsDown(MouseKeyboardControls[ForwardSlot])) {
        v.x += c;
        v.z += s;
    }
    if (IsDown(MouseKeyboardControls[BackwardSlot])) {
        v.x += -c;
        v.z += -s;
    }
    if (IsDown(MouseKeyboardControls[StrafeLeftSlot])) {
        v.x += -s;
        v.z += c;
    }
    if (IsDown(MouseKeyboardControls[StrafeRightSlot])) {
        v.x += s;
        v.z += -c;
    }

    // Stick up walks forward, stick right walks right.
    const float lx = pad.leftStickX.change;
    const float ly = pad.leftStickY.change;
    const float forwardX = c * ly;
    const float rightX = s * lx;
    v.x += forwardX + rightX;
    const float forwardZ = s * ly;
    const float rightZ = c * lx;
    v.z += forwardZ - rightZ;

    // Only a direction longer than 1 is shortened, so a partly deflected stick walks slower while
    // keys and stick together never exceed the speed.
    const float lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z;
    const float length = std::sqrt(lengthSquared);
    if (length > 1.0f) {
        v.x = v.x / length;
        v.y = v.y / length;
        v.z = v.z / length;
    }

    const float step = static_cast<float>(dt);
    PlayerBody.firstGoal.x += v.x * speed * step;
    PlayerBody.firstGoal.y += v.y * speed * step;
    PlayerBody.firstGoal.z += v.z * speed * step;

    PlayerBody.firstFactor = PlayerSmoothingFactor;
    SmoothTowardsGoals(PlayerBody, dt);
}
