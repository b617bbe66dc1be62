// Rasterises the printable ASCII glyphs of a font family with GDI (CreateFontW, ExtTextOutW into
// a 32-bit DIB section) and packs them on shelves into one coverage image. Windows-only.
#include "textlib/glyph_atlas_win32.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace textlib {
namespace {

constexpr int32_t AtlasWidth = 1024;
// Antialiased edges can reach a texel past the black box; the padding keeps them in the cell.
constexpr int32_t GlyphPadding = 1;

// Scalable faces that stand in for a family the system does not have as a scalable font: the
// classic raster "Courier" and the core families of Windows, by their metric-compatible faces.
struct FamilyStandIns {
    const wchar_t* family;
    const wchar_t* standIns[4];
};
constexpr FamilyStandIns StandIns[] = {
    {L"Courier", {L"Courier New", L"Liberation Mono", L"Cousine", L"Nimbus Mono PS"}},
    {L"Courier New", {L"Liberation Mono", L"Cousine", L"Nimbus Mono PS", nullptr}},
    {L"Arial", {L"Liberation Sans", L"Arimo", L"Nimbus Sans", nullptr}},
    {L"Times New Roman", {L"Liberation Serif", L"Tinos", L"Nimbus Roman", nullptr}},
};

int CALLBACK NoteScalableFace(const LOGFONTW*, const TEXTMETRICW*, DWORD fontType, LPARAM found)
{
    if (fontType & TRUETYPE_FONTTYPE) *reinterpret_cast<bool*>(found) = true;
    return 1;
}

bool HasScalableFace(HDC dc, const wchar_t* family)
{
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    wcsncpy_s(query.lfFaceName, family, _TRUNCATE);
    bool found = false;
    EnumFontFamiliesExW(dc, &query, NoteScalableFace, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// The face to rasterise: the family itself when it is installed as a scalable font, else its
// first installed stand-in, else the family (and GDI's own choice).
const wchar_t* ResolveFamily(HDC dc, const wchar_t* family)
{
    if (HasScalableFace(dc, family)) return family;
    for (const FamilyStandIns& entry : StandIns) {
        if (_wcsicmp(entry.family, family) != 0) continue;
        for (const wchar_t* standIn : entry.standIns)
            if (standIn && HasScalableFace(dc, standIn)) return standIn;
    }
    return family;
}

HRESULT LastErrorResult()
{
    const DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// GDI objects of one rasterisation, released whatever path the function takes.
struct GdiResources {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    std::array<HFONT, AtlasPixelSizes.size()> fonts{};
    ~GdiResources()
    {
        if (dc) DeleteDC(dc);
        if (bitmap) DeleteObject(bitmap);
        for (HFONT font : fonts)
            if (font) DeleteObject(font);
    }
};

// The black-box geometry of each glyph, from TrueType ABC widths or, for other fonts, the
// plain advance widths.
HRESULT ReadGlyphWidths(HDC dc, std::array<ABC, GlyphCount>& widths)
{
    if (GetCharABCWidthsW(dc, FirstGlyph, LastGlyph, widths.data())) return S_OK;
    std::array<INT, GlyphCount> advances{};
    if (!GetCharWidth32W(dc, FirstGlyph, LastGlyph, advances.data())) return LastErrorResult();
    for (uint32_t i = 0; i < GlyphCount; ++i) widths[i] = ABC{0, static_cast<UINT>(advances[i]), 0};
    return S_OK;
}

}  // namespace

HRESULT GlyphAtlas::Rasterise(const wchar_t* familyName)
{
    GdiResources gdi;
    gdi.dc = CreateCompatibleDC(nullptr);
    if (!gdi.dc) return LastErrorResult();
    const wchar_t* faceName = ResolveFamily(gdi.dc, familyName);

    // First pass: measure every face and place its glyph cells on shelves of the atlas.
    int32_t penX = 0, shelfTop = 0, shelfHeight = 0;
    for (size_t f = 0; f < AtlasPixelSizes.size(); ++f) {
        AtlasFace& face = faces[f];
        face.pixelSize = AtlasPixelSizes[f];
        face.padding = GlyphPadding;
        // A negative height asks for the em height rather than the cell height.
        gdi.fonts[f] = CreateFontW(-face.pixelSize, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, faceName);
        if (!gdi.fonts[f] || !SelectObject(gdi.dc, gdi.fonts[f])) return LastErrorResult();
        if (f == 0) {
            wchar_t selected[LF_FACESIZE] = {};
            if (!GetTextFaceW(gdi.dc, LF_FACESIZE, selected)) return LastErrorResult();
            selectedFace = selected;
        }
        TEXTMETRICW metrics{};
        if (!GetTextMetricsW(gdi.dc, &metrics)) return LastErrorResult();
        std::array<ABC, GlyphCount> widths{};
        if (HRESULT hr = ReadGlyphWidths(gdi.dc, widths); FAILED(hr)) return hr;

        face.lineHeight = metrics.tmHeight;
        const int32_t cellHeight = metrics.tmHeight + 2 * GlyphPadding;
        for (uint32_t i = 0; i < GlyphCount; ++i) {
            GlyphCell& cell = face.glyphs[i];
            const ABC& abc = widths[i];
            cell.width = static_cast<int32_t>(abc.abcB) + 2 * GlyphPadding;
            cell.height = cellHeight;
            cell.offsetX = abc.abcA - GlyphPadding;
            cell.advance = abc.abcA + static_cast<int32_t>(abc.abcB) + abc.abcC;
            if (penX + cell.width > AtlasWidth) {
                penX = 0;
                shelfTop += shelfHeight;
                shelfHeight = 0;
            }
            cell.x = penX;
            cell.y = shelfTop;
            penX += cell.width;
            shelfHeight = std::max(shelfHeight, cell.height);
        }
    }
    width = AtlasWidth;
    height = shelfTop + shelfHeight;

    // Second pass: draw white glyphs on black into a top-down 32-bit DIB section.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    gdi.bitmap = CreateDIBSection(gdi.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!gdi.bitmap || !bits) return LastErrorResult();
    if (!SelectObject(gdi.dc, gdi.bitmap)) return LastErrorResult();
    std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
    SetTextColor(gdi.dc, RGB(255, 255, 255));
    SetBkMode(gdi.dc, TRANSPARENT);
    SetTextAlign(gdi.dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);

    for (size_t f = 0; f < AtlasPixelSizes.size(); ++f) {
        SelectObject(gdi.dc, gdi.fonts[f]);
        for (uint32_t i = 0; i < GlyphCount; ++i) {
            const GlyphCell& cell = faces[f].glyphs[i];
            const wchar_t character = static_cast<wchar_t>(FirstGlyph + i);
            // Clipped to its own cell, so an overhanging glyph cannot mark its neighbours.
            const RECT clip{cell.x, cell.y, cell.x + cell.width, cell.y + cell.height};
            ExtTextOutW(gdi.dc, cell.x - cell.offsetX, cell.y + GlyphPadding, ETO_CLIPPED, &clip,
                        &character, 1, nullptr);
        }
    }
    GdiFlush();

    // Coverage is the brightest channel: grey antialiasing gives equal channels, ClearType does not.
    coverage.assign(static_cast<size_t>(width) * height, 0);
    const auto* pixels = static_cast<const uint32_t*>(bits);
    for (size_t t = 0; t < coverage.size(); ++t) {
        const uint32_t p = pixels[t];
        coverage[t] = static_cast<uint8_t>(
            std::max({p & 0xFFu, (p >> 8) & 0xFFu, (p >> 16) & 0xFFu}));
    }
    for (AtlasFace& face : faces) {
        for (GlyphCell& cell : face.glyphs) {
            cell.inked = false;
            for (int32_t row = cell.y; row < cell.y + cell.height && !cell.inked; ++row)
                for (int32_t col = cell.x; col < cell.x + cell.width; ++col)
                    if (coverage[static_cast<size_t>(row) * width + col]) {
                        cell.inked = true;
                        break;
                    }
        }
    }
    return S_OK;
}

const AtlasFace& GlyphAtlas::FaceFor(float size) const
{
    for (const AtlasFace& face : faces)
        if (static_cast<float>(face.pixelSize) >= size) return face;
    return faces.back();
}

const GlyphCell& GlyphAtlas::CellOf(const AtlasFace& face, wchar_t character)
{
    if (character < FirstGlyph || character > LastGlyph) character = ReplacementGlyph;
    return face.glyphs[character - FirstGlyph];
}

}  // namespace textlib
