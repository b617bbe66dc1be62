// The start-up values of the six scene and screen-space matrices.
#include "gfx/scene_matrices.h"
#include "gfx_test_support.h"

#include <gtest/gtest.h>

namespace {

// Takes the rows by reference to keep the 4 by 4 size in the type. EXPECT_FLOAT_EQ allows a few
// units in the last place, which absorbs rounding in computed elements.
void ExpectRows(const Matrix& m, const float (&rows)[4][4])
{
    for (int i = 0; i < 4; ++i) {
        const float got[4] = {m.r[i].x, m.r[i].y, m.r[i].z, m.r[i].w};
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(got[j], rows[i][j]) << i << "," << j;
    }
}

constexpr float Identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

class SceneMatricesTest : public testing::Test {
protected:
    // The two world matrices are given other values first, so the identity test passes only if
    // BuildSceneMatrices really writes them.
    void SetUp() override
    {
        SceneWorld = MatrixTranslation(5, 5, 5);
        ObjectWorld = MatrixRotationY(1);
        BuildSceneMatrices(1280, 720, 16.0f / 9.0f);
    }
};

TEST_F(SceneMatricesTest, WorldsAreIdentityAndBothViewsLookAlongPlusZFromOneUnitBack)
{
    ExpectRows(SceneWorld, Identity);
    ExpectRows(ObjectWorld, Identity);
    // The last row holds the translation for row vectors: with the eye at z = -1, the origin moves
    // to z = 1 in view space.
    const float startingView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}};
    ExpectRows(SceneView, startingView);
    ExpectRows(ScreenView, startingView);
}

TEST_F(SceneMatricesTest, SceneProjectionIsAQuarterPiPerspectiveWithTheGivenAspect)
{
    // The y scale is 1 / tan(pi / 8) = 2.4142, and x is divided by the aspect 16 / 9. Depth is z /
    // w: 0 at the near distance 0.001 and 1 at the far distance 10000.
    EXPECT_NEAR(SceneProjection.r[1].y, 2.4142, 1e-4);
    EXPECT_NEAR(SceneProjection.r[0].x, 2.4142 * 9.0 / 16.0, 1e-4);
    const Vector nearPoint = TransformPoint(0, 0, 0.001f, SceneProjection);
    const Vector farPoint = TransformPoint(0, 0, 10000.0f, SceneProjection);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0, 1e-6);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0, 1e-6);
}

TEST_F(SceneMatricesTest, ScreenProjectionRowsFor1280By720)
{
    // Half the width, 640, times 2 / 1280 gives 1, the edge of the screen. The z column maps
    // depths 0.001 to 10000 linearly onto 0 to 1, and w stays 1.
    const float rows[4][4] = {{2.0f / 1280, 0, 0, 0},
                              {0, 2.0f / 720, 0, 0},
                              {0, 0, 1.0000001e-4f, 0},
                              {0, 0, -1.0000002e-7f, 1}};
    ExpectRows(ScreenProjection, rows);
}

TEST_F(SceneMatricesTest, ScreenSpaceIsOnePixelPerUnitFromTheWindowCentre)
{
    const Matrix toDevice = MatrixMultiply(ScreenView, ScreenProjection);
    struct {
        float x, y;
        float deviceX, deviceY;
    } cases[] = {{0, 0, 0, 0}, {640, -360, 1, -1}, {-640, 360, -1, 1}, {0, 300, 0, 300.0f / 360}};
    for (const auto& k : cases) {
        const Vector p = TransformPoint(k.x, k.y, 0, toDevice);
        EXPECT_NEAR(p.x / p.w, k.deviceX, 1e-6) << k.x << "," << k.y;
        EXPECT_NEAR(p.y / p.w, k.deviceY, 1e-6) << k.x << "," << k.y;
        // A point at z = 0 reaches view depth 1 through ScreenView, then a device depth of about
        // 0.0001. Without that unit of distance it would fall just below 0, in front of the near
        // plane, and be clipped.
        EXPECT_GE(p.z / p.w, 0.0f);
        EXPECT_LE(p.z / p.w, 1.0f);
    }
}

}  // namespace
