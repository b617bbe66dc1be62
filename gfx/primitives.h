// The drawing routines every picture of the program is made of: a solid box for the 3D scene and
// the screen-space thick line, filled rectangle and rectangle outline. Each appends its element
// (vertices, indices, matrices and tint) to the frame's draw list, the first argument. Portable.
#pragma once

#include "gfx/draw_list.h"
#include "gfx/vector_math.h"

#include <cstdint>

void DrawThickLine(DrawList& list, float width, float x1, float y1, float x2, float y2,
                   Color color1, Color color2, Color tint);

// (x, y) is the corner with the smallest coordinates.
void FillRect(DrawList& list, float width, float height, float x, float y, Color color,
              Color tint);
void OutlineRect(DrawList& list, float width, float height, float x, float y, float thickness,
                 Color color, Color tint);

void DrawBox(DrawList& list, float halfX, float halfY, float halfZ, const Matrix& world,
             Color color, Color tint);
