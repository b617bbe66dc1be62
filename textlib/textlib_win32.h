// Our Direct3D 11 text library: a factory, fonts created on a device for a GDI font family, and
// one drawing operation. Glyphs of the printable ASCII range are rasterised with GDI into an
// atlas texture when a font is created, at a few fixed pixel sizes; a string is drawn as textured
// quads from the atlas size nearest above the requested one, through a fixed dynamic vertex
// buffer, so drawing allocates nothing. Windows-only.
#pragma once

#include <d3d11.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>

namespace textlib {

// The version a caller is written against; a factory is created only for this one.
inline constexpr uint32_t TextLibraryVersion = 0x0100;

// Alignment of the string relative to (x, y), and whether the caller's pipeline state is put
// back after drawing. 0 means left- and top-aligned, state left bound.
enum TextFlags : uint32_t {
    TextLeft = 0x0,
    TextCenter = 0x1,
    TextRight = 0x2,
    TextTop = 0x0,
    TextVCenter = 0x4,
    TextBottom = 0x8,
    TextRestoreState = 0x10,
};

class GlyphAtlas;
class TextFactory;

// A font family rasterised on one device.
class GlyphFont {
public:
    ~GlyphFont();
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;

    // Draws text with its top-left corner at pixel (x, y) of the bound viewport (+y down),
    // size in pixels (the em height), colour packed as 0xAABBGGRR, flags from TextFlags.
    // Characters outside printable ASCII draw as '?', except '\n', which starts a new line.
    // Without TextRestoreState the library's own pipeline state stays bound afterwards.
    void DrawString(ID3D11DeviceContext* context, const wchar_t* text, float size, float x,
                    float y, uint32_t color, uint32_t flags);

    // Width and height in pixels the text takes at the given size (widest line, all lines).
    void MeasureString(const wchar_t* text, float size, float& width, float& height) const;

private:
    friend class TextFactory;
    GlyphFont();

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
