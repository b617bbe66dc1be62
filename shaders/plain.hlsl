// Screen-space panels and overlay: position through world, view and projection; the colour is the
// vertex colour times the tint, so white vertices take the tint and a white tint keeps the vertex
// colours.

// Matrices arrive transposed, so the default column-major packing reads them back as the
// row-vector matrices they were on the CPU.
cbuffer ObjectConstants : register(b0)
{
    float4x4 World;
    float4x4 View;
    float4x4 Projection;
    float4 Tint;
};

struct VertexInput
{
    float3 position : POSITION;
    float4 color : COLOR;
};

struct PixelInput
{
    float4 position : SV_POSITION;
    float4 color : COLOR;
};

PixelInput VShader(VertexInput input)
{
    PixelInput output;
    float4 position = float4(input.position, 1.0f);
    position = mul(position, World);
    position = mul(position, View);
    output.position = mul(position, Projection);
    output.color = input.color * Tint;
    return output;
}

float4 PShader(PixelInput input) : SV_TARGET
{
    return input.color;
}
