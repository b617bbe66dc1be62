// The message table of fatal start-up errors and the portable rules that fill a box text.
// No platform calls: the system's message lookup is a parameter.
#include "base/error_text.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace {

struct MessageEntry {
    ErrorCode code;
    const wchar_t* text;
};

// Blocks of 16 per reporting step: 0 the start-up stages, 16 display enumeration, 32 device and
// pipeline states (and the device lost while the frames run), 48 shaders, 64 fonts, 80 scene
// resources.
constexpr MessageEntry MessageTable[] = {
    {ErrorCode::HardwareEnumerationFailed, L"Hardware enumeration failed! Program will now terminate."},
    {ErrorCode::DirectX11InitializationFailed, L"DirectX11 initialization failed! Program will now terminate."},
    {ErrorCode::HidRegistrationFailed, L"HID objects registration failed! Program will now terminate."},
    {ErrorCode::ShadersInitializationFailed, L"Shaders initialization failed! Program will now terminate."},
    {ErrorCode::FontsInitializationFailed, L"Fonts initialization failed! Program will now terminate."},
    {ErrorCode::GraphicsInitializationFailed, L"Graphics initialization failed! Program will now terminate."},
    {ErrorCode::StartingFilesFailed, L"Could not load starting files! Program will now terminate."},
    {ErrorCode::CreateFactoryFailed, L"Unable to create DirectX graphics interface factory.\nError code: %s (0x%X)"},
    {ErrorCode::EnumerateAdapterFailed, L"Unable to enumerate graphic adapter.\nError code: %s (0x%X)"},
    {ErrorCode::EnumerateOutputFailed, L"Unable to enumerate output device.\nError code: %s (0x%X)"},
    {ErrorCode::OutputModeCountFailed, L"Unable to enumerate output modes count.\nError code: %s (0x%X)"},
    {ErrorCode::OutputModeListFailed, L"Unable to fill output modes list.\nError code: %s (0x%X)"},
    {ErrorCode::AdapterDescriptionFailed, L"Unable to get GPU description.\nError code: %s (0x%X)"},
    {ErrorCode::MemoryInfoFailed, L"Unable to get memory info.\nError code: %s (0x%X)"},
    {ErrorCode::CreateSwapChainFailed, L"Unable to create swapchain.\nError code: %s (0x%X)"},
    {ErrorCode::SurfaceBufferFailed, L"Unable to create surface buffer.\nError code: %s (0x%X)"},
    {ErrorCode::RenderTargetFailed, L"Unable to create render target.\nError code: %s (0x%X)"},
    {ErrorCode::DepthStencilTextureFailed, L"Unable to create depth stencil texture.\nError code: %s (0x%X)"},
    {ErrorCode::DepthStencilStateFailed, L"Unable to create depth stencil state.\nError code: %s (0x%X)"},
    {ErrorCode::DepthStencilViewFailed, L"Unable to create depth stencil view.\nError code: %s (0x%X)"},
    {ErrorCode::RasterizerStateFailed, L"Unable to create rasterizer state.\nError code: %s (0x%X)"},
    {ErrorCode::BlendStateFailed, L"Unable to create alpha blending state.\nError code: %s (0x%X)"},
    {ErrorCode::DeviceLost, L"Graphics device lost! Program will now terminate.\nError code: %s (0x%X)"},
    {ErrorCode::CompileShaderFailed, L"Unable to compile shader from file.\nError code: %s (0x%X)"},
    {ErrorCode::CreateShaderFailed, L"Unable to create shader.\nError code: %s (0x%X)"},
    {ErrorCode::InputLayoutFailed, L"Unable to create input layout from shader.\nError code: %s (0x%X)"},
    {ErrorCode::FontFactoryFailed, L"Unable to create font wrapper factory.\nError code: %s (0x%X)"},
    {ErrorCode::FontWrapperFailed, L"Unable to create font wrapper.\nError code: %s (0x%X)"},
    {ErrorCode::VertexBufferFailed, L"Unable to create vertex buffer.\nError code: %s (0x%X)"},
    {ErrorCode::ConstantBufferFailed, L"Unable to create constant buffer.\nError code: %s (0x%X)"},
    {ErrorCode::IndexBufferFailed, L"Unable to create index buffer.\nError code: %s (0x%X)"},
};

// Result codes of this range are IDispatch errors, numbered from its start.
constexpr uint32_t DispatchErrorFirst = 0x80040200u;
constexpr uint32_t DispatchErrorLast = 0x8004FFFFu;
// The fallback texts are written into 32 units, as the platform's error class allocates them.
constexpr std::size_t FallbackTextLength = 32;

}  // namespace

const wchar_t* ErrorMessageText(ErrorCode code)
{
    const auto found = std::find_if(std::begin(MessageTable), std::end(MessageTable),
                                    [code](const MessageEntry& entry) { return entry.code == code; });
    return found == std::end(MessageTable) ? nullptr : found->text;
}

std::wstring DescribeResultCode(ResultCode result, SystemTextLookup lookup)
{
    const uint32_t id = static_cast<uint32_t>(result);
    if (std::optional<std::wstring> text = lookup(id)) {
        // System texts end with a line break; dropping it keeps the code on the text's line.
        if (text->size() > 1 && text->back() == L'\n') {
            text->pop_back();
            if (!text->empty() && text->back() == L'\r') text->pop_back();
        }
        return *text;
    }
    wchar_t fallback[FallbackTextLength] = {};
    if (id >= DispatchErrorFirst && id <= DispatchErrorLast && id != DispatchErrorFirst) {
        std::swprintf(fallback, FallbackTextLength, L"IDispatch error #%d",
                      static_cast<int>(id - DispatchErrorFirst));
    } else {
        std::swprintf(fallback, FallbackTextLength, L"Unknown error 0x%0lX", static_cast<unsigned long>(id));
    }
    return fallback;
}

void FormatBounded(wchar_t* out, std::size_t capacity, const wchar_t* format, const wchar_t* text,
                   uint32_t number)
{
    if (capacity == 0) return;
    std::size_t length = 0;
    const auto put = [&](wchar_t unit) {
        if (length + 1 < capacity) out[length++] = unit;
    };
    for (const wchar_t* p = format; *p != L'\0'; ++p) {
        if (p[0] == L'%' && p[1] == L's') {
            for (const wchar_t* t = text; t != nullptr && *t != L'\0'; ++t) put(*t);
            ++p;
        } else if (p[0] == L'%' && p[1] == L'X') {
            wchar_t digits[8];
            int count = 0;
            uint32_t rest = number;
            do {
                digits[count++] = L"0123456789ABCDEF"[rest & 0xF];
                rest >>= 4;
            } while (rest != 0);
            while (count > 0) put(digits[--count]);
            ++p;
        } else if (p[0] == L'%' && p[1] == L'%') {
            put(L'%');
            ++p;
        } else {
            put(*p);
        }
    }
    out[length] = L'\0';
}

void ComposeErrorMessage(wchar_t (&buffer)[MessageTextLength], ErrorCode code, ResultCode result,
                         SystemTextLookup lookup)
{
    std::fill(std::begin(buffer), std::end(buffer), L'\0');
    const wchar_t* format = ErrorMessageText(code);
    if (format == nullptr) return;
    // The stage sentences have no conversions; only the detailed reports ask the system.
    const std::wstring description =
        std::wcschr(format, L'%') != nullptr ? DescribeResultCode(result, lookup) : std::wstring();
    FormatBounded(buffer, MessageTextLength, format, description.c_str(), static_cast<uint32_t>(result));
}
