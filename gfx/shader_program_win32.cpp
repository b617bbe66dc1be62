// Run-time compilation of the shader programs and their binding. Windows-only.
#include "gfx/shader_program_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "gfx/draw_list.h"
#include "gfx/graphics_device_win32.h"

#include <d3dcompiler.h>

#include <iterator>
#include <string>

using Microsoft::WRL::ComPtr;

ShaderProgram MainProgram;
ShaderProgram TestProgram;
ShaderProgram PlainProgram;

namespace {

constexpr wchar_t ShaderFolder[] = L".\\Shaders\\";
constexpr wchar_t ShaderExtension[] = L".hlsl";
constexpr char VertexEntryPoint[] = "VShader";
constexpr char PixelEntryPoint[] = "PShader";
constexpr char VertexTarget[] = "vs_4_0";
constexpr char PixelTarget[] = "ps_4_0";

// The layout of ElementVertex: a position of three floats, a colour of four, the element's world
// matrix as four rows, its tint, its camera slot and its number. A shader need not read them all
// (none reads the number).
const D3D11_INPUT_ELEMENT_DESC ElementVertexLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT,
     D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"WORLD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT,
     D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"WORLD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT,
     D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"WORLD", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT,
     D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"WORLD", 3, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT,
     D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TINT", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT,
     D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"CAMERA", 0, DXGI_FORMAT_R32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT,
     D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"ELEMENT", 0, DXGI_FORMAT_R32_UINT, 0, D3D11_APPEND_ALIGNED_ELEMENT,
     D3D11_INPUT_PER_VERTEX_DATA, 0},
};
static_assert(sizeof(ElementVertex) == 116, "the layout above covers every field");

}  // namespace

ShaderProgram::~ShaderProgram()
{
    vertexShader.Reset();
    pixelShader.Reset();
    inputLayout.Reset();
}

ShaderProgram& ShaderProgramFor(ShaderProgramId id)
{
    switch (id) {
    case ShaderProgramId::Test: return TestProgram;
    case ShaderProgramId::Plain: return PlainProgram;
    case ShaderProgramId::Main: break;
    }
    return MainProgram;
}

bool LoadShaderProgramFromFile(const wchar_t* path, ShaderProgram& program)
{
    ID3D11Device* device = GraphicsDevice.device.Get();
    program.loaded = false;

    // The compiled code is needed only until the objects built from it exist.
    ComPtr<ID3DBlob> vertexCode;
    HRESULT result = D3DCompileFromFile(path, nullptr, nullptr, VertexEntryPoint, VertexTarget, 0,
                                        0, &vertexCode, nullptr);
    if (StepFailed(ErrorCode::CompileShaderFailed, result)) return false;

    result = device->CreateVertexShader(vertexCode->GetBufferPointer(),
                                        vertexCode->GetBufferSize(), nullptr,
                                        &program.vertexShader);
    if (StepFailed(ErrorCode::CreateShaderFailed, result)) return false;

    result = device->CreateInputLayout(ElementVertexLayout,
                                       static_cast<UINT>(std::size(ElementVertexLayout)),
                                       vertexCode->GetBufferPointer(),
                                       vertexCode->GetBufferSize(), &program.inputLayout);
    if (StepFailed(ErrorCode::InputLayoutFailed, result)) return false;

    ComPtr<ID3DBlob> pixelCode;
    result = D3DCompileFromFile(path, nullptr, nullptr, PixelEntryPoint, PixelTarget, 0, 0,
                                &pixelCode, nullptr);
    if (StepFailed(ErrorCode::CompileShaderFailed, result)) return false;

    result = device->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(),
                                       nullptr, &program.pixelShader);
    if (StepFailed(ErrorCode::CreateShaderFailed, result)) return false;

    program.loaded = true;
    return true;
}

bool LoadShaderProgram(const wchar_t* name, ShaderProgram& program)
{
    const std::wstring path = std::wstring(ShaderFolder) + name + ShaderExtension;
    return LoadShaderProgramFromFile(path.c_str(), program);
}

ResultCode LoadShaders()
{
    ConsoleWrite(L"Loading shaders... ");
    if (!LoadShaderProgram(L"main", MainProgram)) return LastResult;
    if (!LoadShaderProgram(L"test", TestProgram)) return LastResult;
    if (!LoadShaderProgram(L"plain", PlainProgram)) return LastResult;
    ConsoleWrite(L"done\n");
    return 0;
}

void BindShaderProgram(const ShaderProgram& program, ID3D11DeviceContext* context)
{
    if (!program.loaded) return;
    context->VSSetShader(program.vertexShader.Get(), nullptr, 0);
    context->PSSetShader(program.pixelShader.Get(), nullptr, 0);
    context->IASetInputLayout(program.inputLayout.Get());
    context->GSSetShader(program.geometryShader.Get(), nullptr, 0);
    context->HSSetShader(program.hullShader.Get(), nullptr, 0);
    context->CSSetShader(program.computeShader.Get(), nullptr, 0);
    context->DSSetShader(program.domainShader.Get(), nullptr, 0);
}

void BindShaderProgram(const ShaderProgram& program)
{
    BindShaderProgram(program, GraphicsDevice.context.Get());
}
