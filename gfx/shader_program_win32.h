// The three shader programs compiled at start-up from .\Shaders\<name>.hlsl ("main", "test",
// "plain"), and the binding of one of them. Windows-only.
#pragma once

#include "base/result_code.h"
#include "gfx/draw_target.h"

#include <d3d11.h>
#include <wrl/client.h>

struct ShaderProgram {
    bool loaded = false;
    Microsoft::WRL::ComPtr<ID3D11VertexShader> vertexShader;
    Microsoft::WRL::ComPtr<ID3D11PixelShader> pixelShader;
    Microsoft::WRL::ComPtr<ID3D11InputLayout> inputLayout;
    // Never created: kept empty so that binding a program clears what others left in these stages.
    Microsoft::WRL::ComPtr<ID3D11GeometryShader> geometryShader;
    Microsoft::WRL::ComPtr<ID3D11HullShader> hullShader;
    Microsoft::WRL::ComPtr<ID3D11ComputeShader> computeShader;
    Microsoft::WRL::ComPtr<ID3D11DomainShader> domainShader;

    ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    // Releases vertex shader, pixel shader and input layout, in that order.
    ~ShaderProgram();
};

// Defined in this order, so the process destroys them as "plain", "test", "main".
extern ShaderProgram MainProgram;
extern ShaderProgram TestProgram;
extern ShaderProgram PlainProgram;

ShaderProgram& ShaderProgramFor(ShaderProgramId id);

// Loads "main", "test" and "plain"; the first failure ends the stage with LastResult.
ResultCode LoadShaders();
// Compiles .\Shaders\<name>.hlsl into program; each call's result lands in LastResult, and a
// failure is reported and leaves the program not loaded.
bool LoadShaderProgram(const wchar_t* name, ShaderProgram& program);
// The same from an explicit file path.
bool LoadShaderProgramFromFile(const wchar_t* path, ShaderProgram& program);

// Sets the program's vertex shader, pixel shader and input layout and clears the geometry, hull,
// compute and domain stages; a program that is not loaded leaves the bindings as they are.
void BindShaderProgram(const ShaderProgram& program, ID3D11DeviceContext* context);
// The same on the immediate context of GraphicsDevice.
void BindShaderProgram(const ShaderProgram& program);
