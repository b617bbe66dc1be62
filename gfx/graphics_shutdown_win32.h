// Release of the graphics objects when the program ends normally. Windows-only.
#pragma once

// Leaves full screen, then releases the device objects, the pipeline states, the shared buffers
// and the font objects. Runs once, after the main loop; nothing draws afterwards.
void CleanD3D11();
