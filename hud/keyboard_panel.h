// The keyboard diagram of the input display: 86 keys, seven of them tinted by the state of the
// keyboard controls named after them. Portable.
#pragma once

#include "gfx/draw_list.h"

// Draws the diagram into the list with its panel origin at screen-space pixel (x, y).
void DrawKeyboardPanel(DrawList& list, float x, float y);
