// Player movement and the shared smoothing of a pair of points. Portable.
//
// The arithmetic mixes 64-bit and 32-bit steps on purpose (the factors and the time step are
// doubles, positions are floats) and every 32-bit step rounds on its own. Our targets (x86-64 with
// SSE2, MSVC x64) have no fused multiply-add, so nothing contracts; a build that enables FMA
// instructions would change the low bits, which the unit tests pin.
#include "game/player_movement.h"

#include "game/follow_camera.h"
#include "input/controls.h"

#include <cmath>

SmoothedPair PlayerBody;

namespace {

// The player glides with this factor: after one second about 3e-8 of the distance remains.
constexpr double PlayerSmoothingFactor = 0.999999971;

// The factor value that asks for no smoothing at all.
constexpr double NoSmoothingRequest = -1.0;

bool IsDown(const InputControl& control) { return control.state != ControlState::Idle; }

// Moves one point towards its goal by the frame-rate independent fraction of its factor.
void SmoothPoint(Float3& current, const Float3& goal, double factor, double dt)
{
    // A factor of 0 freezes the point; asking pow for it would divide by zero first.
    const double k = factor == 0.0 ? 0.0 : 1.0 - std::pow(1.0 - factor, dt / factor);
    const float k32 = static_cast<float>(k);
    if (k32 == 1.0f) {
        // A whole step lands on the goal itself: current + (goal - current) can miss it by a
        // rounding when the two differ greatly in magnitude.
        current = goal;
        return;
    }
    current.x = current.x + (goal.x - current.x) * k32;
    current.y = current.y + (goal.y - current.y) * k32;
    current.z = current.z + (goal.z - current.z) * k32;
}

}  // namespace

double ClampFactor(double factor)
{
    if (factor == NoSmoothingRequest) return 1.0;
    // Negative values and NaN freeze the point rather than let NaN into the positions.
    if (!(factor >= 0.0)) return 0.0;
    if (factor > 1.0) return 1.0;
    return factor;
}

void SetFirstGoal(SmoothedPair& pair, Float3 goal, double factor)
{
    pair.firstGoal = goal;
    pair.firstFactor = ClampFactor(factor);
}

void SmoothTowardsGoals(SmoothedPair& pair, double dt)
{
    SmoothPoint(pair.firstCurrent, pair.firstGoal, pair.firstFactor, dt);
    SmoothPoint(pair.secondCurrent, pair.secondGoal, pair.secondFactor, dt);
}

void UpdatePlayerMovement(double dt)
{
    const ControllerBlock& pad = Controllers[0];
    const float speed =
        IsDown(MouseKeyboardControls[SprintSlot]) || IsDown(pad[BSlot]) ? SprintSpeed : WalkSpeed;

    // Forward is (cos h, 0, sin h), right is (sin h, 0, -cos h) for the heading h the camera left
    // in the previous frame.
    const double heading = FollowCamera.heading;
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
