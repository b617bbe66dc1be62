// The six matrices of the 3D scene and of the screen-space layer, and their start-up values.
// Portable.
#include "gfx/scene_matrices.h"

// Identity until the start-up stage builds them; constant-initialised, so readable at any time.
constexpr Matrix Identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
Matrix SceneWorld = Identity;
Matrix ObjectWorld = Identity;
Matrix SceneView = Identity;
Matrix SceneProjection = Identity;
Matrix ScreenView = Identity;
Matrix ScreenProjection = Identity;

namespace {

constexpr float FieldOfViewY = 0.7853982f;  // pi/4
constexpr float NearPlane = 0.001f;
constexpr float FarPlane = 10000.0f;

// Both layers start looking along +z from one unit in front of the origin.
Matrix BuildStartingView()
{
    return MatrixLookAtLH(VectorSet(0, 0, -1, 0), VectorSet(0, 0, 0, 0),
                          VectorSet(0, 1, 0, 0));
}

}  // namespace

void BuildSceneMatrices(int32_t windowWidth, int32_t windowHeight, float aspectRatio)
{
    SceneWorld = MatrixIdentity();
    ObjectWorld = MatrixIdentity();
    SceneView = BuildStartingView();
    ScreenView = BuildStartingView();
    SceneProjection = MatrixPerspectiveFovLH(FieldOfViewY, aspectRatio, NearPlane, FarPlane);
    // One unit per pixel, origin at the window centre.
    ScreenProjection = MatrixOrthographicLH(static_cast<float>(windowWidth),
                                            static_cast<float>(windowHeight), NearPlane, FarPlane);
}
