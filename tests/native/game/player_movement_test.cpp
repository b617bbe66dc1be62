// Player movement and the shared smoothing: factor clamping, the glide, and walking relative to
// the camera heading with keys, sprint and controller 0's left stick.
#include "gameplay_fixture.h"

#include <cmath>
#include <limits>

namespace {

// Each test scripts the key, stick and camera globals, runs one UpdatePlayerMovement step or
// smooths a local SmoothedPair, and then reads the goal or the current point. Tests on
// GameplayTest or a class derived from it start from reset globals, so a goal or input left by one
// test cannot leak into the next. Walking is mostly measured on the goal, which moves by speed
// times step at once, while the current point lags behind through the smoothing. Tolerances absorb
// rounding where the geometry matters, and exact bit patterns pin the arithmetic itself.
constexpr float HalfPi = 1.57079637f;
// What the controller poll makes of a stick pushed to half its travel: (0.5 - 0.25) / 0.75 * 0.5.
const float HalfStick = (0.5f - 0.25f) / 0.75f * 0.5f;

// Returns how far one update moved the goal, not the player's current point, so the smoothing does
// not blur the measured speed. The difference also lets a test call it several times in a row
// although the goal keeps accumulating.
Float3 GoalStep(double dt)
{
    const Float3 before = PlayerBody.firstGoal;
    UpdatePlayerMovement(dt, FollowCamera.heading);
    return Minus(PlayerBody.firstGoal, before);
}

// ---- ClampFactor, SetFirstGoal, SmoothTowardsGoals ----

struct ClampCase {
    // Exactly -1 is a sentinel for "no smoothing" and maps to 1; other values are limited to 0..1.
    double factor;
    double expected;
};

class ClampFactorTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampFactorTest, MapsIntoUnitRange)
{
    // Exact comparison works for the NaN input too, because the expected result there is 0 and not
    // NaN.
    EXPECT_EQ(ClampFactor(GetParam().factor), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Factors, ClampFactorTest,
                         ::testing::Values(ClampCase{-1.0, 1.0},    // no smoothing requested
                                           ClampCase{-0.999, 0.0},  // only exactly -1 means that
                                           ClampCase{-2.0, 0.0}, ClampCase{0.0, 0.0},
                                           ClampCase{0.25, 0.25}, ClampCase{1.0, 1.0},
                                           ClampCase{1.5, 1.0},
                                           ClampCase{std::numeric_limits<double>::quiet_NaN(), 0.0}));

TEST_F(GameplayTest, SetFirstGoalSetsGoalAndClampedFactorOnly)
{
    // A current point away from both the origin and the goal shows that setting a goal does not
    // move it.
    PlayerBody.firstCurrent = Float3{1, 2, 3};
    SetFirstGoal(PlayerBody, Float3{0, 0, -3}, -1);
    EXPECT_EQ(PlayerBody.firstGoal.z, -3.0f);
    EXPECT_EQ(PlayerBody.firstFactor, 1.0);
    EXPECT_EQ(PlayerBody.firstCurrent.x, 1.0f);
    EXPECT_EQ(PlayerBody.secondFactor, 0.0);

    SetFirstGoal(PlayerBody, Float3{5, 0, 5}, 7.0);
    EXPECT_EQ(PlayerBody.firstFactor, 1.0);
}

// The x goal is chosen to defeat current + (goal - current). Floats just below 1 are 2^-24 apart,
// so 2^-30 - 1 rounds to -1 and the sum gives 0 instead of 2^-30.
TEST_F(GameplayTest, FactorOneLandsExactlyOnTheGoal)
{
    // 1 + (2^-30 - 1) is 0 in 32-bit arithmetic: the whole step must still land on the goal.
    const Float3 goal{std::ldexp(1.0f, -30), -3.0f, 0.1f};
    SmoothedPair pair;
    pair.firstCurrent = pair.secondCurrent = Float3{1, 1, 1};
    pair.firstGoal = pair.secondGoal = goal;
    pair.firstFactor = pair.secondFactor = 1.0;
    SmoothTowardsGoals(pair, 0.016);
    for (const Float3& current : {pair.firstCurrent, pair.secondCurrent}) {
        EXPECT_EQ(current.x, goal.x);
        EXPECT_EQ(current.y, goal.y);
        EXPECT_EQ(current.z, goal.z);
    }
}

// One smoothing step that must not move the point, because either the factor or the time step is
// zero.
struct FrozenCase {
    double factor;
    double dt;
};

class SmoothingFreezeTest : public ::testing::TestWithParam<FrozenCase> {};

TEST_P(SmoothingFreezeTest, LeavesThePointWhereItIs)
{
    SmoothedPair pair;
    pair.firstCurrent = Float3{1, 2, 3};
    pair.firstGoal = Float3{-4, 5, 6};
    pair.firstFactor = GetParam().factor;
    SmoothTowardsGoals(pair, GetParam().dt);
    EXPECT_EQ(pair.firstCurrent.x, 1.0f);
    EXPECT_EQ(pair.firstCurrent.y, 2.0f);
    EXPECT_EQ(pair.firstCurrent.z, 3.0f);
}

// Factor 1 with a zero step matters most: landing on the goal at factor 1 must not happen when no
// time has passed.
INSTANTIATE_TEST_SUITE_P(ZeroFactorOrZeroStep, SmoothingFreezeTest,
                         ::testing::Values(FrozenCase{0.0, 0.016}, FrozenCase{0.0, 0.0},
                                           FrozenCase{1.0, 0.0}, FrozenCase{0.9999999, 0.0}));

TEST_F(GameplayTest, GlideDoesNotDependOnTheFrameRate)
{
    // One step of a second or ten of a tenth end at the same place, with about (1 - factor) of
    // the distance left: (1 - 0.99)^(1 / 0.99) of 10 is 0.0955.
    SmoothedPair once;
    once.firstGoal = Float3{10, 0, 0};
    once.firstFactor = 0.99;
    // Copied before any smoothing, so both pairs start from the same point, goal and factor.
    SmoothedPair tenTimes = once;
    SmoothTowardsGoals(once, 1.0);
    // The remaining fractions multiply, so ten exponents of 0.1 / 0.99 add up to the single 1 /
    // 0.99. Only rounding separates the two results.
    for (int i = 0; i < 10; ++i) SmoothTowardsGoals(tenTimes, 0.1);
    EXPECT_NEAR(10.0f - once.firstCurrent.x, 0.0955f, 1e-4f);
    EXPECT_NEAR(tenTimes.firstCurrent.x, once.firstCurrent.x, 1e-5f);
}

TEST_F(GameplayTest, GlideStepRoundsItsFractionTo32Bits)
{
    // k = 1 - (1 - 0.999999971)^(0.016 / 0.999999971) in 64 bits = 0.24247257..., rounded to a float;
    // each coordinate then moves by (goal - current) * k in 32 bits. With k kept in 64 bits, x
    // would end one unit in the last place lower (0x3ed30c52).
    SetFirstGoal(PlayerBody, Float3{1.7f, 0, -3}, -1);
    // The update replaces the factor 1 left by SetFirstGoal's -1 with 0.999999971. Otherwise the
    // point would jump to x = 1.7 instead of gliding to about 0.412.
    UpdatePlayerMovement(0.016, FollowCamera.heading);
    EXPECT_EQ(BitsOf(PlayerBody.firstCurrent.x), 0x3ed30c53u);
    EXPECT_EQ(BitsOf(PlayerBody.firstCurrent.z), 0xbf3a380cu);
    EXPECT_EQ(PlayerBody.firstCurrent.y, 0.0f);
}

// ---- UpdatePlayerMovement ----

TEST_F(GameplayTest, StartGoalGlidesFromTheOriginWithThePlayerFactor)
{
    SetFirstGoal(PlayerBody, Float3{0, 0, -3}, -1);
    // The first frame's step counts from process start, so the glide covers nearly all the way.
    UpdatePlayerMovement(1.5, FollowCamera.heading);
    EXPECT_EQ(PlayerBody.firstFactor, 0.999999971);
    // About (2.9e-8)^1.5, or 5e-12, of the distance is left after 1.5 seconds, far below the
    // tolerance.
    EXPECT_NEAR(PlayerBody.firstCurrent.z, -3.0f, 1e-6f);
    EXPECT_EQ(PlayerBody.secondCurrent.x, 0.0f);
    EXPECT_EQ(PlayerBody.secondCurrent.z, 0.0f);
}

// Heading is in radians: 0 faces +x and a quarter turn faces +z. Forward is (cos h, 0, sin h) and
// right is (sin h, 0, -cos h), so strafing right at heading 0 goes towards -z.
struct KeyCase {
    float heading;
    int slot;
    Float3 direction;
};

class WalkDirectionTest : public GameplayTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(WalkDirectionTest, FollowsTheCameraHeading)
{
    FollowCamera.heading = GetParam().heading;
    SetKey(GetParam().slot, ControlState::Held);
    const Float3 step = GoalStep(0.25);  // walk speed 4 for a quarter second: one unit
    // A tolerance is needed because HalfPi is a rounded value, whose cosine is not exactly 0.
    EXPECT_NEAR(step.x, GetParam().direction.x, 1e-6f);
    EXPECT_EQ(step.y, 0.0f);
    EXPECT_NEAR(step.z, GetParam().direction.z, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WalkDirectionTest,
    ::testing::Values(KeyCase{0.0f, ForwardSlot, {1, 0, 0}}, KeyCase{0.0f, BackwardSlot, {-1, 0, 0}},
                      KeyCase{0.0f, StrafeLeftSlot, {0, 0, 1}}, KeyCase{0.0f, StrafeRightSlot, {0, 0, -1}},
                      KeyCase{HalfPi, ForwardSlot, {0, 0, 1}}, KeyCase{HalfPi, StrafeRightSlot, {1, 0, 0}},
                      KeyCase{HalfPi, StrafeLeftSlot, {-1, 0, 0}}));

// Without normalising, two keys would give a step of 0.064 * 1.414, about 0.0905, instead of
// 0.064.
TEST_F(GameplayTest, DiagonalSpeedEqualsStraightSpeed)
{
    FollowCamera.heading = HalfPi;
    SetKey(ForwardSlot, ControlState::Held);
    const float straight = LengthOf(GoalStep(0.016));

    SetKey(StrafeRightSlot, ControlState::Held);
    const Float3 diagonal = GoalStep(0.016);
    EXPECT_NEAR(LengthOf(diagonal), straight, 1e-6f * straight);
    EXPECT_NEAR(straight, 4.0f * 0.016f, 1e-7f);
    EXPECT_NEAR(diagonal.x, diagonal.z, 1e-7f);  // (1, 0, 1) / sqrt 2
}

// Each pair mixes different active states, so Pressed and Released must weigh as much as Held. The
// directions sum to zero, and normalising that sum would divide by zero and spoil the goal.
TEST_F(GameplayTest, OppositeKeysCancelWhileTheGlideGoesOn)
{
    PlayerBody.firstGoal = Float3{0, 0, -3};
    SetKey(ForwardSlot, ControlState::Held);
    SetKey(BackwardSlot, ControlState::Pressed);
    SetKey(StrafeLeftSlot, ControlState::Held);
    SetKey(StrafeRightSlot, ControlState::Released);
    UpdatePlayerMovement(0.016, FollowCamera.heading);
    EXPECT_EQ(PlayerBody.firstGoal.x, 0.0f);
    EXPECT_EQ(PlayerBody.firstGoal.z, -3.0f);
    // The glide covers about 0.2425 of the 3 units in this step, reaching roughly -0.727.
    EXPECT_LT(PlayerBody.firstCurrent.z, -0.5f);
}

class KeyStateTest : public GameplayTest, public ::testing::WithParamInterface<ControlState> {};

// Released still counts as walking; only Idle gives no step. Speed 4 for a quarter second makes
// the expected step one unit.
TEST_P(KeyStateTest, EveryStateButIdleWalks)
{
    SetKey(ForwardSlot, GetParam());
    const Float3 step = GoalStep(0.25);
    EXPECT_NEAR(step.x, GetParam() == ControlState::Idle ? 0.0f : 1.0f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(States, KeyStateTest,
                         ::testing::Values(ControlState::Idle, ControlState::Pressed, ControlState::Held,
                                           ControlState::Released));

TEST_F(GameplayTest, HalfDeflectedStickWalksAtOneSixthOfTheSpeed)
{
    Controllers[0].leftStickY.change = HalfStick;
    const Float3 half = GoalStep(0.016);
    EXPECT_NEAR(half.x, 4.0f * 0.016f / 6.0f, 1e-7f);  // stick up walks forward (heading 0: +x)
    EXPECT_EQ(half.z, 0.0f);

    // Y goes back to rest so that the second step measures X alone.
    Controllers[0].leftStickY.change = 0;
    Controllers[0].leftStickX.change = 1.0f;
    const Float3 full = GoalStep(0.016);  // stick right walks right: (0, 0, -1) at heading 0
    EXPECT_NEAR(full.z, -4.0f * 0.016f, 1e-7f);
    EXPECT_NEAR(full.x, 0.0f, 1e-7f);
}

// Forward plus the stick sums to about (2, 0, -1), of length 2.236, which must be scaled back to 1
// before the speed applies.
TEST_F(GameplayTest, KeysAndStickTogetherNeverExceedTheSpeed)
{
    SetKey(ForwardSlot, ControlState::Held);
    Controllers[0].leftStickX.change = 0.99997f;
    Controllers[0].leftStickY.change = 0.99997f;
    EXPECT_NEAR(LengthOf(GoalStep(0.016)), 4.0f * 0.016f, 1e-7f);
}

struct SprintCase {
    ControlState sprintKey;
    // Index into Controllers; only controller 0 is expected to affect the speed.
    int controllerWithB;  // -1: none
    float expectedSpeed;
};

class SprintTest : public GameplayTest, public ::testing::WithParamInterface<SprintCase> {};

TEST_P(SprintTest, SprintKeyOrControllerZeroCircleDoublesTheSpeed)
{
    SetKey(ForwardSlot, ControlState::Held);
    SetKey(SprintSlot, GetParam().sprintKey);
    if (GetParam().controllerWithB >= 0) Controllers[GetParam().controllerWithB][BSlot].state = ControlState::Held;
    // Half a second gives 2 units at walking speed and 4 when sprinting.
    EXPECT_NEAR(GoalStep(0.5).x, GetParam().expectedSpeed * 0.5f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SprintTest,
                         ::testing::Values(SprintCase{ControlState::Idle, -1, 4.0f},
                                           SprintCase{ControlState::Held, -1, 8.0f},
                                           SprintCase{ControlState::Released, -1, 8.0f},
                                           SprintCase{ControlState::Idle, 0, 8.0f},
                                           SprintCase{ControlState::Idle, 1, 4.0f},
                                           SprintCase{ControlState::Idle, 3, 4.0f}));

// Keys, sprint and stick are all active and the goal is away from the current point, so any
// movement not scaled by the time step would show up.
TEST_F(GameplayTest, ZeroTimeStepMovesNothing)
{
    PlayerBody.firstGoal = Float3{0, 0, -3};
    SetKey(ForwardSlot, ControlState::Held);
    SetKey(SprintSlot, ControlState::Held);
    Controllers[0].leftStickX.change = 0.5f;
    UpdatePlayerMovement(0.0, FollowCamera.heading);
    EXPECT_EQ(PlayerBody.firstGoal.x, 0.0f);
    EXPECT_EQ(PlayerBody.firstGoal.z, -3.0f);
    EXPECT_EQ(PlayerBody.firstCurrent.x, 0.0f);
    EXPECT_EQ(PlayerBody.firstCurrent.z, 0.0f);
}

// Bit patterns worked out by hand, rounding to 32 bits after every single operation; a build that
// fused a multiply with the following add would change them.
TEST_F(GameplayTest, StickStepRoundsEveryOperation)
{
    // The goal starts at the origin, so its bits are those of the step itself: x is (0.4 cos 0.3 +
    // 0.3 sin 0.3) * 0.064, about 0.03013.
    FollowCamera.heading = 0.3f;
    Controllers[0].leftStickX.change = 0.3f;
    Controllers[0].leftStickY.change = 0.4f;  // length 0.5: used as it is
    UpdatePlayerMovement(0.016, FollowCamera.heading);
    EXPECT_EQ(BitsOf(PlayerBody.firstGoal.x), 0x3cf6d476u);
    EXPECT_EQ(BitsOf(PlayerBody.firstGoal.z), 0xbc3092a0u);
    EXPECT_EQ(PlayerBody.firstGoal.y, 0.0f);
}

TEST_F(GameplayTest, KeyAndStickStepIsNormalisedBeforeScaling)
{
    FollowCamera.heading = 0.3f;
    SetKey(ForwardSlot, ControlState::Held);
    Controllers[0].leftStickX.change = 0.3f;
    Controllers[0].leftStickY.change = 0.7f;  // summed length about 1.73
    UpdatePlayerMovement(0.016, FollowCamera.heading);
    EXPECT_EQ(BitsOf(PlayerBody.firstGoal.x), 0x3d820b42u);
    EXPECT_EQ(BitsOf(PlayerBody.firstGoal.z), 0x3c03126cu);
}

}  // namespace
