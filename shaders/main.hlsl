// The general-purpose program: compiled at start-up like the others but bound by nothing yet. It
// transforms like the others and passes the vertex colour through, the tint only scaling its
// opacity.

// Every element of the frame is drawn together with others, so what used to be its own constant
// record travels with its vertices: the world matrix (as rows, the matrix the program computed),
// the tint and the camera slot. The views and projections of the frame's two cameras come from
// FrameConstants, a one-row texture of float4s (not a constant buffer, which would cost Wine's own
// Direct3D 11 a 64 MB block of driver memory: docs/ARCHITECTURE.md), each matrix stored
// transposed and turned back here into the row-vector matrix it was on the CPU. The product is
// taken in the same order as always: world, then view, then projection.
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
    // The two views, then the two projections, each as its four columns in four texels. (The
    // compiler in use calls no functions of our own: the loads are written out.)
    int first = 0;
    if (input.camera > 0.5f)
        first = 4;
    float4 v0 = FrameConstants.Load(int3(first, 0, 0));
    float4 v1 = FrameConstants.Load(int3(first + 1, 0, 0));
    float4 v2 = FrameConstants.Load(int3(first + 2, 0, 0));
    float4 v3 = FrameConstants.Load(int3(first + 3, 0, 0));
    float4 p0 = FrameConstants.Load(int3(first + 8, 0, 0));
    float4 p1 = FrameConstants.Load(int3(first + 9, 0, 0));
    float4 p2 = FrameConstants.Load(int3(first + 10, 0, 0));
    float4 p3 = FrameConstants.Load(int3(first + 11, 0, 0));
    float4x4 view = float4x4(v0.x, v1.x, v2.x, v3.x,
                             v0.y, v1.y, v2.y, v3.y,
                             v0.z, v1.z, v2.z, v3.z,
                             v0.w, v1.w, v2.w, v3.w);
    float4x4 projection = float4x4(p0.x, p1.x, p2.x, p3.x,
                                   p0.y, p1.y, p2.y, p3.y,
                                   p0.z, p1.z, p2.z, p3.z,
                                   p0.w, p1.w, p2.w, p3.w);
    float4 position = float4(input.position, 1.0f);
    position = mul(position, world);
    position = mul(position, view);
    output.position = mul(position, projection);
    output.color = float4(input.color.rgb, input.color.a * input.tint.a);
    return output;
}

float4 PShader(PixelInput input) : SV_TARGET
{
    return input.color;
}
