// The Direct3D 11 side of the drawing seam: uploads go to the three shared dynamic buffers with
// write-discard maps, draws go to an immediate context, and one function binds every piece of
// state the shape draws read. Windows-only. It works on any context and buffers, so tests can
// point it at an off-screen target.
#pragma once

#include "gfx/draw_target.h"

#include <d3d11.h>
#include <wrl/client.h>

#include <cstdint>

// The draw list's indices are 32-bit.
constexpr DXGI_FORMAT SharedIndexFormat = DXGI_FORMAT_R32_UINT;

// Binds the three shared buffers as every shape draw reads them: the vertices at slot 0 (stride of
// an ElementVertex, offset 0), the indices (SharedIndexFormat, offset 0), the constants at
// vertex-shader slot 0. The one place they are bound, at start-up and for every run of shape draws.
void BindSharedBuffers(ID3D11DeviceContext* context, ID3D11Buffer* vertexBuffer, ID3D11Buffer* indexBuffer,
                       ID3D11Buffer* constantBuffer);

struct D3D11DrawTargetParts {
    Microsoft::WRL::ComPtr<ID3D11DeviceContext> context;
    Microsoft::WRL::ComPtr<ID3D11Buffer> vertexBuffer;
    Microsoft::WRL::ComPtr<ID3D11Buffer> indexBuffer;
    Microsoft::WRL::ComPtr<ID3D11Buffer> constantBuffer;
    Microsoft::WRL::ComPtr<ID3D11DepthStencilState> depthEnabledState;
    Microsoft::WRL::ComPtr<ID3D11DepthStencilState> depthDisabledState;
};

// A copy of what a shared buffer holds since its last write through a D3D11DrawTarget. It is
// attached to the buffer itself (as the buffer's private data), so every draw target over the same
// buffer reads and updates the same copy and none of them can skip a write another one made
// necessary; it goes when the buffer goes. Defined in the .cpp.
class WrittenContents;

class D3D11DrawTarget final : public DrawTarget {
public:
    explicit D3D11DrawTarget(D3D11DrawTargetParts parts);
    ~D3D11DrawTarget() override;  // where WrittenContents is complete
    D3D11DrawTarget(const D3D11DrawTarget&) = delete;
    D3D11DrawTarget& operator=(const D3D11DrawTarget&) = delete;

    // Fails with E_INVALIDARG, writing nothing, when the bytes exceed the buffer's size. Indices
    // or constants equal to what the buffer holds (by the copy attached to it) are not written
    // again.
    int32_t Upload(SharedBuffer buffer, const void* data, uint32_t byteCount) override;
    void BindShapeState(ShaderProgramId program, Topology topology, bool depthTest) override;
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override;
    int32_t DrawTexts(const TextLine* lines, uint32_t count) override;

private:
    ID3D11Buffer* BufferFor(SharedBuffer buffer, UINT* byteWidth) const;
    WrittenContents* ContentsOf(SharedBuffer buffer) const;

    D3D11DrawTargetParts parts_;
    UINT vertexBytes_ = 0;
    UINT indexBytes_ = 0;
    UINT constantBytes_ = 0;
    // The copies attached to the index and constant buffers; null when a buffer takes no private
    // data, which is then written every time.
    Microsoft::WRL::ComPtr<WrittenContents> indexContents_;
    Microsoft::WRL::ComPtr<WrittenContents> constantContents_;
};
