// The start of every frame: clear colour and depth, bind the shared buffers again (the text
// library leaves its own bound). Windows-only.
#pragma once

#include "base/result_code.h"

// Always 0.
ResultCode BeginFrame();
