// The codes of fatal start-up errors: one per start-up stage (its sentence), then blocks of 16 per
// reporting area for the detailed reports of single steps. Portable.
#pragma once

#include <cstdint>

enum class ErrorCode : uint32_t {
    HardwareEnumerationFailed = 0,
    DirectX11InitializationFailed = 1,
    HidRegistrationFailed = 2,
    ShadersInitializationFailed = 3,
    FontsInitializationFailed = 4,
    GraphicsInitializationFailed = 5,
    StartingFilesFailed = 6,
    CreateFactoryFailed = 16,
    EnumerateAdapterFailed = 17,
    EnumerateOutputFailed = 18,
    OutputModeCountFailed = 19,
    OutputModeListFailed = 20,
    AdapterDescriptionFailed = 21,
    MemoryInfoFailed = 22,
    CreateSwapChainFailed = 32,
    SurfaceBufferFailed = 33,
    RenderTargetFailed = 34,
    DepthStencilTextureFailed = 35,
    DepthStencilStateFailed = 36,
    DepthStencilViewFailed = 37,
    RasterizerStateFailed = 38,
    BlendStateFailed = 39,
    DeviceLost = 40,  // reported by the frame loop, not at start-up: Present found the device gone
    CompileShaderFailed = 48,
    CreateShaderFailed = 49,
    InputLayoutFailed = 50,
    FontFactoryFailed = 64,
    FontWrapperFailed = 65,
    VertexBufferFailed = 80,
    ConstantBufferFailed = 81,
    IndexBufferFailed = 82,
};
