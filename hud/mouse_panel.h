// The mouse diagram of the input display: three buttons tinted by the state of the mouse-button
// controls, above a grey body. Portable: draws on ActiveDrawTarget().
#pragma once

// Draws the diagram with its panel origin at screen-space pixel (x, y).
void DrawMousePanel(float x, float y);
