// Follow camera: orbit, zoom, view reset, the glide of eye and look-at point, the heading and the
// view matrix. Portable.
//
// As in player movement, the 64-bit and 32-bit steps are kept apart on purpose and every 32-bit
// step rounds on its own (no fused multiply-add on our targets); the unit tests pin the results.
#include "game/follow_camera.h"

#include "base/settings.h"
#include "game/player_movement.h"
#include "gfx/scene_matrices.h"
#include "gfx/vector_math.h"
#include "input/controls.h"

#include <cmath>

FollowCameraRecord FollowCamera;

namespace {

// Mouse turn factor: ((1 - dt) * MouseFactorBase + dt) * (mSensibility * MouseFactorScale).
constexpr double MouseFactorBase = 0.01;
constexpr double MouseFactorScale = 0.15;
// Controller turn factor: (xSensibility * ControllerFactorScale) * dt.
constexpr float ControllerFactorScale = 4.0f;
// Zoom distance per mouse count, for right-button drags and for the wheel.
constexpr double ZoomPerCount = 0.005;
// The orbit never reaches the poles, where the view direction would be parallel to up.
constexpr float MinPitch = 0.1f;
constexpr float MaxPitch = 3.0415926f;
constexpr double MaxPitchTest = 3.041592652099677;
constexpr double MinPitchTest = 0.1;
constexpr float PivotHeight = 0.75f;
constexpr double LookAtWobbleFactor = 0.99999999;
constexpr double EyeWobbleFactor = 0.9999999;
constexpr double ResetLookAtFactor = 0.99999;
constexpr float ResetDistance = 1.2f;
// The camera starts one unit behind its home point, looking at it.
constexpr float CameraStartDistance = 1.0f;
constexpr double CameraStartFactor = 1.0;

bool IsHeld(const InputControl& control) { return control.state == ControlState::Held; }

float SignOf(bool inverted) { return inverted ? -1.0f : 1.0f; }

// Without wobble the factor is 1 (jump to the goal); with it, the given glide factor.
double WobbleFactor(double wobbleValue)
{
    const double w = Settings.CameraWobble ? 1.0 : 0.0;
    return ClampFactor(w * wobbleValue + (w == 0.0 ? 1.0 : 0.0));
}

Vector ToVector(Float3 p) { return VectorSet(p.x, p.y, p.z, 0.0f); }

}  // namespace

void ResetFollowCamera()
{
    FollowCamera = FollowCameraRecord{};
}

void SetStartingCameraGoals()
{
    FollowCamera.pair.firstGoal = Float3{CameraHome.x, CameraHome.y, CameraHome.z - CameraStartDistance};
    FollowCamera.pair.secondGoal = CameraHome;
    FollowCamera.pair.firstFactor = CameraStartFactor;
    FollowCamera.pair.secondFactor = CameraStartFactor;
}

Float3 CameraPivot()
{
    const Float3& player = PlayerBody.firstCurrent;
    return Float3{player.x, player.y + PivotHeight, player.z};
}

void UpdateCameraHeading(double dt)
{
    SmoothedPair& pair = FollowCamera.pair;
    SmoothTowardsGoals(pair, dt);

    const Vector v =
        Vector3Normalize(VectorSubtract(ToVector(pair.secondCurrent), ToVector(pair.firstCurrent)));
    // Extended precision where the platform has it, rounded once to 32 bits; a zero direction
    // gives a heading of 0.
    const long double negated = std::atan2(-static_cast<long double>(v.z), static_cast<long double>(v.x));
    FollowCamera.heading = static_cast<float>(-negated);
}

void UpdateFollowCamera(double dt)
{
    FollowCameraRecord& camera = FollowCamera;

    const float mouseFactor = static_cast<float>(((1.0 - dt) * MouseFactorBase + dt) *
                                                 (static_cast<double>(Settings.mSensibility) * MouseFactorScale));
    const float stickScale = Settings.xSensibility * ControllerFactorScale;
    const float stickFactor = static_cast<float>(static_cast<double>(stickScale) * dt);
    const float sMX = SignOf(Settings.InvertMouseXAxis);
    const float sMY = SignOf(Settings.InvertMouseYAxis);
    const float sCX = SignOf(Settings.InvertControllerXAxis);
    const float sCY = SignOf(Settings.InvertControllerYAxis);

    const float mx = MouseAxes.mouseX.change;
    const float my = MouseAxes.mouseY.change;
    const float mw = MouseAxes.mouseWheel.change;
    const ControllerBlock& pad = Controllers[0];
    const float rx = pad.rightStickX.change;
    const float ry = pad.rightStickY.change;

    float distance;
    if (!IsDown(MouseKeyboardControls[RightMouseButtonSlot])) {
        // Orbit input.
        const float stickYaw = rx * stickFactor * sCX;
        const float mouseYaw = mx * mouseFactor * sMX;
        const float yawTurn = stickYaw + mouseYaw;
        camera.orbitYaw = camera.orbitYaw - yawTurn;
        const float mousePitch = my * mouseFactor * sMY;
        const float stickPitch = ry * stickFactor * sCY;
        const float pitchTurn = mousePitch - stickPitch;
        camera.orbitPitch = pitchTurn + camera.orbitPitch;
        distance = camera.orbitDistance;
    } else {
        // Zoom input: vertical drags change the distance, the orbit stands still.
        distance = static_cast<float>(static_cast<double>(my) * ZoomPerCount +
                                      static_cast<double>(camera.orbitDistance));
    }

    camera.orbitDistance =
        static_cast<float>(static_cast<double>(distance) - static_cast<double>(mw) * ZoomPerCount);
    if (camera.orbitDistance < 0.0f) camera.orbitDistance = 0.0f;

    if (static_cast<double>(camera.orbitPitch) >= MaxPitchTest) {
        camera.orbitPitch = MaxPitch;
    } else if (static_cast<double>(camera.orbitPitch) <= MinPitchTest) {
        camera.orbitPitch = MinPitch;
    }

    // The orbit offset: a direction from the pitch and yaw, scaled by distance squared plus one.
    const float d = camera.orbitDistance;
    const float r = d * d + 1.0f;
    const double yaw = camera.orbitYaw;
    const double pitch = camera.orbitPitch;
    const float cosYaw = static_cast<float>(std::cos(yaw));
    const float sinYaw = static_cast<float>(std::sin(yaw));
    const float cosPitch = static_cast<float>(std::cos(pitch));
    const float sinPitch = static_cast<float>(std::sin(pitch));
    const float oxr = cosYaw * r;
    const float ozr = sinYaw * r;
    const Float3 o{oxr * sinPitch, cosPitch * r, ozr * sinPitch};

    const Float3 p = CameraPivot();
    SmoothedPair& pair = camera.pair;
    const uint8_t wasActive = pair.active;

    if (wasActive == 1) {
        pair.secondGoal = Float3{p.x + o.x, p.y + o.y, p.z + o.z};
        pair.secondFactor = WobbleFactor(LookAtWobbleFactor);
    }
    // The eye sits beyond the pivot on the line from the look-at point through it.
    const float ex = o.x * d;
    const float ey = o.y * d;
    const float ez = o.z * d;
    pair.firstGoal = Float3{p.x - ex, p.y - ey, p.z - ez};
    pair.firstFactor = WobbleFactor(EyeWobbleFactor);

    // A reset starts only once the button is Held, so a click (Pressed, then Released) does not
    // reset; the look-at goal rejoins the orbit one frame after the reset ends.
    if (IsHeld(MouseKeyboardControls[MiddleMouseButtonSlot]) || IsHeld(pad[RightStickButtonSlot])) {
        pair.secondGoal = CameraHome;
        pair.active = 0;
        pair.secondFactor = ResetLookAtFactor;
        camera.orbitDistance = ResetDistance;
    } else if (wasActive == 0) {
        pair.active = 1;
    }

    UpdateCameraHeading(dt);

    const Vector eye = ToVector(pair.firstCurrent);
    const Vector direction = VectorSubtract(ToVector(pair.secondCurrent), eye);
    SceneView = MatrixLookToLH(eye, direction, VectorSet(0.0f, 1.0f, 0.0f, 0.0f));
}
