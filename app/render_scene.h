// The per-frame drawing of everything visible: the 3D scene (ground grid, turning box, player box)
// with depth testing, then the input panels and the performance overlay on top without it.
// Portable: everything goes into the frame's draw list, which the caller submits.
#pragma once

#include "gfx/draw_list.h"

// Rotation of the turning box about +y, in radians; 0 at start, advanced by RenderScene.
extern float SpinAngle;

// Draws one frame into the list; dt is the frame time in seconds. It is the three groups below in
// this order, each setting the program and depth state it draws with.
void RenderScene(DrawList& list, double dt);

// The 3D scene, depth-tested: the turning box (advanced by dt), the ground lines, the player box.
void RenderWorld(DrawList& list, double dt);
// The keyboard, mouse and controller diagrams, over the scene.
void RenderInputPanels(DrawList& list);
// The performance overlay in the bottom-right corner, its text lines included.
void RenderOverlay(DrawList& list);
