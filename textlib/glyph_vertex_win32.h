// The vertex the text library draws glyph quads with, and the size of its dynamic vertex buffer.
// Windows-only; internal to the text library.
#pragma once

#include <cstdint>

namespace textlib {

struct GlyphVertex {
    float x, y;      // clip space
    float u, v;      // atlas texture coordinates
    uint32_t color;  // 0xAABBGGRR
};
static_assert(sizeof(GlyphVertex) == 20);

inline constexpr uint32_t VerticesPerGlyph = 6;
// Longer strings are drawn in several batches through the same buffer.
inline constexpr uint32_t GlyphBatchGlyphs = 1024;
inline constexpr uint32_t GlyphBatchVertices = GlyphBatchGlyphs * VerticesPerGlyph;

}  // namespace textlib
