// The six matrices of the 3D scene and of the screen-space layer (row vectors, untransposed).
// Screen space: origin at the window centre, +x right, +y up, one unit per pixel, z = 0.
#pragma once

#include "gfx/vector_math.h"

#include <cstdint>

extern Matrix SceneWorld;
extern Matrix ObjectWorld;
extern Matrix SceneView;
extern Matrix SceneProjection;
extern Matrix ScreenView;
extern Matrix ScreenProjection;

// Sets the six matrices to their start-up values for a window of the given size.
void BuildSceneMatrices(int32_t windowWidth, int32_t windowHeight, float aspectRatio);
