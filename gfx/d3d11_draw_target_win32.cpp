// Direct3D 11 implementation of the drawing seam. Windows-only.
#include "gfx/d3d11_draw_target_win32.h"

#include "gfx/draw_list.h"
#include "gfx/fonts_win32.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/shader_program_win32.h"

#include <cstring>
#include <utility>

namespace {

UINT ByteWidthOf(ID3D11Buffer* buffer)
{
    if (buffer == nullptr) return 0;
    D3D11_BUFFER_DESC description{};
    buffer->GetDesc(&description);
    return description.ByteWidth;
}

}  // namespace

D3D11DrawTarget::D3D11DrawTarget(D3D11DrawTargetParts parts) : parts_(std::move(parts))
{
    vertexBytes_ = ByteWidthOf(parts_.vertexBuffer.Get());
    indexBytes_ = ByteWidthOf(parts_.indexBuffer.Get());
    constantBytes_ = ByteWidthOf(parts_.constantBuffer.Get());
    // Made once, so that no frame allocates.
    uploadedIndices_.bytes.assign(indexBytes_, 0);
    uploadedConstants_.bytes.assign(constantBytes_, 0);
}

D3D11DrawTarget::UploadedCopy* D3D11DrawTarget::CopyFor(SharedBuffer buffer)
{
    switch (buffer) {
    case SharedBuffer::Index: return &uploadedIndices_;
    case SharedBuffer::Constant: return &uploadedConstants_;
    case SharedBuffer::Vertex: break;
    }
    return nullptr;
}

ID3D11Buffer* D3D11DrawTarget::BufferFor(SharedBuffer buffer, UINT* byteWidth) const
{
    switch (buffer) {
    case SharedBuffer::Vertex: *byteWidth = vertexBytes_; return parts_.vertexBuffer.Get();
    case SharedBuffer::Index: *byteWidth = indexBytes_; return parts_.indexBuffer.Get();
    case SharedBuffer::Constant: *byteWidth = constantBytes_; return parts_.constantBuffer.Get();
    }
    *byteWidth = 0;
    return nullptr;
}

int32_t D3D11DrawTarget::Upload(SharedBuffer buffer, const void* data, uint32_t byteCount)
{
    UINT capacity = 0;
    ID3D11Buffer* target = BufferFor(buffer, &capacity);
    // Copying past the mapped buffer would corrupt memory the driver owns.
    if (target == nullptr || byteCount > capacity || (data == nullptr && byteCount != 0))
        return E_INVALIDARG;
    // The indices stay the same from frame to frame as long as the frame's shapes do, and the
    // constants (the two cameras) while the camera rests. The buffer still holds them then, and
    // writing it again would cost a wait: Wine's Direct3D cannot discard these two buffers
    // without its command thread, so the map waits until that thread has reached it
    // (docs/benchmarks.md). The vertices, whose map does not wait, change every frame anyway.
    UploadedCopy* copy = CopyFor(buffer);
    if (copy != nullptr && copy->valid && byteCount == copy->count &&
        (byteCount == 0 || std::memcmp(copy->bytes.data(), data, byteCount) == 0))
        return S_OK;
    D3D11_MAPPED_SUBRESOURCE mapped{};
    const HRESULT result = parts_.context->Map(target, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
    if (FAILED(result)) {
        // A failed discard may have left the buffer undefined: the next frame writes it again.
        if (copy != nullptr) copy->valid = false;
        return result;
    }
    if (byteCount != 0) std::memcpy(mapped.pData, data, byteCount);
    parts_.context->Unmap(target, 0);
    if (copy != nullptr) {
        if (byteCount != 0) std::memcpy(copy->bytes.data(), data, byteCount);
        copy->count = byteCount;
        copy->valid = true;
    }
    return result;
}

void D3D11DrawTarget::BindShapeState(ShaderProgramId program, Topology topology, bool depthTest)
{
    ID3D11DeviceContext* context = parts_.context.Get();
    // The text library binds buffers, shaders, layout and depth state of its own, so all of them
    // are set again for every run of shape draws.
    ID3D11Buffer* const vertexBuffers[] = {parts_.vertexBuffer.Get()};
    const UINT strides[] = {sizeof(ElementVertex)};
    const UINT offsets[] = {0};
    context->IASetVertexBuffers(0, 1, vertexBuffers, strides, offsets);
    context->IASetIndexBuffer(parts_.indexBuffer.Get(), DXGI_FORMAT_R32_UINT, 0);
    ID3D11Buffer* const constantBuffers[] = {parts_.constantBuffer.Get()};
    context->VSSetConstantBuffers(0, 1, constantBuffers);
    BindShaderProgram(ShaderProgramFor(program), context);
    ID3D11DepthStencilState* state =
        depthTest ? parts_.depthEnabledState.Get() : parts_.depthDisabledState.Get();
    context->OMSetDepthStencilState(state, StencilReference);
    context->IASetPrimitiveTopology(static_cast<D3D11_PRIMITIVE_TOPOLOGY>(topology));
}

void D3D11DrawTarget::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex)
{
    parts_.context->DrawIndexed(indexCount, startIndex, baseVertex);
}

int32_t D3D11DrawTarget::DrawTexts(const TextLine* lines, uint32_t count)
{
    return DrawOverlayLines(lines, count);
}
