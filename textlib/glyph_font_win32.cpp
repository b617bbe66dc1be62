// Drawing text with a font of the text library: glyph quads laid out from the atlas metrics into
// the font's queue, then written to its dynamic vertex buffer with one map and drawn with one draw
// and the font's own pipeline state. Windows-only.
#include "textlib/glyph_atlas_win32.h"
#include "textlib/glyph_vertex_win32.h"
#include "textlib/textlib_win32.h"

#include <cmath>
#include <cstring>
#include <cwchar>

namespace textlib {
namespace {

constexpr uint32_t HorizontalFlags = TextCenter | TextRight;
constexpr uint32_t VerticalFlags = TextVCenter | TextBottom;

// Width of one line in pixels: from text up to the next '\n' or the end.
float MeasureLine(const AtlasFace& face, const wchar_t* text, float scale)
{
    int32_t advance = 0;
    for (; *text && *text != L'\n'; ++text) advance += GlyphAtlas::CellOf(face, *text).advance;
    return static_cast<float>(advance) * scale;
}

float SnapToPixel(float value)
{
    return std::floor(value + 0.5f);
}

}  // namespace

GlyphFont::GlyphFont() = default;
GlyphFont::~GlyphFont() = default;

const wchar_t* GlyphFont::FaceName() const
{
    return atlas_->selectedFace.c_str();
}

void GlyphFont::MeasureString(const wchar_t* text, float size, float& width, float& height) const
{
    width = height = 0.0f;
    if (!text || !(size > 0.0f) || !std::isfinite(size)) return;
    const AtlasFace& face = atlas_->FaceFor(size);
    const float scale = size / static_cast<float>(face.pixelSize);
    uint32_t lines = 1;
    for (const wchar_t* line = text;; ++lines) {
        width = std::fmax(width, MeasureLine(face, line, scale));
        line = std::wcschr(line, L'\n');
        if (!line) break;
        ++line;
    }
    height = static_cast<float>(lines * face.lineHeight) * scale;
}

void GlyphFont::BindDrawState(ID3D11DeviceContext* context)
{
    // Every piece of state the draw needs is set here, so nothing depends on what was bound.
    context->IASetInputLayout(inputLayout_.Get());
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ID3D11Buffer* buffer = vertexBuffer_.Get();
    const UINT stride = sizeof(GlyphVertex), offset = 0;
    context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    context->VSSetShader(vertexShader_.Get(), nullptr, 0);
    context->GSSetShader(nullptr, nullptr, 0);
    context->PSSetShader(pixelShader_.Get(), nullptr, 0);
    ID3D11ShaderResourceView* view = atlasView_.Get();
    context->PSSetShaderResources(0, 1, &view);
    ID3D11SamplerState* sampler = sampler_.Get();
    context->PSSetSamplers(0, 1, &sampler);
    context->OMSetBlendState(blendState_.Get(), nullptr, 0xFFFFFFFF);
    context->OMSetDepthStencilState(depthStencilState_.Get(), 0);
    context->RSSetState(rasterizerState_.Get());
}

void GlyphFont::DrawQueuedGlyphs(ID3D11DeviceContext* context)
{
    const uint32_t count = queuedVertices_;
    queuedVertices_ = 0;
    if (count == 0) return;
    D3D11_MAPPED_SUBRESOURCE mapping{};
    const HRESULT mapped = context->Map(vertexBuffer_.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapping);
    if (FAILED(mapped)) {
        if (SUCCEEDED(failedMap_)) failedMap_ = mapped;
        return;
    }
    std::memcpy(mapping.pData, queue_, count * sizeof(GlyphVertex));
    context->Unmap(vertexBuffer_.Get(), 0);
    context->Draw(count, 0);
}

HRESULT GlyphFont::DrawQueued(ID3D11DeviceContext* context)
{
    if (!context || queuedStrings_ == 0) return S_OK;
    queuedStrings_ = 0;
    BindDrawState(context);
    DrawQueuedGlyphs(context);
    const HRESULT result = failedMap_;
    failedMap_ = S_OK;
    return result;
}

void GlyphFont::QueueString(ID3D11DeviceContext* context, const wchar_t* text, float size, float x,
                            float y, uint32_t color, uint32_t flags)
{
    if (!context || !text || !(size > 0.0f) || !std::isfinite(size) || !std::isfinite(x) ||
        !std::isfinite(y))
        return;
    D3D11_VIEWPORT viewport{};
    UINT viewportCount = 1;
    context->RSGetViewports(&viewportCount, &viewport);
    if (viewportCount == 0 || viewport.Width <= 0.0f || viewport.Height <= 0.0f) return;
    ++queuedStrings_;

    const AtlasFace& face = atlas_->FaceFor(size);
    const float scale = size / static_cast<float>(face.pixelSize);
    const float lineHeight = static_cast<float>(face.lineHeight) * scale;
    const float toClipX = 2.0f / viewport.Width, toClipY = 2.0f / viewport.Height;
    const float texelU = 1.0f / static_cast<float>(atlas_->width);
    const float texelV = 1.0f / static_cast<float>(atlas_->height);

    float top = y;
    if (flags & VerticalFlags) {
        float width = 0.0f, height = 0.0f;
        MeasureString(text, size, width, height);
        top -= (flags & TextBottom) ? height : height * 0.5f;
    }

    for (const wchar_t* line = text;; top += lineHeight) {
        float left = x;
        if (flags & HorizontalFlags) {
            const float width = MeasureLine(face, line, scale);
            left -= (flags & TextRight) ? width : width * 0.5f;
        }
        // Whole-pixel line origins put texel centres on pixel centres at the atlas sizes.
        float penX = SnapToPixel(left);
        const float lineTop = SnapToPixel(top);
        const wchar_t* character = line;
        for (; *character && *character != L'\n'; ++character) {
            const GlyphCell& cell = GlyphAtlas::CellOf(face, *character);
            if (cell.inked) {
                const float x0 = penX + static_cast<float>(cell.offsetX) * scale;
                const float y0 = lineTop - static_cast<float>(face.padding) * scale;
                const float x1 = x0 + static_cast<float>(cell.width) * scale;
                const float y1 = y0 + static_cast<float>(cell.height) * scale;
                const float cx0 = x0 * toClipX - 1.0f, cx1 = x1 * toClipX - 1.0f;
                const float cy0 = 1.0f - y0 * toClipY, cy1 = 1.0f - y1 * toClipY;
                const float u0 = static_cast<float>(cell.x) * texelU;
                const float u1 = static_cast<float>(cell.x + cell.width) * texelU;
                const float v0 = static_cast<float>(cell.y) * texelV;
                const float v1 = static_cast<float>(cell.y + cell.height) * texelV;
                // A full queue is drawn first: long texts go out in several batches.
                if (queuedVertices_ + VerticesPerGlyph > GlyphBatchVertices) {
                    BindDrawState(context);
                    DrawQueuedGlyphs(context);
                }
                // Two clockwise triangles: top-left, top-right, bottom-left; top-right,
                // bottom-right, bottom-left.
                GlyphVertex* quad = queue_ + queuedVertices_;
                quad[0] = {cx0, cy0, u0, v0, color};
                quad[1] = {cx1, cy0, u1, v0, color};
                quad[2] = {cx0, cy1, u0, v1, color};
                quad[3] = {cx1, cy0, u1, v0, color};
                quad[4] = {cx1, cy1, u1, v1, color};
                quad[5] = {cx0, cy1, u0, v1, color};
                queuedVertices_ += VerticesPerGlyph;
            }
            penX += static_cast<float>(cell.advance) * scale;
        }
        if (*character != L'\n') break;
        line = character + 1;
    }
}

}  // namespace textlib
