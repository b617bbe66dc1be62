// The general-purpose program: compiled at start-up like the others but bound by nothing yet. It
// transforms like the others and passes the vertex colour through, the tint only scaling its
// opacity.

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
    output.color = float4(input.color.rgb, input.color.a * Tint.a);
    return output;
}

float4 PShader(PixelInput input) : SV_TARGET
{
    return input.color;
}
