// The text library's factory: compiles the library's own shaders once (D3DCompile from the source
// below) and creates fonts: the GDI atlas, its texture, and the pipeline objects a font draws
// with. Windows-only.
#include "textlib/glyph_atlas_win32.h"
#include "textlib/glyph_vertex_win32.h"
#include "textlib/textlib_win32.h"

#include <d3dcompiler.h>

#include <cstddef>
#include <cwchar>

namespace textlib {
namespace {

// Positions arrive in clip space (the font converts pixels with the bound viewport), so no
// constant buffer is needed; the atlas holds coverage, the vertex the straight-alpha colour.
constexpr char ShaderSource[] = R"(
struct GlyphVertex {
    float2 position : POSITION;
    float2 texcoord : TEXCOORD0;
    float4 color : COLOR0;
};
struct GlyphPixel {
    float4 position : SV_Position;
    float2 texcoord : TEXCOORD0;
    float4 color : COLOR0;
};
Texture2D GlyphCoverage : register(t0);
SamplerState CoverageSampler : register(s0);

GlyphPixel VShader(GlyphVertex input)
{
    GlyphPixel output;
    output.position = float4(input.position, 0.0, 1.0);
    output.texcoord = input.texcoord;
    output.color = input.color;
    return output;
}

float4 PShader(GlyphPixel input) : SV_Target
{
    float coverage = GlyphCoverage.Sample(CoverageSampler, input.texcoord).r;
    return float4(input.color.rgb, input.color.a * coverage);
}
)";

// Font family names longer than this are cut short by GDI; we refuse them instead.
constexpr size_t MaxFamilyNameLength = LF_FACESIZE - 1;

HRESULT CompileStage(const char* entryPoint, const char* target,
                     Microsoft::WRL::ComPtr<ID3DBlob>& code)
{
    Microsoft::WRL::ComPtr<ID3DBlob> errors;
    return D3DCompile(ShaderSource, sizeof(ShaderSource) - 1, "textlib", nullptr, nullptr,
                      entryPoint, target, D3DCOMPILE_OPTIMIZATION_LEVEL3, 0, &code, &errors);
}

}  // namespace

TextFactory::TextFactory() = default;
TextFactory::~TextFactory() = default;

HRESULT CreateTextFactory(uint32_t version, std::unique_ptr<TextFactory>& factory)
{
    factory.reset();
    if (version != TextLibraryVersion) return HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH);
    std::unique_ptr<TextFactory> created(new TextFactory());
    if (HRESULT hr = CompileStage("VShader", "vs_4_0", created->vertexCode_); FAILED(hr)) return hr;
    if (HRESULT hr = CompileStage("PShader", "ps_4_0", created->pixelCode_); FAILED(hr)) return hr;
    factory = std::move(created);
    return S_OK;
}

HRESULT TextFactory::CreateGlyphFont(ID3D11Device* device, const wchar_t* familyName,
                                     std::unique_ptr<GlyphFont>& font) const
{
    font.reset();
    if (!device || !familyName) return E_INVALIDARG;
    const size_t nameLength = std::wcslen(familyName);
    if (nameLength == 0 || nameLength > MaxFamilyNameLength) return E_INVALIDARG;

    std::unique_ptr<GlyphFont> created(new GlyphFont());
    created->atlas_ = std::make_unique<GlyphAtlas>();
    GlyphAtlas& atlas = *created->atlas_;
    if (HRESULT hr = atlas.Rasterise(familyName); FAILED(hr)) return hr;

    D3D11_TEXTURE2D_DESC textureDesc{};
    textureDesc.Width = static_cast<UINT>(atlas.width);
    textureDesc.Height = static_cast<UINT>(atlas.height);
    textureDesc.MipLevels = 1;
    textureDesc.ArraySize = 1;
    textureDesc.Format = DXGI_FORMAT_R8_UNORM;
    textureDesc.SampleDesc.Count = 1;
    textureDesc.Usage = D3D11_USAGE_IMMUTABLE;
    textureDesc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    const D3D11_SUBRESOURCE_DATA texels{atlas.coverage.data(), static_cast<UINT>(atlas.width), 0};
    Microsoft::WRL::ComPtr<ID3D11Texture2D> texture;
    if (HRESULT hr = device->CreateTexture2D(&textureDesc, &texels, &texture); FAILED(hr)) return hr;
    if (HRESULT hr = device->CreateShaderResourceView(texture.Get(), nullptr, &created->atlasView_);
        FAILED(hr))
        return hr;

    if (HRESULT hr = device->CreateVertexShader(vertexCode_->GetBufferPointer(),
                                                vertexCode_->GetBufferSize(), nullptr,
                                                &created->vertexShader_);
        FAILED(hr))
        return hr;
    if (HRESULT hr = device->CreatePixelShader(pixelCode_->GetBufferPointer(),
                                               pixelCode_->GetBufferSize(), nullptr,
                                               &created->pixelShader_);
        FAILED(hr))
        return hr;
    const D3D11_INPUT_ELEMENT_DESC layout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(GlyphVertex, x),
         D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(GlyphVertex, u),
         D3D11_INPUT_PER_VERTEX_DATA, 0},
        // The packed 0xAABBGGRR colour is R, G, B, A in memory order.
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(GlyphVertex, color),
         D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    if (HRESULT hr = device->CreateInputLayout(layout, 3, vertexCode_->GetBufferPointer(),
                                               vertexCode_->GetBufferSize(),
                                               &created->inputLayout_);
        FAILED(hr))
        return hr;

    D3D11_BUFFER_DESC bufferDesc{};
    bufferDesc.ByteWidth = sizeof(GlyphVertex) * GlyphBatchVertices;
    bufferDesc.Usage = D3D11_USAGE_DYNAMIC;
    bufferDesc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    bufferDesc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    if (HRESULT hr = device->CreateBuffer(&bufferDesc, nullptr, &created->vertexBuffer_); FAILED(hr))
        return hr;

    D3D11_SAMPLER_DESC samplerDesc{};
    samplerDesc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    samplerDesc.AddressU = samplerDesc.AddressV = samplerDesc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    samplerDesc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    samplerDesc.MaxLOD = D3D11_FLOAT32_MAX;
    if (HRESULT hr = device->CreateSamplerState(&samplerDesc, &created->sampler_); FAILED(hr))
        return hr;

    // Straight alpha, the same blend the program uses for its own shapes: translucent shapes
    // look the same whether this state or the program's is bound when they are drawn.
    D3D11_BLEND_DESC blendDesc{};
    D3D11_RENDER_TARGET_BLEND_DESC& blend = blendDesc.RenderTarget[0];
    blend.BlendEnable = TRUE;
    blend.SrcBlend = D3D11_BLEND_SRC_ALPHA;
    blend.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    blend.BlendOp = D3D11_BLEND_OP_ADD;
    blend.SrcBlendAlpha = D3D11_BLEND_ONE;
    blend.DestBlendAlpha = D3D11_BLEND_ZERO;
    blend.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    blend.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    if (HRESULT hr = device->CreateBlendState(&blendDesc, &created->blendState_); FAILED(hr))
        return hr;

    // The device's default rasterizer configuration (clockwise front faces, back faces culled):
    // the glyph quads are clockwise, and shapes drawn after the text keep the culling they had.
    D3D11_RASTERIZER_DESC rasterDesc{};
    rasterDesc.FillMode = D3D11_FILL_SOLID;
    rasterDesc.CullMode = D3D11_CULL_BACK;
    rasterDesc.DepthClipEnable = TRUE;
    if (HRESULT hr = device->CreateRasterizerState(&rasterDesc, &created->rasterizerState_);
        FAILED(hr))
        return hr;

    // Text lies on top of whatever was drawn: no depth test, no depth writes.
    D3D11_DEPTH_STENCIL_DESC depthDesc{};
    depthDesc.DepthEnable = FALSE;
    depthDesc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
    depthDesc.DepthFunc = D3D11_COMPARISON_ALWAYS;
    if (HRESULT hr = device->CreateDepthStencilState(&depthDesc, &created->depthStencilState_);
        FAILED(hr))
        return hr;

    font = std::move(created);
    return S_OK;
}

}  // namespace textlib
