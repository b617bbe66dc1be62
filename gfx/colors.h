// The colours several pictures share, as four floats r, g, b, a. A colour that only one picture
// uses stays named beside it. Portable. Included by source files only, so that a test may name
// its own expected colours the same way.
#pragma once

#include "gfx/vector_math.h"

// Opaque white; as a tint it leaves a colour as it is.
inline constexpr Color White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Black{0.0f, 0.0f, 0.0f, 1.0f};
