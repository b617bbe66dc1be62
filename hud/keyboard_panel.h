// The keyboard diagram of the input display: 86 keys, seven of them tinted by the state of the
// keyboard controls named after them. Portable: draws on ActiveDrawTarget().
#pragma once

// Draws the diagram with its panel origin at screen-space pixel (x, y).
void DrawKeyboardPanel(float x, float y);
