// Screen-space panels and overlay: position through world, view and projection; the colour is the
// vertex colour times the tint, so white vertices take the tint and a white tint keeps the vertex
// colours.

// What the program binds for these shaders and what its vertices carry is listed in README.txt
// beside the program ("Shaders"); a shader that asks for anything else is refused at start-up.
// The world matrix, tint and camera slot travel with each vertex. The views and projections of the
// frame's two cameras come from the constant buffer at b0, stored transposed so that the default
// column-major packing reads back the row-vector matrices the program computed. The product is
// taken in the same order as always: world, then view, then projection.
cbuffer FrameConstants : register(b0)
{
    float4x4 View[2];
    float4x4 Projection[2];
};

struct VertexInput
{
    float3 position : POSITION;
    float4 color : COLOR;
    float4 world0 : WORLD0;
    float4 world1 : WORLD1;
    float4 world2 : WORLD2;
    float4 world3 : WORLD3;
    float4 tint : TINT;
    float camera : CAMERA;  // 0 or 1
};

struct PixelInput
{
    float4 position : SV_POSITION;
    float4 color : COLOR;
};

PixelInput VShader(VertexInput input)
{
    PixelInput output;
    float4x4 world = float4x4(input.world0, input.world1, input.world2, input.world3);
    // Picked by branch, not View[slot]: Wine's HLSL compiler cannot index an array at run time.
    float4x4 view = View[0];
    float4x4 projection = Projection[0];
    if (input.camera > 0.5f)
    {
        view = View[1];
        projection = Projection[1];
    }
    float4 position = float4(input.position, 1.0f);
    position = mul(position, world);
    position = mul(position, view);
    output.position = mul(position, projection);
    output.color = input.color * input.tint;
    return output;
}

float4 PShader(PixelInput input) : SV_TARGET
{
    return input.color;
}
