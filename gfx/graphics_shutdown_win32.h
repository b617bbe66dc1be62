// Release of the graphics objects when the program ends normally. Windows-only.
#pragma once

// Leaves full screen, then releases the device objects, the pipeline states, the shared buffers
// and the font objects. Runs once, after the main loop; nothing draws afterwards.
void CleanD3D11();

// Takes the swap chain, when there is one, out of full-screen state. Every way out of the program
// after the swap chain exists calls this (CleanD3D11 first of all): the swap chain is released
// with the process's objects at the latest, and one released in full-screen state can leave the
// display in the program's mode.
void LeaveFullscreenState();
