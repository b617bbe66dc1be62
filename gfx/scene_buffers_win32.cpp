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

// The constants are stored in whole texels.
static_assert(ConstantBufferBytes % ConstantTexelBytes == 0);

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

HRESULT CreateConstantStore(ID3D11Device* device, Microsoft::WRL::ComPtr<ID3D11Texture2D>& texture,
                            Microsoft::WRL::ComPtr<ID3D11ShaderResourceView>& view)
{
    D3D11_TEXTURE2D_DESC description{};
    description.Width = ConstantBufferBytes / ConstantTexelBytes;
    description.Height = 1;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = ConstantFormat;
    description.SampleDesc.Count = 1;
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    HRESULT result = device->CreateTexture2D(&description, nullptr, &texture);
    if (SUCCEEDED(result)) result = device->CreateShaderResourceView(texture.Get(), nullptr, &view);
    if (FAILED(result)) {
        texture.Reset();
        view.Reset();
    }
    return result;
}

ResultCode LoadStartingGraphics()
{
    ConsoleWrite(L"Loading starting graphics... ");
    ID3D11Device* device = GraphicsDevice.device.Get();

    const D3D11_BUFFER_DESC vertexDescription =
        DynamicBufferDescription(VertexBufferBytes, SharedVertexBindFlags);
    HRESULT result = device->CreateBuffer(&vertexDescription, nullptr, &SceneBuffers.vertexBuffer);
    if (StepFailed(ErrorCode::VertexBufferFailed, result)) return result;

    result = CreateConstantStore(device, SceneBuffers.constantTexture, SceneBuffers.constantView);
    if (StepFailed(ErrorCode::ConstantBufferFailed, result)) return result;

    const D3D11_BUFFER_DESC indexDescription =
        DynamicBufferDescription(IndexBufferBytes, SharedIndexBindFlags);
    result = device->CreateBuffer(&indexDescription, nullptr, &SceneBuffers.indexBuffer);
    if (StepFailed(ErrorCode::IndexBufferFailed, result)) return result;

    // Bound once here as well, though every run of shape draws binds them again: the text library
    // replaces them with its own.
    BindSharedBuffers(GraphicsDevice.context.Get(), SceneBuffers.vertexBuffer.Get(), SceneBuffers.indexBuffer.Get(),
                      SceneBuffers.constantView.Get());

    BuildSceneMatrices(Settings.WindowWidth, Settings.WindowHeight, Settings.AspectRatio);

    ProgramDrawTarget = std::make_unique<D3D11DrawTarget>(D3D11DrawTargetParts{
        GraphicsDevice.context, SceneBuffers.vertexBuffer, SceneBuffers.indexBuffer,
        SceneBuffers.constantTexture, SceneBuffers.constantView, GraphicsDevice.DepthEnabledState,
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
