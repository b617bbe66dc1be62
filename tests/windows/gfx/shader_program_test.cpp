// Loading the three shader programs from .\Shaders\ and the failure paths with their boxes.
#include "base/error_report.h"
#include "gfx_test_support.h"

#include <gtest/gtest.h>

#include <cwchar>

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
    const std::vector<std::wstring> texts = boxes.Texts();
    ASSERT_EQ(1u, texts.size()) << Joined(texts);
    ExpectDetailedBox(texts[0], L"Unable to compile shader from file.", LastResult);
}

}  // namespace
