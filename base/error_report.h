// Fatal start-up errors: one table of message texts keyed by ErrorCode, and the two-level report
// (console error line, then a modal "Error" box) of a failing start-up step.
#pragma once

#include "base/result_code.h"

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
    CompileShaderFailed = 48,
    CreateShaderFailed = 49,
    InputLayoutFailed = 50,
    FontFactoryFailed = 64,
    FontWrapperFailed = 65,
    VertexBufferFailed = 80,
    ConstantBufferFailed = 81,
    IndexBufferFailed = 82,
};

// The result of the most recent start-up stage (and of some of their steps).
extern ResultCode LastResult;

// Stores result in resultSlot; returns true when it is not negative. Otherwise writes the console
// error line, shows the code's message in a modal "Error" box owned by the main window and
// returns false.
bool CheckResult(ResultCode& resultSlot, ErrorCode code, ResultCode result);

// A modal box owned by the main window, titled "Error", with one OK button.
void FatalMessageBox(const wchar_t* text);
