// Loading the three shader programs from .\Shaders\ and the failure paths with their boxes.
#include "base/error_report.h"
#include "gfx_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ShaderProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, gpu.Create());
        GraphicsDevice.device = gpu.device;
        GraphicsDevice.context = gpu.context;
    }
    void TearDown() override
    {
        ClearProgram(MainProgram);
        ClearProgram(TestProgram);
        ClearProgram(PlainProgram);
        GraphicsDevice = GraphicsDeviceRecord{};
    }

    OffscreenDevice gpu;
};

std::string Joined(const std::vector<std::wstring>& texts)
{
    std::string all;
    for (const std::wstring& text : texts) all += std::string(text.begin(), text.end()) + " | ";
    return all;
}

// The detailed box text: the format's first line, the system's text and the code in hexadecimal.
void ExpectDetailedBox(const std::wstring& text, const wchar_t* firstLine, ResultCode code)
{
    const std::wstring prefix = std::wstring(firstLine) + L"\nError code: ";
    EXPECT_EQ(0u, text.rfind(prefix, 0)) << text.c_str();
    wchar_t hex[32];
    std::swprintf(hex, 32, L" (0x%X)", static_cast<unsigned>(code));
    EXPECT_NE(std::wstring::npos, text.find(hex)) << text.c_str();
    EXPECT_GT(text.size(), prefix.size() + std::wcslen(hex));  // the system's text sits between
}

TEST_F(ShaderProgramTest, LoadShadersBuildsAllThreePrograms)
{
    ShaderFolder folder({L"main", L"test", L"plain"});
    EXPECT_EQ(0, LoadShaders());
    for (const ShaderProgram* program : {&MainProgram, &TestProgram, &PlainProgram}) {
        EXPECT_TRUE(program->loaded);
        EXPECT_NE(nullptr, program->vertexShader.Get());
        EXPECT_NE(nullptr, program->pixelShader.Get());
        EXPECT_NE(nullptr, program->inputLayout.Get());
        EXPECT_EQ(nullptr, program->geometryShader.Get());
    }
}

TEST_F(ShaderProgramTest, MissingTestFileStopsAfterMainWithOneBox)
{
    ErrorBoxWatcher boxes;
    {
        ShaderFolder folder({L"main", L"plain"});
        const ResultCode result = LoadShaders();
        EXPECT_LT(result, 0);
        EXPECT_EQ(result, LastResult);
    }
    EXPECT_TRUE(MainProgram.loaded);
    EXPECT_FALSE(TestProgram.loaded);
    EXPECT_EQ(nullptr, TestProgram.vertexShader.Get());
    // "plain" is never compiled.
    EXPECT_FALSE(PlainProgram.loaded);
    EXPECT_EQ(nullptr, PlainProgram.vertexShader.Get());
    const std::vector<std::wstring> texts = boxes.Texts();
    ASSERT_EQ(1u, texts.size()) << Joined(texts);
    ExpectDetailedBox(texts[0], L"Unable to compile shader from file.", LastResult);
}

TEST_F(ShaderProgramTest, VertexInputTheLayoutDoesNotProvideFailsAtTheInputLayout)
{
    ErrorBoxWatcher boxes;
    ShaderFolder folder({});
    folder.Write(L"normals", R"(
cbuffer ObjectConstants : register(b0) { float4x4 World; float4x4 View; float4x4 Projection; float4 Tint; };
struct VertexInput { float3 position : POSITION; float4 color : COLOR; float3 normal : NORMAL; };
struct PixelInput { float4 position : SV_POSITION; float4 color : COLOR; };
PixelInput VShader(VertexInput input)
{
    PixelInput output;
    output.position = mul(mul(mul(float4(input.position, 1.0f), World), View), Projection);
    output.color = input.color * Tint * float4(input.normal, 1.0f);
    return output;
}
float4 PShader(PixelInput input) : SV_TARGET { return input.color; }
)");
    ShaderProgram program;
    EXPECT_FALSE(LoadShaderProgram(L"normals", program));
    EXPECT_LT(LastResult, 0);
    EXPECT_FALSE(program.loaded);
    EXPECT_NE(nullptr, program.vertexShader.Get());  // released later by the record itself
    EXPECT_EQ(nullptr, program.pixelShader.Get());
    const std::vector<std::wstring> texts = boxes.Texts();
    ASSERT_EQ(1u, texts.size()) << Joined(texts);
    ExpectDetailedBox(texts[0], L"Unable to create input layout from shader.", LastResult);
}

TEST_F(ShaderProgramTest, PixelEntryPointMissingLeavesTheVertexHalfNotLoaded)
{
    ErrorBoxWatcher boxes;
    ShaderFolder folder({});
    folder.Write(L"novertexonly", R"(
struct VertexInput { float3 position : POSITION; float4 color : COLOR; };
float4 VShader(VertexInput input) : SV_POSITION { return float4(input.position, 1.0f); }
)");
    ShaderProgram program;
    EXPECT_FALSE(LoadShaderProgram(L"novertexonly", program));
    EXPECT_FALSE(program.loaded);
    EXPECT_NE(nullptr, program.vertexShader.Get());
    EXPECT_NE(nullptr, program.inputLayout.Get());
    EXPECT_EQ(nullptr, program.pixelShader.Get());
    // The specified box, then the compiler's own message, which names the missing entry point.
    const std::vector<std::wstring> texts = boxes.Texts();
    ASSERT_EQ(2u, texts.size()) << Joined(texts);
    ExpectDetailedBox(texts[0], L"Unable to compile shader from file.", LastResult);
    EXPECT_EQ(0u, texts[1].rfind(L"The shader compiler's message for .\\Shaders\\novertexonly.hlsl:", 0))
        << Joined(texts);
    EXPECT_NE(std::wstring::npos, texts[1].find(L"PShader")) << Joined(texts);
}

// A shipped shader's source, as the tests' working directory sees it.
std::string ShippedSource(const wchar_t* name)
{
    std::ifstream file(std::filesystem::path(ShaderSourceFolder + name + L".hlsl"), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// source with its one occurrence of from replaced; empty (which fails the case) when from is not
// there, so that an edit of the shipped shader cannot turn a fault into no change.
std::string Replaced(const std::string& source, const std::string& from, const std::string& to)
{
    const size_t at = source.find(from);
    if (at == std::string::npos) return {};
    return source.substr(0, at) + to + source.substr(at + from.size());
}

// The form the shaders had when the constants lay in a one-row texture: the vertex shader loads
// its camera from t0 and nothing is bound at b0.
constexpr char ConstantsInATexture[] = R"(
Texture2D<float4> FrameConstants : register(t0);
struct VertexInput
{
    float3 position : POSITION;
    float4 color : COLOR;
    float4 world0 : WORLD0;
    float4 world1 : WORLD1;
    float4 world2 : WORLD2;
    float4 world3 : WORLD3;
    float4 tint : TINT;
    float camera : CAMERA;
};
struct PixelInput { float4 position : SV_POSITION; float4 color : COLOR; };
PixelInput VShader(VertexInput input)
{
    PixelInput output;
    float4x4 world = float4x4(input.world0, input.world1, input.world2, input.world3);
    int first = 0;
    if (input.camera > 0.5f)
        first = 4;
    float4 v0 = FrameConstants.Load(int3(first, 0, 0));
    float4 p0 = FrameConstants.Load(int3(first + 8, 0, 0));
    float4 position = mul(float4(input.position, 1.0f), world);
    output.position = position * v0 * p0;
    output.color = input.color * input.tint;
    return output;
}
float4 PShader(PixelInput input) : SV_TARGET { return input.color; }
)";

constexpr ResultCode ContractRefused = static_cast<ResultCode>(0x8007000B);  // ERROR_BAD_FORMAT

// What the shader files may ask for, checked at load against what the program binds: the frame's
// constants at the vertex stage's b0, nothing else in either stage, and vertex inputs of the types
// the vertices carry. Each refusal is one box naming the file, the stage and what is asked for; a
// fault the loading steps already report keeps its own box and gets no other.
TEST_F(ShaderProgramTest, AShaderThatAsksForWhatTheProgramDoesNotBindIsRefused)
{
    const std::string test = ShippedSource(L"test");
    ASSERT_FALSE(test.empty());
    const std::string constants = "cbuffer FrameConstants : register(b0)";
    struct Case {
        const char* name;
        std::string source;  // empty: the shipped file of that name
        // The one box expected: its first line and what it must name; no box when first is empty.
        std::wstring first;
        std::vector<std::wstring> named;
    };
    const std::wstring refused = L"The shader .\\Shaders\\";
    const Case cases[] = {
        {"main", "", L"", {}},
        {"test", "", L"", {}},
        {"plain", "", L"", {}},
        {"texture_t0", ConstantsInATexture, refused, {L"texture_t0.hlsl", L"vertex shader: texture \"FrameConstants\" at t0"}},
        {"extra_b1",
         Replaced(Replaced(test, "struct VertexInput", "cbuffer Extra : register(b1) { float4 Scale; };\nstruct VertexInput"),
                  "input.color * input.tint", "input.color * input.tint * Scale"),
         refused,
         {L"extra_b1.hlsl", L"vertex shader: constant buffer \"Extra\" at b1"}},
        {"missing_input", Replaced(test, ": TINT;", ": NORMAL;"), L"Unable to create input layout from shader.", {}},
        {"pixel_texture",
         Replaced(test, "    return input.color;",
                  "    return input.color * Pattern.Sample(Smooth, input.position.xy);"),
         refused,
         {L"pixel shader: texture \"Pattern\" at t0", L"pixel shader: sampler \"Smooth\" at s0"}},
        {"large_b0",
         Replaced(Replaced(test, "float4x4 Projection[2];", "float4x4 Projection[2];\n    float4 Extra;"),
                  "input.color * input.tint", "input.color * input.tint * Extra"),
         refused,
         {L"vertex shader: constant buffer \"FrameConstants\" at b0 reads 272 bytes; the program binds 256"}},
        {"uint_camera", Replaced(Replaced(test, "float camera : CAMERA;", "uint camera : CAMERA;"), "input.camera > 0.5f", "input.camera > 0"), refused, {L"vertex shader: input CAMERA0 is read as uint; the vertices carry float"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorBoxWatcher boxes;
        ShaderFolder folder({L"main", L"test", L"plain"});
        const std::wstring name(c.name, c.name + std::strlen(c.name));
        std::string source = c.source;
        if (c.name != std::string("main") && c.name != std::string("test") && c.name != std::string("plain")) {
            ASSERT_FALSE(source.empty()) << "the fault no longer applies to the shipped shader";
            if (std::string(c.name) == "pixel_texture")
                source = Replaced(source, "float4 PShader", "Texture2D Pattern : register(t0);\nSamplerState Smooth : register(s0);\nfloat4 PShader");
            folder.Write(name, source.c_str());
        }
        ShaderProgram program;
        const bool loaded = LoadShaderProgram(name.c_str(), program);
        const std::vector<std::wstring> texts = boxes.Texts();
        if (c.first.empty()) {
            EXPECT_TRUE(loaded);
            EXPECT_TRUE(program.loaded);
            EXPECT_TRUE(texts.empty()) << Joined(texts);
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(program.loaded);
        EXPECT_LT(LastResult, 0);
        ASSERT_EQ(1u, texts.size()) << Joined(texts);
        EXPECT_EQ(0u, texts[0].rfind(c.first, 0)) << Joined(texts);
        for (const std::wstring& named : c.named) EXPECT_NE(std::wstring::npos, texts[0].find(named)) << Joined(texts);
        if (c.first == refused) {
            EXPECT_EQ(ContractRefused, LastResult);
            EXPECT_NE(std::wstring::npos, texts[0].find(L"README.txt")) << Joined(texts);
        } else {
            EXPECT_NE(ContractRefused, LastResult);  // the input layout's own failure
        }
    }
}

// A typing error in a shader file: the specified box with the result code, then the compiler's
// own message, which names the file and the line.
TEST_F(ShaderProgramTest, ACompileErrorShowsTheCompilersMessageWithItsLine)
{
    const std::string test = ShippedSource(L"test");
    ASSERT_FALSE(test.empty());
    // The broken line comes after every line of the shipped file and an empty one.
    const std::string source = test + (test.back() == '\n' ? "" : "\n") + "\nfloat4 Broken( {\n";
    const size_t brokenLine = static_cast<size_t>(std::count(source.begin(), source.end(), '\n'));
    ErrorBoxWatcher boxes;
    ShaderFolder folder({});
    folder.Write(L"typo", source.c_str());
    ShaderProgram program;
    EXPECT_FALSE(LoadShaderProgram(L"typo", program));
    const std::vector<std::wstring> texts = boxes.Texts();
    ASSERT_EQ(2u, texts.size()) << Joined(texts);
    ExpectDetailedBox(texts[0], L"Unable to compile shader from file.", LastResult);
    EXPECT_EQ(0u, texts[1].rfind(L"The shader compiler's message for .\\Shaders\\typo.hlsl:", 0)) << Joined(texts);
    // Windows' compiler writes "typo.hlsl(N,col)", Wine's "typo.hlsl:N:col".
    const std::wregex line(L"typo\\.hlsl(\\(" + std::to_wstring(brokenLine) + L",|:" + std::to_wstring(brokenLine) + L":)");
    EXPECT_TRUE(std::regex_search(texts[1], line)) << "line " << brokenLine << ": " << Joined(texts);
}

}  // namespace
