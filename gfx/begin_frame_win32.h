// The start of every frame: the back buffer's view and the depth buffer bound as the frame's
// targets, then cleared. The shared buffers the text library replaces with its own are bound
// again by the submit, for every run of shape draws (D3D11DrawTarget::BindShapeState).
// Windows-only.
#pragma once

#include "base/result_code.h"

// Always 0.
ResultCode BeginFrame();
