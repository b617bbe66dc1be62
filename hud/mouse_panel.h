// The mouse diagram of the input display: three buttons tinted by the state of the mouse-button
// controls, above a grey body. Portable.
#pragma once

#include "gfx/draw_list.h"

// Draws the diagram into the list with its panel origin at screen-space pixel (x, y).
void DrawMousePanel(DrawList& list, float x, float y);
