// Follow camera: turning, zooming, the pitch range, eye and look-at glide with and without wobble,
// the view reset, the heading and the view matrix.
#include "gameplay_fixture.h"
#include "gfx/scene_matrices.h"

#include <cmath>

namespace {

constexpr float StartAngle = 1.57079637f;  // pi/2, the orbit's start pitch and yaw

float DistanceBetween(Float3 a, Float3 b) { return LengthOf(Minus(a, b)); }

// A point transformed by a matrix, as row vector with w = 1.
Float3 Transform(Float3 p, const Matrix& m)
{
    const Vector* r = m.r;
    return Float3{p.x * r[0].x + p.y * r[1].x + p.z * r[2].x + r[3].x,
                  p.x * r[0].y + p.y * r[1].y + p.z * r[2].y + r[3].y,
                  p.x * r[0].z + p.y * r[1].z + p.z * r[2].z + r[3].z};
}

void ExpectSamePoint(Float3 actual, Float3 expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// ---- Turning ----

struct TurnCase {
    bool invertMouse;
    bool invertController;
    float mouse;  // mouseX (yaw) or mouseY (pitch) counts
    float stick;  // right stick x or y
    float expectedChange;
};

// At dt 0.016 and sensitivity 0.5: mouse factor (0.984 * 0.01 + 0.016) * 0.075 = 0.001938 per
// count; controller factor 0.5 * 4 * 0.016 = 0.032 per full deflection.
class YawTest : public GameplayTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(YawTest, MouseAndStickTurnTheOrbit)
{
    Settings.InvertMouseXAxis = GetParam().invertMouse;
    Settings.InvertControllerXAxis = GetParam().invertController;
    MouseAxes.mouseX.change = GetParam().mouse;
    Controllers[0].rightStickX.change = GetParam().stick;
    UpdateFollowCamera(0.016);
    EXPECT_NEAR(FollowCamera.orbitYaw - StartAngle, GetParam().expectedChange, 2e-6f);
    EXPECT_EQ(FollowCamera.orbitPitch, StartAngle);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, YawTest,
    ::testing::Values(TurnCase{false, false, 100, 0, -0.1938f}, TurnCase{true, false, 100, 0, 0.1938f},
                      TurnCase{true, false, 0, 0.5f, -0.016f}, TurnCase{false, true, 0, 0.5f, 0.016f},
                      TurnCase{false, false, 100, 0.5f, -0.2098f}));

class PitchTest : public GameplayTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(PitchTest, MouseAndStickTiltTheOrbit)
{
    Settings.InvertMouseYAxis = GetParam().invertMouse;
    Settings.InvertControllerYAxis = GetParam().invertController;
    MouseAxes.mouseY.change = GetParam().mouse;
    Controllers[0].rightStickY.change = GetParam().stick;
    UpdateFollowCamera(0.016);
    EXPECT_NEAR(FollowCamera.orbitPitch - StartAngle, GetParam().expectedChange, 2e-6f);
    EXPECT_EQ(FollowCamera.orbitYaw, StartAngle);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PitchTest,
    ::testing::Values(TurnCase{false, false, 100, 0, 0.1938f}, TurnCase{true, false, 100, 0, -0.1938f},
                      TurnCase{false, false, 0, 0.5f, -0.016f}, TurnCase{false, true, 0, 0.5f, 0.016f}));

TEST_F(GameplayTest, PitchStaysInItsRangeHoweverFarTheMouseMoves)
{
    const float motions[] = {1e6f, 3.0f, -1e6f, -2.0f, 400.0f, 400.0f, 400.0f, -900.0f, -900.0f};
    for (float motion : motions) {
        MouseAxes.mouseY.change = motion;
        Controllers[0].rightStickY.change = motion > 0 ? -1.0f : 1.0f;
        UpdateFollowCamera(0.5);
        EXPECT_GE(FollowCamera.orbitPitch, 0.1f);
        EXPECT_LE(FollowCamera.orbitPitch, 3.0415926f);
    }
    MouseAxes.mouseY.change = 1e6f;
    UpdateFollowCamera(0.016);
    EXPECT_EQ(FollowCamera.orbitPitch, 3.0415926f);
    MouseAxes.mouseY.change = -1e6f;
    UpdateFollowCamera(0.016);
    EXPECT_EQ(FollowCamera.orbitPitch, 0.1f);
}

struct PitchLimitCase {
    float before;
    float after;
};

class PitchLimitTest : public GameplayTest, public ::testing::WithParamInterface<PitchLimitCase> {};

TEST_P(PitchLimitTest, ClampsAtTheLimitsOnly)
{
    FollowCamera.orbitPitch = GetParam().before;
    UpdateFollowCamera(0.016);
    EXPECT_EQ(FollowCamera.orbitPitch, GetParam().after);
}

// The upper test compares the widened pitch with 3.041592652099677: the float 3.0415926 lies
// just below it and stays, the next float up is clamped.
INSTANTIATE_TEST_SUITE_P(
    Limits, PitchLimitTest,
    ::testing::Values(PitchLimitCase{3.0415926f, 3.0415926f},
                      PitchLimitCase{std::nextafter(3.0415926f, 4.0f), 3.0415926f},
                      PitchLimitCase{3.1f, 3.0415926f}, PitchLimitCase{0.1f, 0.1f},
                      PitchLimitCase{std::nextafter(0.1f, 0.0f), 0.1f}, PitchLimitCase{-5.0f, 0.1f},
                      PitchLimitCase{1.0f, 1.0f}));

// ---- Zoom ----

TEST_F(GameplayTest, WheelNotchesZoomInDownToZero)
{
    MouseAxes.mouseWheel.change = 120;
    UpdateFollowCamera(0.016);
    EXPECT_EQ(FollowCamera.orbitDistance, 0.6f);
    UpdateFollowCamera(0.016);
    // 0.6f - 0.6 in 64 bits is about 2.4e-8 (0x32cccccd); a 32-bit subtraction would give 0.
    EXPECT_EQ(BitsOf(FollowCamera.orbitDistance), 0x32cccccdu);
    UpdateFollowCamera(0.016);
    EXPECT_EQ(FollowCamera.orbitDistance, 0.0f);
    // At distance 0 the eye sits on the pivot.
    ExpectSamePoint(FollowCamera.pair.firstGoal, CameraPivot());

    MouseAxes.mouseWheel.change = -120;
    UpdateFollowCamera(0.016);
    EXPECT_NEAR(FollowCamera.orbitDistance, 0.6f, 1e-7f);
}

class DragZoomTest : public GameplayTest, public ::testing::WithParamInterface<ControlState> {};

TEST_P(DragZoomTest, RightButtonTurnsMouseMotionIntoZoom)
{
    SetKey(RightMouseButtonSlot, GetParam());
    MouseAxes.mouseY.change = 10;
    MouseAxes.mouseX.change = 50;
    Controllers[0].rightStickX.change = 0.5f;
    Controllers[0].rightStickY.change = 0.5f;
    UpdateFollowCamera(0.016);
    EXPECT_NEAR(FollowCamera.orbitDistance - 1.2f, 0.05f, 1e-6f);
    EXPECT_EQ(FollowCamera.orbitYaw, StartAngle);
    EXPECT_EQ(FollowCamera.orbitPitch, StartAngle);
}

INSTANTIATE_TEST_SUITE_P(States, DragZoomTest,
                         ::testing::Values(ControlState::Pressed, ControlState::Held, ControlState::Released));

// ---- Goals, glide, heading and view ----

// Player at (0.37, 0, 0.61), yaw 0.8, pitch 1.1, distance 0.9, worked out by hand with a rounding
// after every 32-bit operation: eye goal = pivot - o * 0.9, look-at goal = pivot + o.
TEST_F(GameplayTest, WithoutWobbleEyeAndLookAtJumpToTheirGoals)
{
    Settings.CameraWobble = false;
    FollowCamera.pair.active = 1;
    PlayerBody.firstCurrent = Float3{0.37f, 0.0f, 0.61f};
    FollowCamera.orbitYaw = 0.8f;
    FollowCamera.orbitPitch = 1.1f;
    FollowCamera.orbitDistance = 0.9f;
    UpdateFollowCamera(0.016);

    const SmoothedPair& pair = FollowCamera.pair;
    EXPECT_EQ(BitsOf(pair.firstGoal.x), 0xbf2436e4u);
    EXPECT_EQ(BitsOf(pair.firstGoal.y), 0x3c35bb80u);
    EXPECT_EQ(BitsOf(pair.firstGoal.z), 0xbedce5d0u);
    EXPECT_EQ(BitsOf(pair.secondGoal.x), 0x3fbf3664u);
    EXPECT_EQ(BitsOf(pair.secondGoal.y), 0x3fc916d2u);
    EXPECT_EQ(BitsOf(pair.secondGoal.z), 0x3fe23230u);
    EXPECT_EQ(pair.firstFactor, 1.0);
    EXPECT_EQ(pair.secondFactor, 1.0);
    ExpectSamePoint(pair.firstCurrent, pair.firstGoal);
    ExpectSamePoint(pair.secondCurrent, pair.secondGoal);
    // The view looks along the orbit's yaw.
    EXPECT_NEAR(FollowCamera.heading, 0.8f, 1e-5f);
}

TEST_F(GameplayTest, WithoutWobbleAZeroStepMovesNothing)
{
    Settings.CameraWobble = false;
    FollowCamera.pair.active = 1;
    UpdateFollowCamera(0.0);
    ExpectSamePoint(FollowCamera.pair.firstCurrent, Float3{});
    ExpectSamePoint(FollowCamera.pair.secondCurrent, Float3{});
    EXPECT_NE(FollowCamera.pair.firstGoal.z, 0.0f);
}

TEST_F(GameplayTest, WobbleGlidesEyeAndLookAtByTheirFactors)
{
    FollowCamera.pair.active = 1;
    UpdateFollowCamera(0.016);
    const SmoothedPair& pair = FollowCamera.pair;
    EXPECT_EQ(pair.firstFactor, 0.9999999);
    EXPECT_EQ(pair.secondFactor, 0.99999999);
    // From the origin, along z where the start orbit puts both goals well away from it.
    EXPECT_NEAR(pair.firstCurrent.z / pair.firstGoal.z, 0.2273f, 2e-4f);
    EXPECT_NEAR(pair.secondCurrent.z / pair.secondGoal.z, 0.2553f, 2e-4f);
}

TEST_F(GameplayTest, StartingGoalsPutTheEyeOneUnitBehindHomeLookingAtIt)
{
    FollowCamera.pair.firstCurrent = Float3{3, 2, 1};
    SetStartingCameraGoals();
    const SmoothedPair& pair = FollowCamera.pair;
    ExpectSamePoint(pair.firstGoal, Float3{0.0f, 0.0f, -1.0f});
    ExpectSamePoint(pair.secondGoal, CameraHome);
    EXPECT_EQ(pair.firstFactor, 1.0);
    EXPECT_EQ(pair.secondFactor, 1.0);
    // Only the goals: the points themselves, the follow flag and the orbit are the loop's.
    ExpectSamePoint(pair.firstCurrent, Float3{3, 2, 1});
    EXPECT_EQ(pair.active, 0);
    EXPECT_EQ(FollowCamera.orbitDistance, 1.2f);
}

TEST_F(GameplayTest, OrbitCentresJustAboveThePlayer)
{
    Settings.CameraWobble = false;
    FollowCamera.pair.active = 1;
    PlayerBody.firstCurrent = Float3{2, 0, -1};
    const Float3 pivot = CameraPivot();
    EXPECT_EQ(pivot.y, 0.75f);
    UpdateFollowCamera(0.016);
    // Look-at (d^2 + 1) ahead of the pivot, eye (d^2 + 1) * d behind it on the same line.
    const float r = 1.2f * 1.2f + 1.0f;
    EXPECT_NEAR(DistanceBetween(FollowCamera.pair.secondGoal, pivot), r, 1e-5f);
    EXPECT_NEAR(DistanceBetween(FollowCamera.pair.firstGoal, pivot), r * 1.2f, 1e-5f);
    EXPECT_NEAR(DistanceBetween(FollowCamera.pair.firstGoal, FollowCamera.pair.secondGoal), r * 2.2f, 1e-5f);
}

TEST_F(GameplayTest, SceneViewLooksFromTheEyeTowardsTheLookAtPoint)
{
    Settings.CameraWobble = false;
    FollowCamera.pair.active = 1;
    PlayerBody.firstCurrent = Float3{0.37f, 0.0f, 0.61f};
    FollowCamera.orbitYaw = 0.8f;
    FollowCamera.orbitPitch = 1.1f;
    UpdateFollowCamera(0.016);
    const SmoothedPair& pair = FollowCamera.pair;
    const Float3 eye = Transform(pair.firstCurrent, SceneView);
    const Float3 lookAt = Transform(pair.secondCurrent, SceneView);
    EXPECT_NEAR(eye.x, 0.0f, 1e-5f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-5f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-5f);
    EXPECT_NEAR(lookAt.x, 0.0f, 1e-5f);
    EXPECT_NEAR(lookAt.y, 0.0f, 1e-5f);
    EXPECT_NEAR(lookAt.z, DistanceBetween(pair.secondCurrent, pair.firstCurrent), 1e-5f);
    // +y of the world stays up on screen.
    const Float3 above = Transform(Float3{pair.secondCurrent.x, pair.secondCurrent.y + 1, pair.secondCurrent.z}, SceneView);
    EXPECT_GT(above.y, lookAt.y);
}

struct HeadingCase {
    Float3 direction;
    float expected;
};

class HeadingTest : public GameplayTest, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(HeadingTest, IsTheYawOfTheSmoothedViewDirection)
{
    FollowCamera.heading = 1.0f;
    SmoothedPair& pair = FollowCamera.pair;
    pair.firstCurrent = pair.firstGoal = Float3{1, 2, 3};
    const Float3 d = GetParam().direction;
    pair.secondCurrent = pair.secondGoal = Float3{1 + d.x, 2 + d.y, 3 + d.z};
    UpdateCameraHeading(0.016);
    EXPECT_NEAR(FollowCamera.heading, GetParam().expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Directions, HeadingTest,
                         ::testing::Values(HeadingCase{{0, 0, 0}, 0.0f},  // eye and look-at coincide
                                           HeadingCase{{0, 5, 0}, 0.0f},  // straight up
                                           HeadingCase{{2, 0, 0}, 0.0f}, HeadingCase{{0, -1, 3}, StartAngle},
                                           HeadingCase{{-4, 1, 0}, 3.14159274f},
                                           HeadingCase{{1, 0, -1}, -0.78539819f}));

// ---- View reset ----

struct ResetButton {
    const char* name;
    InputControl* control;
};

// Keeps test names readable: GoogleTest would otherwise print the case's bytes.
void PrintTo(const ResetButton& c, std::ostream* os) { *os << c.name; }

class ViewResetTest : public GameplayTest, public ::testing::WithParamInterface<ResetButton> {
protected:
    void Frame(ControlState state)
    {
        GetParam().control->state = state;
        UpdateFollowCamera(0.016);
    }
    static float LookAtGoalFromPivot() { return DistanceBetween(FollowCamera.pair.secondGoal, CameraPivot()); }
};

TEST_P(ViewResetTest, AOneFrameClickDoesNotReset)
{
    FollowCamera.pair.active = 1;
    FollowCamera.orbitDistance = 2.0f;
    for (ControlState state : {ControlState::Pressed, ControlState::Released}) {
        Frame(state);
        EXPECT_EQ(FollowCamera.pair.active, 1);
        EXPECT_EQ(FollowCamera.orbitDistance, 2.0f);
        EXPECT_NEAR(LookAtGoalFromPivot(), 5.0f, 1e-5f);
    }
}

TEST_P(ViewResetTest, HoldingTurnsTheViewHomeAndTheOrbitReturnsOneFrameLater)
{
    FollowCamera.pair.active = 1;
    FollowCamera.orbitDistance = 2.0f;
    PlayerBody.firstCurrent = Float3{3, 0, 1};

    Frame(ControlState::Held);
    const SmoothedPair& pair = FollowCamera.pair;
    ExpectSamePoint(pair.secondGoal, CameraHome);
    EXPECT_EQ(pair.active, 0);
    EXPECT_EQ(pair.secondFactor, 0.99999);
    EXPECT_EQ(FollowCamera.orbitDistance, 1.2f);
    // The eye goal of the first reset frame still uses that frame's distance: 5 * 2 behind the pivot.
    EXPECT_NEAR(DistanceBetween(pair.firstGoal, CameraPivot()), 10.0f, 1e-4f);

    Frame(ControlState::Held);
    ExpectSamePoint(pair.secondGoal, CameraHome);
    EXPECT_NEAR(DistanceBetween(pair.firstGoal, CameraPivot()), 2.44f * 1.2f, 1e-5f);

    // First frame after the hold: the look-at goal stays home while active comes back.
    Frame(ControlState::Released);
    ExpectSamePoint(pair.secondGoal, CameraHome);
    EXPECT_EQ(pair.active, 1);

    Frame(ControlState::Idle);
    EXPECT_NEAR(LookAtGoalFromPivot(), 2.44f, 1e-5f);
    EXPECT_EQ(pair.secondFactor, 0.99999999);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ViewResetTest,
                         ::testing::Values(ResetButton{"MiddleMouse", &MouseKeyboardControls.records[MiddleMouseButtonSlot]},
                                           ResetButton{"Controller0R3", &Controllers[0].records[RightStickButtonSlot]}),
                         [](const ::testing::TestParamInfo<ResetButton>& info) { return std::string(info.param.name); });

TEST_F(GameplayTest, OtherControllersDoNotResetOrTurnTheView)
{
    FollowCamera.pair.active = 1;
    Controllers[1][RightStickButtonSlot].state = ControlState::Held;
    Controllers[2].rightStickX.change = 1.0f;
    UpdateFollowCamera(0.016);
    EXPECT_EQ(FollowCamera.pair.active, 1);
    EXPECT_EQ(FollowCamera.orbitYaw, StartAngle);
}

}  // namespace
