// The per-frame drawing of everything visible: the 3D scene (ground grid, turning box, player box)
// with depth testing, then the input panels and the performance overlay on top without it.
// Portable: everything goes into the frame's draw list, which the caller submits.
#pragma once

#include "gfx/draw_list.h"

// Rotation of the turning box about +y, in radians; 0 at start, advanced by RenderScene.
extern float SpinAngle;

// Draws one frame into the list; dt is the frame time in seconds.
void RenderScene(DrawList& list, double dt);
