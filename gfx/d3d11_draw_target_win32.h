// The Direct3D 11 side of the drawing seam: uploads go to the three shared dynamic buffers with
// write-discard maps, draws go to an immediate context, and one function binds every piece of
// state the shape draws read. Windows-only. It works on any context and buffers, so tests can
// point it at an off-screen target.
#pragma once

#include "gfx/draw_target.h"

#include <d3d11.h>
#include <wrl/client.h>

#include <cstdint>
#include <vector>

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

    // Fails with E_INVALIDARG, writing nothing, when the bytes exceed the buffer's size. Indices
    // or constants equal to the last ones written are not written again: the buffer still holds
    // them.
    int32_t Upload(SharedBuffer buffer, const void* data, uint32_t byteCount) override;
    void BindShapeState(ShaderProgramId program, Topology topology, bool depthTest) override;
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override;
    int32_t DrawTexts(const TextLine* lines, uint32_t count) override;

private:
    ID3D11Buffer* BufferFor(SharedBuffer buffer, UINT* byteWidth) const;

    D3D11DrawTargetParts parts_;
    UINT vertexBytes_ = 0;
    UINT indexBytes_ = 0;
    UINT constantBytes_ = 0;
    // What a buffer holds since its last successful write.
    struct UploadedCopy {
        std::vector<uint8_t> bytes;
        uint32_t count = 0;
        bool valid = false;
    };
    UploadedCopy* CopyFor(SharedBuffer buffer);

    UploadedCopy uploadedIndices_;
    UploadedCopy uploadedConstants_;
};
