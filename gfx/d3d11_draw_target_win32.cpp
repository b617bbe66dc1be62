// Direct3D 11 implementation of the drawing seam. Windows-only.
#include "gfx/d3d11_draw_target_win32.h"

#include "gfx/draw_list.h"
#include "gfx/fonts_win32.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/shader_program_win32.h"

#include <cstring>
#include <utility>
#include <vector>

// What a buffer holds since its last successful write, attached to the buffer. A COM object only
// to the buffer's private-data store, which holds a reference to it and drops it with the buffer;
// IUnknown is a private base, so nothing else can take it for one and delete it through it.
class WrittenContents final : private IUnknown {
public:
    explicit WrittenContents(UINT capacity) : bytes(capacity, 0) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        if (!IsEqualIID(id, __uuidof(IUnknown))) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = AsUnknown();
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const auto left = static_cast<ULONG>(InterlockedDecrement(&references_));
        if (left == 0) delete this;
        return left;
    }

    IUnknown* AsUnknown() { return this; }
    // The object behind an IUnknown that was stored under WrittenContentsKey (only this file
    // stores anything there).
    static WrittenContents* FromUnknown(IUnknown* unknown) { return static_cast<WrittenContents*>(unknown); }

    std::vector<uint8_t> bytes;  // made once, with the buffer's size, so that no frame allocates
    uint32_t count = 0;
    bool valid = false;

private:
    ~WrittenContents() = default;
    LONG references_ = 1;
};

namespace {

// The key of the copy among the buffer's private data.
// {5B0E2C1A-7F43-4C2E-9A51-3D8E6B1F0C72}
constexpr GUID WrittenContentsKey = {0x5b0e2c1a, 0x7f43, 0x4c2e, {0x9a, 0x51, 0x3d, 0x8e, 0x6b, 0x1f, 0x0c, 0x72}};

UINT ByteWidthOf(ID3D11Buffer* buffer)
{
    if (buffer == nullptr) return 0;
    D3D11_BUFFER_DESC description{};
    buffer->GetDesc(&description);
    return description.ByteWidth;
}

// The copy attached to buffer, attached now if the buffer has none yet; null when the buffer
// takes no private data.
Microsoft::WRL::ComPtr<WrittenContents> ContentsAttachedTo(ID3D11Buffer* buffer, UINT byteWidth)
{
    Microsoft::WRL::ComPtr<WrittenContents> contents;
    if (buffer == nullptr) return contents;
    IUnknown* attached = nullptr;
    UINT size = sizeof(void*);  // an interface stored as private data comes back as its pointer
    if (SUCCEEDED(buffer->GetPrivateData(WrittenContentsKey, &size, &attached)) && attached != nullptr) {
        // GetPrivateData handed over a reference.
        contents.Attach(WrittenContents::FromUnknown(attached));
        return contents;
    }
    contents.Attach(new WrittenContents(byteWidth));
    if (FAILED(buffer->SetPrivateDataInterface(WrittenContentsKey, contents->AsUnknown()))) contents.Reset();
    return contents;
}

}  // namespace

void BindSharedBuffers(ID3D11DeviceContext* context, ID3D11Buffer* vertexBuffer, ID3D11Buffer* indexBuffer,
                       ID3D11Buffer* constantBuffer)
{
    ID3D11Buffer* const vertexBuffers[] = {vertexBuffer};
    const UINT strides[] = {sizeof(ElementVertex)};
    const UINT offsets[] = {0};
    context->IASetVertexBuffers(0, 1, vertexBuffers, strides, offsets);
    context->IASetIndexBuffer(indexBuffer, SharedIndexFormat, 0);
    ID3D11Buffer* const constantBuffers[] = {constantBuffer};
    context->VSSetConstantBuffers(0, 1, constantBuffers);
}

D3D11DrawTarget::D3D11DrawTarget(D3D11DrawTargetParts parts) : parts_(std::move(parts))
{
    vertexBytes_ = ByteWidthOf(parts_.vertexBuffer.Get());
    indexBytes_ = ByteWidthOf(parts_.indexBuffer.Get());
    constantBytes_ = ByteWidthOf(parts_.constantBuffer.Get());
    indexContents_ = ContentsAttachedTo(parts_.indexBuffer.Get(), indexBytes_);
    constantContents_ = ContentsAttachedTo(parts_.constantBuffer.Get(), constantBytes_);
}

D3D11DrawTarget::~D3D11DrawTarget() = default;

WrittenContents* D3D11DrawTarget::ContentsOf(SharedBuffer buffer) const
{
    switch (buffer) {
    case SharedBuffer::Index: return indexContents_.Get();
    case SharedBuffer::Constant: return constantContents_.Get();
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
    // constants (the two cameras) while the camera rests: the buffer still holds them then, so
    // they are mapped only when they change. The vertices change every frame and are always
    // written. (On Wine's own Direct3D such a map waits for its command thread: docs/benchmarks.md.)
    WrittenContents* contents = ContentsOf(buffer);
    if (contents != nullptr && contents->valid && byteCount == contents->count &&
        (byteCount == 0 || std::memcmp(contents->bytes.data(), data, byteCount) == 0))
        return S_OK;
    D3D11_MAPPED_SUBRESOURCE mapped{};
    const HRESULT result = parts_.context->Map(target, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
    if (FAILED(result)) {
        // A failed discard may have left the buffer undefined: the next write goes through.
        if (contents != nullptr) contents->valid = false;
        return result;
    }
    if (byteCount != 0) std::memcpy(mapped.pData, data, byteCount);
    parts_.context->Unmap(target, 0);
    if (contents != nullptr) {
        if (byteCount != 0) std::memcpy(contents->bytes.data(), data, byteCount);
        contents->count = byteCount;
        contents->valid = true;
    }
    return result;
}

void D3D11DrawTarget::BindShapeState(ShaderProgramId program, Topology topology, bool depthTest)
{
    ID3D11DeviceContext* context = parts_.context.Get();
    // The text library binds buffers, shaders, layout and depth state of its own, so all of them
    // are set again for every run of shape draws.
    BindSharedBuffers(context, parts_.vertexBuffer.Get(), parts_.indexBuffer.Get(), parts_.constantBuffer.Get());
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
