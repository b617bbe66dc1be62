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

    // Bound once here as well, though every run of shape draws binds them again: the text library
    // replaces them with its own.
    BindSharedBuffers(GraphicsDevice.context.Get(), SceneBuffers.vertexBuffer.Get(), SceneBuffers.indexBuffer.Get(),
                      SceneBuffers.constantBuffer.Get());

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
