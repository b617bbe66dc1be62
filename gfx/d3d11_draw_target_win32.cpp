// Direct3D 11 implementation of the drawing seam. Windows-only.
#include "gfx/d3d11_draw_target_win32.h"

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
    D3D11_MAPPED_SUBRESOURCE mapped{};
    const HRESULT result = parts_.context->Map(target, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
    if (FAILED(result)) return result;
    if (byteCount != 0) std::memcpy(mapped.pData, data, byteCount);
    parts_.context->Unmap(target, 0);
    return result;
}

void D3D11DrawTarget::SetTopology(Topology topology)
{
    parts_.context->IASetPrimitiveTopology(static_cast<D3D11_PRIMITIVE_TOPOLOGY>(topology));
}

void D3D11DrawTarget::Draw(uint32_t vertexCount, uint32_t startVertex)
{
    parts_.context->Draw(vertexCount, startVertex);
}

void D3D11DrawTarget::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex)
{
    parts_.context->DrawIndexed(indexCount, startIndex, baseVertex);
}

void D3D11DrawTarget::BindProgram(ShaderProgramId program)
{
    BindShaderProgram(ShaderProgramFor(program), parts_.context.Get());
}

void D3D11DrawTarget::SetDepthTest(bool enabled)
{
    ID3D11DepthStencilState* state =
        enabled ? parts_.depthEnabledState.Get() : parts_.depthDisabledState.Get();
    parts_.context->OMSetDepthStencilState(state, StencilReference);
}

void D3D11DrawTarget::DrawString(const wchar_t* text, float size, float x, float y,
                                 uint32_t color, uint32_t flags)
{
    DrawOverlayString(text, size, x, y, color, flags);
}
