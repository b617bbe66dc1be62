// The drawing routines, through the draw list submitted to the recording draw target: the constant
// record each element is drawn with, the thick line and its placement, the rectangle outline's
// edges, and rectangle and box winding.
#include "gfx/primitives.h"
#include "gfx/scene_matrices.h"
#include "gfx_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr Color OpaqueWhite{1, 1, 1, 1};
constexpr Color OpaqueRed{1, 0, 0, 1};
constexpr Color Blue{0, 0, 1, 0.5f};
// Four unequal channels, so a tint whose components were swapped or shifted in the record would
// not compare equal.
constexpr Color Tint{0.25f, 0.5f, 0.75f, 1};

// Compares exactly, without a tolerance. That suits matrices that are copied into the constant
// record and transposed back by ReadConstants, since moving elements about rounds nothing.
void ExpectSameMatrix(const Matrix& a, const Matrix& b)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.r[i].x, b.r[i].x) << "row " << i;
        EXPECT_EQ(a.r[i].y, b.r[i].y) << "row " << i;
        EXPECT_EQ(a.r[i].z, b.r[i].z) << "row " << i;
        EXPECT_EQ(a.r[i].w, b.r[i].w) << "row " << i;
    }
}

void ExpectColor(const ColorVertex& v, Color c)
{
    EXPECT_EQ(v.r, c.x);
    EXPECT_EQ(v.g, c.y);
    EXPECT_EQ(v.b, c.z);
    EXPECT_EQ(v.a, c.w);
}

// Each test starts from matrices built for a 1280 by 720 window and an empty list, draws into the
// list, calls Submit and then inspects recorder.draws. The matrices are globals that the tests
// also compare against, so they must be built before the first draw call. A fatal assertion inside
// Submit leaves Submit alone, not the test that called it, which is why tests go on to check the
// number of draws or use at().
class PrimitivesTest : public testing::Test {
protected:
    void SetUp() override
    {
        BuildSceneMatrices(1280, 720, 16.0f / 9.0f);
        list.Reset();
    }

    // Hands what the list holds to the recorder, which reads every element back.
    void Submit() { ASSERT_EQ(SubmitDrawList(list, recorder), 0); }

    DrawList list;
    RecordingDrawTarget recorder;
};

// A thick line's centre line in screen pixels: the quad's mid-points at x = 0 and x = L, taken
// through the recorded world matrix.
struct Segment {
    float x1, y1, x2, y2;
};

// Vertex 2 lies at the far end of the quad, so its local x is the line's length L. The quad is
// centred on local y = 0, which makes (0, 0) and (L, 0) the two ends of the centre line. The
// result keeps the drawing direction: x1, y1 is the start and x2, y2 the end.
Segment CentreLine(const RecordedDraw& draw)
{
    const std::vector<ColorVertex> v = draw.As<ColorVertex>(draw.vertices);
    const Matrix world = ReadConstants(draw).world;
    const Vector a = TransformPoint(0, 0, 0, world);
    const Vector b = TransformPoint(v.at(2).x, 0, 0, world);
    return Segment{a.x, a.y, b.x, b.y};
}

TEST_F(PrimitivesTest, ObjectConstantsHoldTheTransposedMatricesAndTheTint)
{
    Matrix world, view, projection;
    // The values make a misplaced element visible: world counts from 1 to 16 row by row, and
    // neither of the other two matrices is symmetric, so a missing transpose would show in each of
    // them.
    for (int i = 0; i < 4; ++i) {
        world.r[i] = VectorSet(float(i * 4 + 1), float(i * 4 + 2), float(i * 4 + 3), float(i * 4 + 4));
        view.r[i] = VectorSet(float(-i), float(10 + i), float(20 + i), float(30 + i));
        projection.r[i] = VectorSet(float(100 + i), float(i), float(200 * i), float(7));
    }
    const ColorVertex corner[3] = {};
    const uint32_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(list.AddElement(Topology::TriangleList, corner, 3, indices, 3, world, view,
                                projection, Tint));
    Submit();

    const RecordedDraw& draw = recorder.draws.at(0);
    // Three matrices of 64 bytes and a tint of 16 bytes, with no padding: 208 bytes, or 52 floats.
    ASSERT_EQ(draw.constants.size(), 208u);
    const std::vector<float> f = draw.As<float>(draw.constants);
    const Matrix* expected[3] = {&world, &view, &projection};
    // Each matrix takes 16 floats, in the order world, view, projection. For example, the y of row
    // 2 of the view is 12 and must be found at 1 * 16 + 1 * 4 + 2 = 22.
    for (int m = 0; m < 3; ++m) {
        for (int row = 0; row < 4; ++row) {
            const Vector& r = expected[m]->r[row];
            // Element (row, column) of the matrix lands at column * 4 + row.
            EXPECT_EQ(f[m * 16 + 0 * 4 + row], r.x);
            EXPECT_EQ(f[m * 16 + 1 * 4 + row], r.y);
            EXPECT_EQ(f[m * 16 + 2 * 4 + row], r.z);
            EXPECT_EQ(f[m * 16 + 3 * 4 + row], r.w);
        }
    }
    EXPECT_EQ(f[48], Tint.x);
    EXPECT_EQ(f[49], Tint.y);
    EXPECT_EQ(f[50], Tint.z);
    EXPECT_EQ(f[51], Tint.w);
}

// A line of width 2 from (0, 0) to (0, 100) must cover x from -1 to 1 and y from 0 to 100. The
// quad is laid out along local x, so the world matrix has to turn it by a quarter; the bounds are
// therefore compared with a small tolerance.
TEST_F(PrimitivesTest, VerticalThickLineCoversItsWidthAroundTheSegment)
{
    DrawThickLine(list, 2, 0, 0, 0, 100, OpaqueRed, Blue, Tint);
    Submit();

    ASSERT_EQ(recorder.draws.size(), 1u);
    const RecordedDraw& draw = recorder.draws[0];
    EXPECT_EQ(draw.topology, Topology::TriangleList);
    EXPECT_EQ(draw.count, 6u);
    EXPECT_EQ(draw.start, 0u);
    EXPECT_EQ(draw.baseVertex, 0);
    EXPECT_EQ(draw.As<uint32_t>(draw.indices), (std::vector<uint32_t>{0, 3, 2, 0, 1, 3}));
    // Four vertices of 28 bytes each: three floats of position and four of colour.
    ASSERT_EQ(draw.vertices.size(), 112u);

    const DrawConstants k = ReadConstants(draw);
    ExpectSameMatrix(k.view, ScreenView);
    ExpectSameMatrix(k.projection, ScreenProjection);
    EXPECT_EQ(k.tint.x, Tint.x);

    // The bounds start far outside the picture on the wrong side, so the first vertex replaces all
    // four.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const ColorVertex& v : draw.As<ColorVertex>(draw.vertices)) {
        const Vector p = TransformPoint(v.x, v.y, v.z, k.world);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        EXPECT_EQ(p.z, 0.0f);
        // The start colour sits at the bottom of the line, the end colour at the top.
        if (p.y < 50) ExpectColor(v, OpaqueRed);
        else ExpectColor(v, Blue);
    }
    EXPECT_NEAR(minX, -1.0f, 1e-4);
    EXPECT_NEAR(maxX, 1.0f, 1e-4);
    EXPECT_NEAR(minY, 0.0f, 1e-4);
    EXPECT_NEAR(maxY, 100.0f, 1e-4);
}

// Uses a sloping line that crosses both axes, so the winding is checked with a turn and a
// translation in the world matrix. SignedArea is negative for clockwise corners because y still
// points up in device coordinates.
TEST_F(PrimitivesTest, ThickLineQuadIsClockwiseOnScreen)
{
    DrawThickLine(list, 3, -20, 10, 30, -40, OpaqueRed, OpaqueRed, OpaqueWhite);
    Submit();
    const std::vector<Vector> p = ToDeviceCoordinates(recorder.draws.at(0));
    const std::vector<uint32_t> idx = recorder.draws[0].As<uint32_t>(recorder.draws[0].indices);
    for (size_t t = 0; t < idx.size(); t += 3)
        EXPECT_LT(SignedArea(p[idx[t]], p[idx[t + 1]], p[idx[t + 2]]), 0.0f) << "triangle " << t / 3;
}

// With no length, both ends of the quad fall on local x = 0 and it covers no area. There is no
// direction to turn to, so the world matrix must be exactly the translation to the start point,
// with no rotation or NaN in it.
TEST_F(PrimitivesTest, ThickLineWithEqualEndPointsIsDegenerateAtTheStart)
{
    DrawThickLine(list, 4, 12, -7, 12, -7, OpaqueRed, Blue, OpaqueWhite);
    Submit();
    const RecordedDraw& draw = recorder.draws.at(0);
    const std::vector<ColorVertex> v = draw.As<ColorVertex>(draw.vertices);
    for (const ColorVertex& vertex : v) EXPECT_EQ(vertex.x, 0.0f);
    ExpectSameMatrix(ReadConstants(draw).world, MatrixTranslation(12, -7, 0));
}

// The rectangle is 100 by 50 with its corner at (10, 20), and the edges are 1 thick. The bottom
// edge runs from 10 - 0.5 to 110 + 0.5 and fills y from 19.5 to 20.5; the right edge begins at
// 20.5, just where the bottom one stops. The corners thus belong to the horizontal edges and are
// not drawn twice, which would show with a translucent colour.
TEST_F(PrimitivesTest, OutlineRectEdgesStraddleTheRectangle)
{
    OutlineRect(list, 100, 50, 10, 20, 1, OpaqueRed, Tint);
    Submit();

    // The order and direction matter: the edges go round counter-clockwise, and the loop below
    // matches each draw by its position and its start by the start.
    const Segment expected[4] = {
        {9.5f, 20, 110.5f, 20},    // bottom, lengthened at both ends
        {110, 20.5f, 110, 69.5f},  // right, shortened at both ends
        {110.5f, 70, 9.5f, 70},    // top
        {10, 69.5f, 10, 20.5f},    // left
    };
    ASSERT_EQ(recorder.draws.size(), 4u);
    for (int e = 0; e < 4; ++e) {
        const RecordedDraw& draw = recorder.draws[e];
        const Segment got = CentreLine(draw);
        EXPECT_NEAR(got.x1, expected[e].x1, 1e-4) << "edge " << e;
        EXPECT_NEAR(got.y1, expected[e].y1, 1e-4) << "edge " << e;
        EXPECT_NEAR(got.x2, expected[e].x2, 1e-4) << "edge " << e;
        EXPECT_NEAR(got.y2, expected[e].y2, 1e-4) << "edge " << e;
        const std::vector<ColorVertex> v = draw.As<ColorVertex>(draw.vertices);
        // Half of the thickness 1 on either side of the centre line.
        EXPECT_EQ(v.at(0).y, -0.5f);
        EXPECT_EQ(v.at(1).y, 0.5f);
        for (const ColorVertex& vertex : v) ExpectColor(vertex, OpaqueRed);
        EXPECT_EQ(ReadConstants(draw).tint.z, Tint.z);
    }
}

// A single negative size mirrors the rectangle and reverses its winding; two negative sizes amount
// to a half turn, which keeps it.
struct FillCase {
    float width, height;
    bool clockwise;
};

class FillRectWinding : public PrimitivesTest, public testing::WithParamInterface<FillCase> {};

TEST_P(FillRectWinding, FollowsTheSignsOfTheSizes)
{
    const FillCase k = GetParam();
    FillRect(list, k.width, k.height, 30, -40, OpaqueRed, Tint);
    Submit();

    ASSERT_EQ(recorder.draws.size(), 1u);
    const RecordedDraw& draw = recorder.draws[0];
    EXPECT_EQ(draw.count, 6u);
    EXPECT_EQ(draw.topology, Topology::TriangleList);
    const std::vector<uint32_t> idx = draw.As<uint32_t>(draw.indices);
    // The indices are the same for every combination of signs, so a change of winding can come
    // from the positions alone.
    ASSERT_EQ(idx, (std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));
    const std::vector<Vector> p = ToDeviceCoordinates(draw);
    ASSERT_EQ(p.size(), 4u);
    for (size_t t = 0; t < idx.size(); t += 3) {
        const float area = SignedArea(p[idx[t]], p[idx[t + 1]], p[idx[t + 2]]);
        if (k.clockwise) EXPECT_LT(area, 0.0f) << "triangle " << t / 3;
        else EXPECT_GT(area, 0.0f) << "triangle " << t / 3;
    }

    // In pixels the rectangle spans from (x, y) to (x + width, y + height), whatever the signs.
    const Matrix world = ReadConstants(draw).world;
    // A negative size extends the rectangle to the other side of the anchor: a width of -100 from
    // x = 30 spans -70 to 30. The whole numbers used here are exact in a float, so the bounds are
    // compared without a tolerance.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const ColorVertex& v : draw.As<ColorVertex>(draw.vertices)) {
        const Vector q = TransformPoint(v.x, v.y, v.z, world);
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
        ExpectColor(v, OpaqueRed);
    }
    EXPECT_EQ(minX, std::min(30.0f, 30 + k.width));
    EXPECT_EQ(maxX, std::max(30.0f, 30 + k.width));
    EXPECT_EQ(minY, std::min(-40.0f, -40 + k.height));
    EXPECT_EQ(maxY, std::max(-40.0f, -40 + k.height));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FillRectWinding,
                         testing::Values(FillCase{100, 50, true}, FillCase{-100, 50, false},
                                         FillCase{100, -50, false}, FillCase{-100, -50, true}));

// The three sizes are half extents: 0.5, 1 and 2 give a box of 1 by 2 by 4 around the local
// origin. They differ so that swapped axes would show. The vertices stay in local space, and the
// translation appears in the recorded world matrix alone.
TEST_F(PrimitivesTest, BoxVerticesAndIndices)
{
    const Matrix world = MatrixTranslation(1, 2, 3);
    DrawBox(list, 0.5f, 1, 2, world, OpaqueRed, Tint);
    Submit();

    ASSERT_EQ(recorder.draws.size(), 1u);
    const RecordedDraw& draw = recorder.draws[0];
    EXPECT_EQ(draw.topology, Topology::TriangleList);
    EXPECT_EQ(draw.count, 36u);
    EXPECT_EQ(draw.start, 0u);
    // Eight shared corners of 28 bytes, and below, 36 indices of 4 bytes.
    ASSERT_EQ(draw.vertices.size(), 224u);
    ASSERT_EQ(draw.indices.size(), 144u);

    // Corners 0 to 3 go round the -z face and 4 to 7 repeat the same order at +z, so corner i + 4
    // lies straight behind corner i.
    const float corners[8][3] = {{-0.5f, -1, -2}, {0.5f, -1, -2}, {0.5f, 1, -2}, {-0.5f, 1, -2}, {-0.5f, -1, 2}, {0.5f, -1, 2}, {0.5f, 1, 2}, {-0.5f, 1, 2}};
    const std::vector<ColorVertex> v = draw.As<ColorVertex>(draw.vertices);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(v[i].x, corners[i][0]) << i;
        EXPECT_EQ(v[i].y, corners[i][1]) << i;
        EXPECT_EQ(v[i].z, corners[i][2]) << i;
        ExpectColor(v[i], OpaqueRed);
    }
    // Six indices per face, in the order -z, -x, -y, +y, +x, +z. The first triangle, 0, 3, 2, goes
    // from lower left to upper left to upper right when seen from -z, which is clockwise.
    EXPECT_EQ(draw.As<uint32_t>(draw.indices),
              (std::vector<uint32_t>{0, 3, 2, 0, 2, 1, 0, 4, 7, 0, 7, 3, 0, 1, 5, 0, 5, 4,
                                     6, 2, 3, 6, 3, 7, 6, 5, 1, 6, 1, 2, 6, 4, 5, 4, 6, 7}));

    const DrawConstants k = ReadConstants(draw);
    ExpectSameMatrix(k.world, world);
    ExpectSameMatrix(k.view, SceneView);
    ExpectSameMatrix(k.projection, SceneProjection);
    EXPECT_EQ(k.tint.y, Tint.y);
}

// Each triangle is looked at from outside the face it lies on, through a real view and
// projection: on screen it must run clockwise, the winding the rasterizer keeps.
TEST_F(PrimitivesTest, EveryBoxFaceIsClockwiseSeenFromOutside)
{
    DrawBox(list, 0.15f, 0.3f, 0.15f, MatrixIdentity(), OpaqueWhite, OpaqueWhite);
    Submit();
    const RecordedDraw& draw = recorder.draws.at(0);
    const std::vector<ColorVertex> v = draw.As<ColorVertex>(draw.vertices);
    const std::vector<uint32_t> idx = draw.As<uint32_t>(draw.indices);
    ASSERT_EQ(idx.size(), 36u);

    std::array<int, 6> trianglesPerFace{};  // -x, +x, -y, +y, -z, +z
    for (size_t t = 0; t < idx.size(); t += 3) {
        const ColorVertex* c[3] = {&v.at(idx[t]), &v.at(idx[t + 1]), &v.at(idx[t + 2])};
        // The axis on which all three corners agree is the face's normal.
        int axis = -1;
        float side = 0;
        // The exact comparison works because corners of one face share the very same coordinate. A
        // triangle with area inside a face agrees on one axis only, so the search cannot find two.
        for (int a = 0; a < 3; ++a) {
            const float value = a == 0 ? c[0]->x : a == 1 ? c[0]->y
                                                          : c[0]->z;
            const auto coord = [a](const ColorVertex* p) { return a == 0 ? p->x : a == 1 ? p->y
                                                                                         : p->z; };
            if (coord(c[1]) == value && coord(c[2]) == value) {
                axis = a;
                side = value;
            }
        }
        ASSERT_GE(axis, 0) << "triangle " << t / 3 << " lies on no face";
        // Two slots per axis, negative side first: a triangle on +y has axis 1 and a positive side
        // and counts in slot 1 * 2 + 1 = 3.
        ++trianglesPerFace[axis * 2 + (side > 0 ? 1 : 0)];

        // Three units from the centre along the face's normal is well outside a box whose largest
        // half extent is 0.3, so the whole box lies in front of the eye and w stays positive in
        // the division below.
        const float dir = side > 0 ? 3.0f : -3.0f;
        const Vector eye = VectorSet(axis == 0 ? dir : 0, axis == 1 ? dir : 0, axis == 2 ? dir : 0, 0);
        // The up vector must not be parallel to the line of sight, or the view matrix has no
        // defined sideways axis. The y faces are looked at along y and so take z as up.
        const Vector up = axis == 1 ? VectorSet(0, 0, 1, 0) : VectorSet(0, 1, 0, 0);
        const Matrix toClip =
            MatrixMultiply(MatrixLookAtLH(eye, VectorSet(0, 0, 0, 0), up),
                           MatrixPerspectiveFovLH(0.7853982f, 1.0f, 0.001f, 100.0f));
        Vector s[3];
        for (int i = 0; i < 3; ++i) {
            const Vector q = TransformPoint(c[i]->x, c[i]->y, c[i]->z, toClip);
            s[i] = Vector{q.x / q.w, q.y / q.w, 0, 1};
        }
        EXPECT_LT(SignedArea(s[0], s[1], s[2]), 0.0f) << "triangle " << t / 3;
    }
    // Twelve triangles, two to a face; a face drawn twice in place of another would pass the
    // winding check but fail here.
    EXPECT_EQ(trianglesPerFace, (std::array<int, 6>{2, 2, 2, 2, 2, 2}));
}

}  // namespace
