// The six matrices of the 3D scene and of the screen-space layer (row vectors, untransposed).
// Screen space: origin at the window centre, +x right, +y up, one unit per pixel, z = 0.
#pragma once

#include "gfx/xmath.h"

#include <cstdint>

extern XMMATRIX SceneWorld;
extern XMMATRIX ObjectWorld;
extern XMMATRIX SceneView;
extern XMMATRIX SceneProjection;
extern XMMATRIX ScreenView;
extern XMMATRIX ScreenProjection;

// Sets the six matrices to their start-up values for a window of the given size.
void BuildSceneMatrices(int32_t windowWidth, int32_t windowHeight, float aspectRatio);
