// The vertex format, the per-draw constant record and the small set of drawing routines every
// picture of the program is made of. Portable: they stream through the drawing seam.
#pragma once

#include "gfx/draw_target.h"
#include "gfx/vector_math.h"

#include <cstdint>

struct ColorVertex {
    float x, y, z;
    float r, g, b, a;
};
static_assert(sizeof(ColorVertex) == 28);

// Contents of the constant buffer: matrices transposed for the shaders' column-major packing.
struct ObjectConstants {
    Matrix world;
    Matrix view;
    Matrix projection;
    Float4 tint;
};
static_assert(sizeof(ObjectConstants) == 208);

int32_t SetObjectConstants(const Matrix& world, const Matrix& view, const Matrix& projection,
                           DrawTarget& target, Color tint);

void DrawThickLine(float width, DrawTarget& target, float x1, float y1, float x2, float y2,
                   Color color1, Color color2, Color tint);

// (x, y) is the corner with the smallest coordinates; both draw on ActiveDrawTarget().
void FillRect(float width, float height, float x, float y, Color color, Color tint);
void OutlineRect(float width, float height, float x, float y, float thickness, Color color,
                 Color tint);

void DrawBox(float halfX, float halfY, float halfZ, const Matrix& world, DrawTarget& target,
             Color color, Color tint);
