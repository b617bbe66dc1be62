// Run-time compilation of the shader programs and their binding. Windows-only.
#include "gfx/shader_program_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "gfx/draw_list.h"
#include "gfx/graphics_device_win32.h"

#include <d3d11shader.h>
#include <d3dcompiler.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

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

// What the program binds for the shaders: the frame's constants at the vertex stage's b0
// (scene_buffers_win32.h), nothing else in either stage. The release README states the same for
// the people who edit Shaders\.
constexpr UINT FrameConstantsSlot = 0;
constexpr UINT FrameConstantsBytes = sizeof(DrawList::FrameConstants);

// The result a shader that asks for more than that is refused with: its code does not have the
// form the program needs.
constexpr ResultCode ContractRefused = ResultFromWin32(ERROR_BAD_FORMAT);

// Compiler messages and contract findings are long texts of our own; the box shows this much of
// them.
constexpr size_t LongTextLimit = 1500;

// The register letter and the name of a kind of resource a shader declares.
struct ResourceKind {
    wchar_t letter;
    const wchar_t* name;
};

ResourceKind KindOf(D3D_SHADER_INPUT_TYPE type)
{
    switch (type) {
    case D3D_SIT_CBUFFER: return {L'b', L"constant buffer"};
    case D3D_SIT_TBUFFER: return {L't', L"texture buffer"};
    case D3D_SIT_TEXTURE: return {L't', L"texture"};
    case D3D_SIT_SAMPLER: return {L's', L"sampler"};
    case D3D_SIT_STRUCTURED: return {L't', L"structured buffer"};
    case D3D_SIT_BYTEADDRESS: return {L't', L"byte-address buffer"};
    case D3D_SIT_UAV_RWTYPED:
    case D3D_SIT_UAV_RWSTRUCTURED:
    case D3D_SIT_UAV_RWBYTEADDRESS:
    case D3D_SIT_UAV_APPEND_STRUCTURED:
    case D3D_SIT_UAV_CONSUME_STRUCTURED:
    case D3D_SIT_UAV_RWSTRUCTURED_WITH_COUNTER: return {L'u', L"unordered-access view"};
    default: break;
    }
    return {L'?', L"resource"};
}

std::wstring Widened(const char* text)
{
    std::wstring wide;
    for (; text != nullptr && *text != '\0'; ++text) wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return wide;
}

// "texture \"Name\" at t0", or "t0 to t3" for an array.
std::wstring DescribeBinding(const D3D11_SHADER_INPUT_BIND_DESC& binding)
{
    const ResourceKind kind = KindOf(binding.Type);
    std::wstring text = std::wstring(kind.name) + L" \"" + Widened(binding.Name) + L"\" at " + kind.letter +
                        std::to_wstring(binding.BindPoint);
    if (binding.BindCount > 1)
        text += std::wstring(L" to ") + kind.letter + std::to_wstring(binding.BindPoint + binding.BindCount - 1);
    return text;
}

// The component type the vertices carry for a layout element's format.
D3D_REGISTER_COMPONENT_TYPE ComponentTypeOf(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_R32_UINT ? D3D_REGISTER_COMPONENT_UINT32 : D3D_REGISTER_COMPONENT_FLOAT32;
}

const wchar_t* ComponentTypeName(D3D_REGISTER_COMPONENT_TYPE type)
{
    switch (type) {
    case D3D_REGISTER_COMPONENT_UINT32: return L"uint";
    case D3D_REGISTER_COMPONENT_SINT32: return L"int";
    case D3D_REGISTER_COMPONENT_FLOAT32: return L"float";
    default: break;
    }
    return L"unknown";
}

// What one stage's compiled code asks for beyond what the program binds, one finding per line:
// every bound resource but the frame's constants (in the vertex stage, at b0, no larger than the
// program's buffer), and every vertex input whose type differs from what the vertices carry (an
// input the vertices lack has already failed at the input layout). Empty when the code fits, and
// when its bindings cannot be read (the device accepted the code, so it is not refused for that).
std::vector<std::wstring> ContractFindings(ID3DBlob* code, bool vertexStage)
{
    std::vector<std::wstring> findings;
    ComPtr<ID3D11ShaderReflection> reflection;
    if (FAILED(D3DReflect(code->GetBufferPointer(), code->GetBufferSize(), IID_ID3D11ShaderReflection,
                          reinterpret_cast<void**>(reflection.GetAddressOf()))))
        return findings;
    D3D11_SHADER_DESC shader{};
    if (FAILED(reflection->GetDesc(&shader))) return findings;

    for (UINT i = 0; i < shader.BoundResources; ++i) {
        D3D11_SHADER_INPUT_BIND_DESC binding{};
        if (FAILED(reflection->GetResourceBindingDesc(i, &binding))) continue;
        const bool frameConstants = vertexStage && binding.Type == D3D_SIT_CBUFFER &&
                                    binding.BindPoint == FrameConstantsSlot && binding.BindCount == 1;
        if (!frameConstants) {
            findings.push_back(DescribeBinding(binding) + L" is not bound by the program");
            continue;
        }
        D3D11_SHADER_BUFFER_DESC buffer{};
        ID3D11ShaderReflectionConstantBuffer* constants = reflection->GetConstantBufferByName(binding.Name);
        if (constants != nullptr && SUCCEEDED(constants->GetDesc(&buffer)) && buffer.Size > FrameConstantsBytes)
            findings.push_back(DescribeBinding(binding) + L" reads " + std::to_wstring(buffer.Size) +
                               L" bytes; the program binds " + std::to_wstring(FrameConstantsBytes));
    }

    if (!vertexStage) return findings;
    for (UINT i = 0; i < shader.InputParameters; ++i) {
        D3D11_SIGNATURE_PARAMETER_DESC input{};
        if (FAILED(reflection->GetInputParameterDesc(i, &input))) continue;
        if (input.SystemValueType != D3D_NAME_UNDEFINED) continue;  // made by the system, not read from the vertices
        const std::wstring name = Widened(input.SemanticName) + std::to_wstring(input.SemanticIndex);
        const D3D11_INPUT_ELEMENT_DESC* element = nullptr;
        for (const D3D11_INPUT_ELEMENT_DESC& candidate : ElementVertexLayout)
            if (lstrcmpiA(candidate.SemanticName, input.SemanticName) == 0 &&
                candidate.SemanticIndex == input.SemanticIndex)
                element = &candidate;
        if (element == nullptr) {
            findings.push_back(L"input " + name + L" is not in the program's vertices");
        } else if (ComponentTypeOf(element->Format) != input.ComponentType) {
            findings.push_back(L"input " + name + L" is read as " + ComponentTypeName(input.ComponentType) +
                               L"; the vertices carry " + ComponentTypeName(ComponentTypeOf(element->Format)));
        }
    }
    return findings;
}

// At most LongTextLimit characters of text, cut at a line's end where it can be.
std::wstring Shortened(std::wstring text)
{
    if (text.size() <= LongTextLimit) return text;
    size_t cut = text.rfind(L'\n', LongTextLimit);
    if (cut == std::wstring::npos) cut = LongTextLimit;
    return text.substr(0, cut) + L"\n(...)";
}

// After a failed compile's own report (StepFailed): the compiler's message, with the file, line,
// column and error, on the debug console and in a second box, since the first one carries only the
// result code. Nothing when the compiler gave no text (a missing file).
void ReportCompilerMessage(const wchar_t* path, ID3DBlob* errors)
{
    if (errors == nullptr || errors->GetBufferSize() == 0) return;
    const char* bytes = static_cast<const char*>(errors->GetBufferPointer());
    const int size = static_cast<int>(strnlen(bytes, errors->GetBufferSize()));
    std::wstring message(static_cast<size_t>(size), L'\0');
    message.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, bytes, size, message.data(), size)));
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) message.pop_back();
    if (message.empty()) return;
    ConsoleWrite((message + L"\n").c_str());
    FatalMessageBox((L"The shader compiler's message for " + std::wstring(path) + L":\n\n" + Shortened(message))
                        .c_str());
}

// Refuses a program whose stages ask for what the program does not bind: the console error line,
// the findings on the console and in the box, LastResult set as a failing step's. True when refused.
bool ContractRefusedFor(const wchar_t* path, ID3DBlob* vertexCode, ID3DBlob* pixelCode)
{
    const struct {
        ID3DBlob* code;
        bool vertexStage;
        const wchar_t* name;
    } stages[] = {{vertexCode, true, L"vertex shader: "}, {pixelCode, false, L"pixel shader: "}};
    std::wstring findings;
    for (const auto& stage : stages)
        for (const std::wstring& finding : ContractFindings(stage.code, stage.vertexStage))
            findings += stage.name + finding + L"\n";
    if (findings.empty()) return false;
    LastResult = ContractRefused;
    ConsoleWriteError(LastResult);
    ConsoleWrite(findings.c_str());
    FatalMessageBox((L"The shader " + std::wstring(path) + L" asks for what the program does not give it:\n" +
                     Shortened(findings) + L"\nREADME.txt lists what the program gives a shader (\"Shaders\").")
                        .c_str());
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
    ID3D11Device* device = GraphicsDevice.device.Get();
    program.loaded = false;

    // The compiled code is needed only until the objects built from it exist.
    ComPtr<ID3DBlob> vertexCode;
    ComPtr<ID3DBlob> errors;
    HRESULT result = D3DCompileFromFile(path, nullptr, nullptr, VertexEntryPoint, VertexTarget, 0,
                                        0, &vertexCode, &errors);
    if (StepFailed(ErrorCode::CompileShaderFailed, result)) {
        ReportCompilerMessage(path, errors.Get());
        return false;
    }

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
    errors.Reset();
    result = D3DCompileFromFile(path, nullptr, nullptr, PixelEntryPoint, PixelTarget, 0, 0,
                                &pixelCode, &errors);
    if (StepFailed(ErrorCode::CompileShaderFailed, result)) {
        ReportCompilerMessage(path, errors.Get());
        return false;
    }

    result = device->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(),
                                       nullptr, &program.pixelShader);
    if (StepFailed(ErrorCode::CreateShaderFailed, result)) return false;

    // Checked last, so that every fault the steps above report keeps its own box; this adds one
    // only for a program that would otherwise load and then read slots nothing fills.
    if (ContractRefusedFor(path, vertexCode.Get(), pixelCode.Get())) return false;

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
