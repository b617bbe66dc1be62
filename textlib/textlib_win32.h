// Our Direct3D 11 text library: a factory, fonts created on a device for a GDI font family, and
// text drawn by queueing strings and drawing the queue. Glyphs of the printable ASCII range are
// rasterised with GDI into an atlas texture when a font is created, at a few fixed pixel sizes; a
// string is drawn as textured quads from the atlas size nearest above the requested one. Every
// glyph queued on a font goes to the GPU with one map of its dynamic vertex buffer and one draw.
// The queue has a fixed size, so drawing allocates nothing. Windows-only.
#pragma once

#include "textlib/glyph_vertex_win32.h"

#include <d3d11.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>

namespace textlib {

// The version a caller is written against; a factory is created only for this one.
inline constexpr uint32_t TextLibraryVersion = 0x0100;

// Alignment of the string relative to (x, y). 0 means left- and top-aligned.
enum TextFlags : uint32_t {
    TextLeft = 0x0,
    TextCenter = 0x1,
    TextRight = 0x2,
    TextTop = 0x0,
    TextVCenter = 0x4,
    TextBottom = 0x8,
};

class GlyphAtlas;
class TextFactory;

// A font family rasterised on one device.
class GlyphFont {
public:
    ~GlyphFont();
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;

    // Lays text out for the next DrawQueued, its top-left corner at pixel (x, y) of the context's
    // viewport (+y down), size in pixels (the em height), colour packed as 0xAABBGGRR, flags from
    // TextFlags. Characters outside printable ASCII draw as '?', except '\n', which starts a new
    // line. When the queue is full its glyphs are drawn first, so any amount of text can be
    // queued.
    void QueueString(ID3D11DeviceContext* context, const wchar_t* text, float size, float x,
                     float y, uint32_t color, uint32_t flags);

    // Binds the font's pipeline state and draws every queued glyph with one map and one draw,
    // then empties the queue; the state stays bound. Nothing is bound when no string was queued.
    // A failed map drops the glyphs it was for. Returns S_OK, or the first failed map's code
    // since the previous DrawQueued (a full queue is drawn early, so there can be several).
    HRESULT DrawQueued(ID3D11DeviceContext* context);

    // Width and height in pixels the text takes at the given size (widest line, all lines).
    void MeasureString(const wchar_t* text, float size, float& width, float& height) const;

    // The face GDI rasterised the glyphs with: the family itself or the stand-in drawn for it.
    const wchar_t* FaceName() const;

private:
    friend class TextFactory;
    GlyphFont();

    void BindDrawState(ID3D11DeviceContext* context);
    void DrawQueuedGlyphs(ID3D11DeviceContext* context);

    std::unique_ptr<GlyphAtlas> atlas_;
    Microsoft::WRL::ComPtr<ID3D11VertexShader> vertexShader_;
    Microsoft::WRL::ComPtr<ID3D11PixelShader> pixelShader_;
    Microsoft::WRL::ComPtr<ID3D11InputLayout> inputLayout_;
    Microsoft::WRL::ComPtr<ID3D11Buffer> vertexBuffer_;
    Microsoft::WRL::ComPtr<ID3D11ShaderResourceView> atlasView_;
    Microsoft::WRL::ComPtr<ID3D11SamplerState> sampler_;
    Microsoft::WRL::ComPtr<ID3D11BlendState> blendState_;
    Microsoft::WRL::ComPtr<ID3D11RasterizerState> rasterizerState_;
    Microsoft::WRL::ComPtr<ID3D11DepthStencilState> depthStencilState_;

    // Glyph quads waiting for DrawQueued, and how many strings put them there.
    GlyphVertex queue_[GlyphBatchVertices];
    uint32_t queuedVertices_ = 0;
    uint32_t queuedStrings_ = 0;
    HRESULT failedMap_ = S_OK;
};

// Holds the library's compiled shaders, shared by every font it creates.
class TextFactory {
public:
    ~TextFactory();
    TextFactory(const TextFactory&) = delete;
    TextFactory& operator=(const TextFactory&) = delete;

    // Rasterises familyName (at most 31 characters) and creates the font's device objects. A
    // family the system has only as a raster font, or not at all, is drawn with an installed
    // metric-compatible face when one is known ("Courier" with "Courier New" or
    // "Liberation Mono", "Arial" with "Liberation Sans", ...).
    // E_INVALIDARG for a missing device or an empty or too long name; otherwise the failing
    // call's code.
    HRESULT CreateGlyphFont(ID3D11Device* device, const wchar_t* familyName,
                            std::unique_ptr<GlyphFont>& font) const;

private:
    friend HRESULT CreateTextFactory(uint32_t version, std::unique_ptr<TextFactory>& factory);
    TextFactory();

    Microsoft::WRL::ComPtr<ID3DBlob> vertexCode_;
    Microsoft::WRL::ComPtr<ID3DBlob> pixelCode_;
};

// Compiles the library's shaders. A version other than TextLibraryVersion gives
// HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH); a failed compilation gives the compiler's code.
HRESULT CreateTextFactory(uint32_t version, std::unique_ptr<TextFactory>& factory);

}  // namespace textlib
