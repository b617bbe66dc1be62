// The game-controller diagram of the input display: controller 0's body, buttons, triggers and
// bumpers tinted by their states, and two stick wells whose knobs follow the sticks. Portable.
#pragma once

#include "gfx/draw_list.h"
#include "gfx/vector_math.h"

// Draws the diagram of controller 0 into the list with its panel origin at screen-space pixel
// (x, y).
void DrawControllerPanel(DrawList& list, float x, float y);

// A filled ellipse of radii (radiusX, radiusY) centred on screen-space pixel (centreX, centreY),
// its colour carried by the vertices and multiplied by the tint.
void DrawDisc(DrawList& list, float radiusX, float radiusY, float centreX, float centreY,
              Color vertexColour, Color tint);
