// The glyph atlas of one font family: the printable ASCII glyphs rasterised with GDI at a few
// fixed pixel sizes into one coverage image (one byte per texel), with each glyph's place and
// metrics. Windows-only (GDI); internal to the text library.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace textlib {

inline constexpr wchar_t FirstGlyph = L' ';
inline constexpr wchar_t LastGlyph = L'~';
inline constexpr uint32_t GlyphCount = LastGlyph - FirstGlyph + 1;
// Drawn in place of characters the atlas does not hold.
inline constexpr wchar_t ReplacementGlyph = L'?';

// Em heights in pixels the atlas holds; a string uses the nearest one at or above its size and
// scales it down (or the largest, scaled up), so small text is drawn texel for pixel.
inline constexpr std::array<int32_t, 8> AtlasPixelSizes = {10, 12, 14, 16, 20, 24, 32, 48};

struct GlyphCell {
    int32_t x = 0, y = 0;           // top-left texel of the cell
    int32_t width = 0, height = 0;  // cell size in texels, padding included
    int32_t offsetX = 0;            // cell's left edge relative to the pen position
    int32_t advance = 0;            // pen movement after the glyph
    bool inked = false;             // false for glyphs without a visible texel (the space)
};

struct AtlasFace {
    int32_t pixelSize = 0;
    int32_t lineHeight = 0;  // distance between the tops of two lines
    int32_t padding = 0;     // texels around each glyph's box, above the line top included
    std::array<GlyphCell, GlyphCount> glyphs{};
};

class GlyphAtlas {
public:
    // Rasterises every face. The failing GDI call's error as a result code, else S_OK.
    HRESULT Rasterise(const wchar_t* familyName);

    // The face a string of the given pixel size is drawn from.
    const AtlasFace& FaceFor(float size) const;
    static const GlyphCell& CellOf(const AtlasFace& face, wchar_t character);

    int32_t width = 0;
    int32_t height = 0;
    std::wstring selectedFace;      // the face GDI drew the glyphs with: the family or its stand-in
    std::vector<uint8_t> coverage;  // width x height texels, row after row
    std::array<AtlasFace, AtlasPixelSizes.size()> faces{};
};

}  // namespace textlib
