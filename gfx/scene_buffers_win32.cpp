// Scene resources: the shared dynamic buffers and the start-up matrices. Windows-only.
#include "gfx/scene_buffers_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "base/settings.h"
#include "gfx/d3d11_draw_target_win32.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/scene_matrices.h"

#include <memory>

SceneBuffersRecord SceneBuffers;

namespace {

// Constant buffers are sized in whole 16-byte registers.
static_assert(ConstantBufferBytes % 16 == 0);

std::unique_ptr<D3D11DrawTarget> ProgramDrawTarget;

// Vertex buffer at slot 0 (stride of an ElementVertex, offset 0), index buffer (32-bit, offset 0),
// constant buffer at vertex-shader slot 0. The start-up binding; every run of shape draws binds
// them again (D3D11DrawTarget::BindShapeState).
void BindSceneBuffers(ID3D11DeviceContext* context, const SceneBuffersRecord& buffers)
{
    ID3D11Buffer* const vertexBuffers[] = {buffers.vertexBuffer.Get()};
    const UINT strides[] = {sizeof(ElementVertex)};
    const UINT offsets[] = {0};
    context->IASetVertexBuffers(0, 1, vertexBuffers, strides, offsets);
    context->IASetIndexBuffer(buffers.indexBuffer.Get(), IndexFormat, 0);
    ID3D11Buffer* const constantBuffers[] = {buffers.constantBuffer.Get()};
    context->VSSetConstantBuffers(0, 1, constantBuffers);
}

}  // namespace

D3D11_BUFFER_DESC DynamicBufferDescription(UINT byteWidth, UINT bindFlags)
{
    D3D11_BUFFER_DESC description{};
    description.ByteWidth = byteWidth;
    description.Usage = D3D11_USAGE_DYNAMIC;
    description.BindFlags = bindFlags;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    description.MiscFlags = 0;
    description.StructureByteStride = 0;
    return description;
}

ResultCode LoadStartingGraphics()
{
    ConsoleWrite(L"Loading starting graphics... ");
    ID3D11Device* device = GraphicsDevice.device.Get();

    const D3D11_BUFFER_DESC vertexDescription =
        DynamicBufferDescription(VertexBufferBytes, D3D11_BIND_VERTEX_BUFFER);
    HRESULT result = device->CreateBuffer(&vertexDescription, nullptr, &SceneBuffers.vertexBuffer);
    if (StepFailed(ErrorCode::VertexBufferFailed, result)) return result;

    const D3D11_BUFFER_DESC constantDescription =
        DynamicBufferDescription(ConstantBufferBytes, D3D11_BIND_CONSTANT_BUFFER);
    result = device->CreateBuffer(&constantDescription, nullptr, &SceneBuffers.constantBuffer);
    if (StepFailed(ErrorCode::ConstantBufferFailed, result)) return result;

    const D3D11_BUFFER_DESC indexDescription =
        DynamicBufferDescription(IndexBufferBytes, D3D11_BIND_INDEX_BUFFER);
    result = device->CreateBuffer(&indexDescription, nullptr, &SceneBuffers.indexBuffer);
    if (StepFailed(ErrorCode::IndexBufferFailed, result)) return result;

    BindSceneBuffers(GraphicsDevice.context.Get(), SceneBuffers);

    BuildSceneMatrices(Settings.WindowWidth, Settings.WindowHeight, Settings.AspectRatio);

    ProgramDrawTarget = std::make_unique<D3D11DrawTarget>(D3D11DrawTargetParts{
        GraphicsDevice.context, SceneBuffers.vertexBuffer, SceneBuffers.indexBuffer,
        SceneBuffers.constantBuffer, GraphicsDevice.DepthEnabledState,
        GraphicsDevice.DepthDisabledState});

    ConsoleWrite(L"done\n");
    return 0;
}

int32_t SubmitFrame(const DrawList& list)
{
    if (ProgramDrawTarget == nullptr) return E_FAIL;
    return SubmitDrawList(list, *ProgramDrawTarget);
}

void ReleaseProgramDrawTarget()
{
    ProgramDrawTarget.reset();
}
