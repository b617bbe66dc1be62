// The per-frame drawing of everything visible: the 3D scene (ground grid, turning box, player box)
// with depth testing, then the input panels and the performance overlay on top without it.
// Portable: draws on ActiveDrawTarget().
#pragma once

// Rotation of the turning box about +y, in radians; 0 at start, advanced by RenderScene.
extern float SpinAngle;

// Draws one frame; dt is the frame time in seconds.
void RenderScene(double dt);
