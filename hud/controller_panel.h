// The game-controller diagram of the input display: controller 0's body, buttons, triggers and
// bumpers tinted by their states, and two stick wells whose knobs follow the sticks. Portable:
// draws through the seam.
#pragma once

#include "gfx/draw_target.h"
#include "gfx/vector_math.h"

// Draws the diagram of controller 0 with its panel origin at screen-space pixel (x, y), on
// ActiveDrawTarget().
void DrawControllerPanel(float x, float y);

// A filled ellipse of radii (radiusX, radiusY) centred on screen-space pixel (centreX, centreY),
// its colour carried by the vertices and multiplied by the tint. Streams its own geometry, so it
// replaces whatever shape was uploaded before.
void DrawDisc(float radiusX, float radiusY, float centreX, float centreY, DrawTarget& target,
              Color vertexColour, Color tint);
