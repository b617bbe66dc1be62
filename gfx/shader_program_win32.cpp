// Run-time compilation of the shader programs and their binding. Windows-only.
#include "gfx/shader_program_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "gfx/background_work_win32.h"
#include "gfx/draw_list.h"
#include "gfx/graphics_device_win32.h"

#include <d3dcompiler.h>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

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

// The three programs in load order.
constexpr const wchar_t* ProgramNames[] = {L"main", L"test", L"plain"};
constexpr size_t ProgramCount = std::size(ProgramNames);

std::wstring ShaderPath(const wchar_t* name) { return std::wstring(ShaderFolder) + name + ShaderExtension; }

// What one D3DCompileFromFile call gave: its result and, on success, the code.
struct CompiledCode {
    HRESULT result = E_FAIL;
    ComPtr<ID3DBlob> code;
};
struct CompiledProgram {
    CompiledCode vertex;
    CompiledCode pixel;
};

CompiledCode CompileStage(const wchar_t* path, const char* entryPoint, const char* target)
{
    CompiledCode compiled;
    compiled.result = D3DCompileFromFile(path, nullptr, nullptr, entryPoint, target, 0, 0, &compiled.code, nullptr);
    return compiled;
}

CompiledProgram CompileProgram(const wchar_t* path)
{
    return {CompileStage(path, VertexEntryPoint, VertexTarget), CompileStage(path, PixelEntryPoint, PixelTarget)};
}

// The three programs' sources compiled ahead of the stage, on a thread of their own: the compiler
// needs no device, so it runs while the hardware and device stages load the driver. Never
// destroyed: a compile still running when a failed start-up ends the process must find it there.
struct EarlyPrograms {
    CompiledProgram programs[ProgramCount];
    bool taken[ProgramCount] = {};
};
EarlyPrograms& TheEarlyPrograms()
{
    static EarlyPrograms* early = new EarlyPrograms;
    return *early;
}
BackgroundWork EarlyCompile;

void CompileEarlyPrograms()
{
    EarlyPrograms& early = TheEarlyPrograms();
    for (size_t i = 0; i < ProgramCount; ++i) early.programs[i] = CompileProgram(ShaderPath(ProgramNames[i]).c_str());
}

// The early compile of the program called name, once; false when there is none (never started,
// or taken already), and the caller compiles.
bool TakeEarlyProgram(const wchar_t* name, CompiledProgram& compiled)
{
    if (!EarlyCompile.Finish()) return false;
    EarlyPrograms& early = TheEarlyPrograms();
    for (size_t i = 0; i < ProgramCount; ++i) {
        if (std::wstring_view(name) != ProgramNames[i] || early.taken[i]) continue;
        early.taken[i] = true;
        compiled = std::move(early.programs[i]);
        return true;
    }
    return false;
}

// Builds the program's objects from its compiled code, in the order the calls have always come,
// each compile's result met where its call used to be: a failure is reported at the same step, so
// a compile made ahead reports exactly as one made here.
bool CreateProgramObjects(CompiledProgram compiled, ShaderProgram& program)
{
    ID3D11Device* device = GraphicsDevice.device.Get();
    program.loaded = false;

    // The compiled code is needed only until the objects built from it exist.
    const ComPtr<ID3DBlob> vertexCode = std::move(compiled.vertex.code);
    HRESULT result = compiled.vertex.result;
    if (StepFailed(ErrorCode::CompileShaderFailed, result)) return false;

    result = device->CreateVertexShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), nullptr,
                                        &program.vertexShader);
    if (StepFailed(ErrorCode::CreateShaderFailed, result)) return false;

    result = device->CreateInputLayout(ElementVertexLayout, static_cast<UINT>(std::size(ElementVertexLayout)),
                                       vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(),
                                       &program.inputLayout);
    if (StepFailed(ErrorCode::InputLayoutFailed, result)) return false;

    const ComPtr<ID3DBlob> pixelCode = std::move(compiled.pixel.code);
    result = compiled.pixel.result;
    if (StepFailed(ErrorCode::CompileShaderFailed, result)) return false;

    result = device->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(), nullptr,
                                       &program.pixelShader);
    if (StepFailed(ErrorCode::CreateShaderFailed, result)) return false;

    program.loaded = true;
    return true;
}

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
    return CreateProgramObjects(CompileProgram(path), program);
}

bool LoadShaderProgram(const wchar_t* name, ShaderProgram& program)
{
    CompiledProgram compiled;
    if (!TakeEarlyProgram(name, compiled)) compiled = CompileProgram(ShaderPath(name).c_str());
    return CreateProgramObjects(std::move(compiled), program);
}

void StartShaderCompilation()
{
    TheEarlyPrograms();
    EarlyCompile.Start(CompileEarlyPrograms);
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
