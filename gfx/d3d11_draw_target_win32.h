// The Direct3D 11 side of the drawing seam: uploads go to the three shared dynamic buffers with
// write-discard maps, draws go to an immediate context. Windows-only. It works on any context and
// buffers, so tests can point it at an off-screen target.
#pragma once

#include "gfx/draw_target.h"

#include <d3d11.h>
#include <wrl/client.h>

struct D3D11DrawTargetParts {
    Microsoft::WRL::ComPtr<ID3D11DeviceContext> context;
    Microsoft::WRL::ComPtr<ID3D11Buffer> vertexBuffer;
    Microsoft::WRL::ComPtr<ID3D11Buffer> indexBuffer;
    Microsoft::WRL::ComPtr<ID3D11Buffer> constantBuffer;
    Microsoft::WRL::ComPtr<ID3D11DepthStencilState> depthEnabledState;
    Microsoft::WRL::ComPtr<ID3D11DepthStencilState> depthDisabledState;
};

class D3D11DrawTarget final : public DrawTarget {
public:
    explicit D3D11DrawTarget(D3D11DrawTargetParts parts);

    // Fails with E_INVALIDARG, writing nothing, when the bytes exceed the buffer's size.
    int32_t Upload(SharedBuffer buffer, const void* data, uint32_t byteCount) override;
    void SetTopology(Topology topology) override;
    void Draw(uint32_t vertexCount, uint32_t startVertex) override;
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override;
    void BindProgram(ShaderProgramId program) override;
    void SetDepthTest(bool enabled) override;
    void DrawString(const wchar_t* text, float size, float x, float y, uint32_t color,
                    uint32_t flags) override;

private:
    ID3D11Buffer* BufferFor(SharedBuffer buffer, UINT* byteWidth) const;

    D3D11DrawTargetParts parts_;
    UINT vertexBytes_ = 0;
    UINT indexBytes_ = 0;
    UINT constantBytes_ = 0;
};
