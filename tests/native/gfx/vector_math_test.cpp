// Vector and matrix maths: the sine/cosine reduction, normalising, the view and projection
// builders, product order and rotation directions.
#include "gfx/vector_math.h"
#include "gfx_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Calls the vector and matrix functions on small inputs and compares the results with exact
// values, with the standard library in double precision, or with points worked out by hand.
// Matrices are judged both by their entries and by what they do to a row vector, so a transposed
// layout or a swapped product shows up as a wrong position. Exact comparison is used where the
// arithmetic leaves no rounding, and a tolerance elsewhere. The tests share no state. HalfPiF is
// the float nearest pi/2 and lies about 4.4e-8 above it, which decides the sign of its cosine.
constexpr float HalfPiF = 1.57079637f;

struct SinCosCase {
    float angle;
};

class SinCosAccuracy : public testing::TestWithParam<SinCosCase> {};

// The angles fall on both sides of the points where the reduction changes course: 2.0 lies past
// pi/2, 3.1 and 3.2 straddle pi, and 12.5 is just short of two full turns.
TEST_P(SinCosAccuracy, MatchesTheLibraryWithinSinglePrecision)
{
    const float angle = GetParam().angle;
    float s = 9, c = 9;
    ScalarSinCos(&s, &c, angle);
    // The float angle widens to double without change, so the reference is the sine of the very
    // same angle and its own error is negligible beside 1e-6.
    EXPECT_NEAR(s, std::sin(static_cast<double>(angle)), 1e-6);
    EXPECT_NEAR(c, std::cos(static_cast<double>(angle)), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Angles, SinCosAccuracy,
                         testing::Values(SinCosCase{0.25f}, SinCosCase{1.0f}, SinCosCase{2.0f},
                                         SinCosCase{3.1f}, SinCosCase{3.2f}, SinCosCase{-0.5f},
                                         SinCosCase{-2.5f}, SinCosCase{-4.0f}, SinCosCase{6.0f},
                                         SinCosCase{-9.0f}, SinCosCase{12.5f}));

TEST(ScalarSinCos, ZeroGivesExactlyZeroAndOne)
{
    float s = 9, c = 9;
    ScalarSinCos(&s, &c, 0.0f);
    // Negative zero compares equal to zero as a float, so the bits are compared to insist on
    // positive zero.
    EXPECT_EQ(std::bit_cast<uint32_t>(s), 0u);
    EXPECT_EQ(c, 1.0f);
}

// At exactly +-pi/2 the comparisons are strict, so the cosine is not folded and keeps the sign
// of the unfolded polynomial, which like the true cosine of the float nearest pi/2 is negative.
TEST(ScalarSinCos, QuarterTurnsStayUnfolded)
{
    for (float angle : {HalfPiF, -HalfPiF}) {
        float s = 9, c = 9;
        ScalarSinCos(&s, &c, angle);
        EXPECT_NEAR(s, angle > 0 ? 1.0f : -1.0f, 2e-7) << angle;
        // The true cosine here is about -4.4e-8, so the two bounds admit only a tiny negative
        // value; a cosine folded to the positive side fails the first one.
        EXPECT_LT(c, 0.0f) << angle;
        EXPECT_GT(c, -2e-7f) << angle;
    }
}

// The reduction of -4 takes one full turn away (quotient -1): the reduced angle -4 + 2pi then
// folds past pi/2, so the cosine's sign is flipped back to the negative cos(-4).
TEST(ScalarSinCos, NegativeAngleReducesByWholeTurns)
{
    float s = 0, c = 0;
    ScalarSinCos(&s, &c, -4.0f);
    EXPECT_NEAR(s, std::sin(-4.0), 3e-7);
    EXPECT_NEAR(c, std::cos(-4.0), 3e-7);
    // The reduced angle is about 2.283, whose sine is 0.757 and cosine -0.654. The sign checks
    // state the quadrant apart from the tolerances above.
    EXPECT_GT(s, 0.0f);
    EXPECT_LT(c, 0.0f);
}

TEST(ScalarSinCos, NonFiniteAnglesGiveNaN)
{
    for (float angle : {std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()}) {
        // Starting from zero means that a call which returns without writing its outputs fails the
        // NaN checks.
        float s = 0, c = 0;
        ScalarSinCos(&s, &c, angle);
        EXPECT_TRUE(std::isnan(s)) << angle;
        EXPECT_TRUE(std::isnan(c)) << angle;
    }
}

TEST(ScalarSinCos, AnglesBeyondTheIntegerRangeAreReducedWithoutOverflow)
{
    // 2^40 radians: the quotient exceeds 32 bits. Whatever precision is left, the call must stay
    // defined; a float that large is a whole number, so the quotient is used as it is.
    float s = 0, c = 0;
    ScalarSinCos(&s, &c, 1099511627776.0f);
    // Neighbouring floats at 2^40 are 131072 radians apart, so no particular sine or cosine is
    // expected, only results that are not NaN.
    EXPECT_FALSE(std::isnan(s));
    EXPECT_FALSE(std::isnan(c));
}

TEST(Vector3Normalize, ScalesAllFourLanesByTheLengthOfXyz)
{
    // The length of (3, 0, 4) is 5, and w is divided by it too: 10 / 5 = 2. Had w counted toward
    // the length, x would come out near 0.27 instead of 0.6.
    const Vector n = Vector3Normalize(VectorSet(3, 0, 4, 10));
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    EXPECT_FLOAT_EQ(n.w, 2.0f);
}

TEST(Vector3Normalize, ZeroVectorStaysZeroRatherThanNaN)
{
    // A plain division by the length would be 0 / 0, which is NaN in every lane.
    const Vector n = Vector3Normalize(VectorSet(0, 0, 0, 0));
    for (float lane : {n.x, n.y, n.z, n.w}) EXPECT_EQ(lane, 0.0f);
}

TEST(Vector3Normalize, InfiniteSquaredLengthGivesQuietNaNInEveryLane)
{
    // 1e30 squared is beyond the largest float, about 3.4e38, so the squared length becomes
    // infinite although the input is finite.
    const Vector n = Vector3Normalize(VectorSet(1e30f, 1, 1, 1));
    // NaN is unequal even to itself, so the bit pattern is compared. Dividing by an infinite
    // length would have given zeros instead.
    for (float lane : {n.x, n.y, n.z, n.w}) EXPECT_EQ(std::bit_cast<uint32_t>(lane), 0x7FC00000u);
}

TEST(Vector3, CrossIsLeftToRightAndDotSumsXyz)
{
    // Swapping the operands would give z = -1. The 7 in both w lanes must not reach the result,
    // whose w is 0.
    const Vector z = Vector3Cross(VectorSet(1, 0, 0, 7), VectorSet(0, 1, 0, 7));
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(z.y, 0.0f);
    EXPECT_EQ(z.z, 1.0f);
    EXPECT_EQ(z.w, 0.0f);
    // 4 - 10 + 18 = 12; a dot product that took in w would add 10000.
    EXPECT_EQ(Vector3Dot(VectorSet(1, 2, 3, 100), VectorSet(4, -5, 6, 100)), 12.0f);
}

TEST(MatrixLookToLH, UpParallelToDirectionZeroesTheFirstTwoColumns)
{
    // The direction has length 2, yet the third column below holds 1, so it is normalised first.
    // Up runs along it, their cross product is zero, and both side axes built from it stay zero
    // rather than NaN.
    const Matrix m = MatrixLookToLH(VectorSet(1, 2, 3, 0), VectorSet(0, 2, 0, 0),
                                    VectorSet(0, 5, 0, 0));
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(m.r[row].x, 0.0f) << row;
        EXPECT_EQ(m.r[row].y, 0.0f) << row;
    }
    // The third column still carries the view direction and the eye's depth along it.
    EXPECT_EQ(m.r[1].z, 1.0f);
    // Minus the dot product of the unit direction (0, 1, 0) and the eye (1, 2, 3).
    EXPECT_EQ(m.r[3].z, -2.0f);
    EXPECT_EQ(m.r[3].w, 1.0f);
}

TEST(MatrixLookAtLH, PutsTheEyeAtTheOriginLookingAlongPlusZ)
{
    const Vector eye = VectorSet(3, 1, -2, 0);
    const Vector focus = VectorSet(3, 1, 5, 0);
    // Eye and focus differ only in z, by 7, so the view is a pure translation by (-3, -1, 2) and
    // the results can be compared exactly.
    const Matrix view = MatrixLookAtLH(eye, focus, VectorSet(0, 1, 0, 0));
    const Vector eyeInView = TransformPoint(eye.x, eye.y, eye.z, view);
    const Vector focusInView = TransformPoint(focus.x, focus.y, focus.z, view);
    EXPECT_EQ(eyeInView.x, 0.0f);
    EXPECT_EQ(eyeInView.y, 0.0f);
    EXPECT_EQ(eyeInView.z, 0.0f);
    EXPECT_EQ(focusInView.x, 0.0f);
    EXPECT_EQ(focusInView.y, 0.0f);
    EXPECT_EQ(focusInView.z, 7.0f);
    // A point above the eye stays above, one to the right (+x) stays right.
    EXPECT_GT(TransformPoint(3, 2, 0, view).y, 0.0f);
    EXPECT_GT(TransformPoint(4, 1, 0, view).x, 0.0f);
}

TEST(MatrixPerspectiveFovLH, WidescreenQuarterPiExample)
{
    const float aspect = 16.0f / 9.0f;
    const Matrix m = MatrixPerspectiveFovLH(0.7853982f, aspect, 0.001f, 10000.0f);
    // The vertical scale is the cotangent of half the field of view, here pi/8, giving 2.4142;
    // dividing by 16/9 gives the horizontal 1.3580.
    const double h = 1.0 / std::tan(3.14159265358979323846 / 8.0);
    EXPECT_NEAR(m.r[1].y, h, 1e-5);
    EXPECT_NEAR(m.r[0].x, h / aspect, 1e-5);
    EXPECT_NEAR(m.r[1].y, 2.4142, 1e-4);
    EXPECT_NEAR(m.r[0].x, 1.3580, 1e-4);
    const float r = 10000.0f / (10000.0f - 0.001f);
    EXPECT_EQ(m.r[2].z, r);
    // This entry copies the view depth into w, which makes the later division by w a perspective
    // one.
    EXPECT_EQ(m.r[2].w, 1.0f);
    EXPECT_EQ(m.r[3].z, -r * 0.001f);
    EXPECT_EQ(m.r[3].w, 0.0f);
    // Depth: near maps to 0, far to 1.
    const Vector nearPoint = TransformPoint(0, 0, 0.001f, m);
    const Vector farPoint = TransformPoint(0, 0, 10000.0f, m);
    // At the near plane w is only 0.001, so the division magnifies an error in z a thousandfold;
    // 1e-6 here allows about 1e-9 before it.
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0, 1e-6);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0, 1e-6);
}

TEST(MatrixOrthographicLH, RowsForA1280By720Window)
{
    const Matrix m = MatrixOrthographicLH(1280.0f, 720.0f, 0.001f, 10000.0f);
    // Half the window, 640 by 360, scales to 1. The depth scale is 1 / (far - near), and the last
    // row subtracts near times that scale so that depth starts at 0 on the near plane.
    const float expected[4][4] = {{2.0f / 1280.0f, 0, 0, 0},
                                  {0, 2.0f / 720.0f, 0, 0},
                                  {0, 0, 1.0000001e-4f, 0},
                                  {0, 0, -1.0000002e-7f, 1}};
    for (int row = 0; row < 4; ++row) {
        const float got[4] = {m.r[row].x, m.r[row].y, m.r[row].z, m.r[row].w};
        for (int col = 0; col < 4; ++col)
            EXPECT_FLOAT_EQ(got[col], expected[row][col]) << row << "," << col;
    }
}

TEST(MatrixMultiply, LeftFactorIsAppliedFirst)
{
    const Matrix move = MatrixTranslation(1, 2, 3);
    const Matrix turn = MatrixRotationZ(HalfPiF);
    // Moving first takes the origin to (1, 2, 3), and the quarter turn then carries it to (-2, 1,
    // 3). Turning first leaves the origin in place, so only the translation remains.
    const Vector moveThenTurn = TransformPoint(0, 0, 0, MatrixMultiply(move, turn));
    const Vector turnThenMove = TransformPoint(0, 0, 0, MatrixMultiply(turn, move));
    EXPECT_NEAR(moveThenTurn.x, -2.0f, 1e-6);
    EXPECT_NEAR(moveThenTurn.y, 1.0f, 1e-6);
    EXPECT_EQ(moveThenTurn.z, 3.0f);
    EXPECT_EQ(turnThenMove.x, 1.0f);
    EXPECT_EQ(turnThenMove.y, 2.0f);
    EXPECT_EQ(turnThenMove.z, 3.0f);
}

TEST(MatrixMultiply, EqualsTransformingByEachFactorInTurn)
{
    // Small whole numbers keep every product exact, so the comparison can be exact.
    Matrix a, b;
    for (int i = 0; i < 4; ++i) {
        // Neither matrix is symmetric, so a transposed or reversed product gives other numbers.
        a.r[i] = VectorSet(float(i + 1), float(-i), float(2 * i - 3), float(i % 2));
        b.r[i] = VectorSet(float(3 - i), float(i * i), float(1 - i), float(i + 2));
    }
    const Matrix ab = MatrixMultiply(a, b);
    // The four unit vectors read out the rows of the product one by one. For the first, row 0 of a
    // is (1, 0, -3, 0), so the result is row 0 of b minus three times row 2: (0, -12, 4, -10).
    const Vector points[] = {VectorSet(1, 0, 0, 0), VectorSet(0, 1, 0, 0),
                             VectorSet(0, 0, 1, 0), VectorSet(0, 0, 0, 1),
                             VectorSet(2, -1, 3, 1)};
    for (const Vector& p : points) {
        const Vector once = TransformRow(p, ab);
        const Vector twice = TransformRow(TransformRow(p, a), b);
        EXPECT_EQ(once.x, twice.x);
        EXPECT_EQ(once.y, twice.y);
        EXPECT_EQ(once.z, twice.z);
        EXPECT_EQ(once.w, twice.w);
    }
}

// The name serves both as the printed parameter and as the test's suffix, so it must be unique and
// made of letters and digits.
struct RotationCase {
    const char* name;
    Matrix (*rotate)(float);
    Vector from;
    Vector to;  // where a positive quarter turn takes it
};

// Keeps test names readable: GoogleTest would otherwise print the case's bytes.
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

class RotationDirection : public testing::TestWithParam<RotationCase> {};

TEST_P(RotationDirection, PositiveQuarterTurn)
{
    const RotationCase& k = GetParam();
    // The inputs have w = 0, so only the rotation part acts on them. A turn in the wrong direction
    // misses by 2, far outside the tolerance.
    const Vector got = TransformRow(k.from, k.rotate(HalfPiF));
    EXPECT_NEAR(got.x, k.to.x, 1e-6);
    EXPECT_NEAR(got.y, k.to.y, 1e-6);
    EXPECT_NEAR(got.z, k.to.z, 1e-6);
    EXPECT_EQ(got.w, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Axes, RotationDirection,
    testing::Values(
        RotationCase{"YTurnsZTowardX", MatrixRotationY, {0, 0, 1, 0}, {1, 0, 0, 0}},
        RotationCase{"YTurnsXAwayFromZ", MatrixRotationY, {1, 0, 0, 0}, {0, 0, -1, 0}},
        RotationCase{"YKeepsY", MatrixRotationY, {0, 1, 0, 0}, {0, 1, 0, 0}},
        RotationCase{"ZTurnsXTowardY", MatrixRotationZ, {1, 0, 0, 0}, {0, 1, 0, 0}},
        RotationCase{"ZTurnsYTowardMinusX", MatrixRotationZ, {0, 1, 0, 0}, {-1, 0, 0, 0}},
        RotationCase{"ZKeepsZ", MatrixRotationZ, {0, 0, 1, 0}, {0, 0, 1, 0}}),
    [](const testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

TEST(MatrixTranslation, MovesPointsButNotDirections)
{
    const Matrix m = MatrixTranslation(4, -5, 6);
    // With w = 1 the translation row is added once, 1 + 4 = 5 in x; with w = 0 it is multiplied
    // away.
    const Vector point = TransformRow(VectorSet(1, 1, 1, 1), m);
    const Vector direction = TransformRow(VectorSet(1, 1, 1, 0), m);
    EXPECT_EQ(point.x, 5.0f);
    EXPECT_EQ(point.y, -4.0f);
    EXPECT_EQ(point.z, 7.0f);
    EXPECT_EQ(direction.x, 1.0f);
    EXPECT_EQ(direction.y, 1.0f);
    EXPECT_EQ(direction.z, 1.0f);
}

}  // namespace
