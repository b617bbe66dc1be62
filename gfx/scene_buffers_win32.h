// The three stores the frame's gathered vertices, indices and constants are written to once per
// frame, the last start-up stage that creates them (with the scene matrices), and the
// program's Direct3D draw target over them. Windows-only.
#pragma once

#include "base/result_code.h"
#include "gfx/draw_list.h"

#include <d3d11.h>
#include <wrl/client.h>

struct SceneBuffersRecord {
    Microsoft::WRL::ComPtr<ID3D11Buffer> vertexBuffer;
    Microsoft::WRL::ComPtr<ID3D11Buffer> indexBuffer;
    // The constants (see SharedVertexBindFlags) and the view the vertex shaders read them through.
    Microsoft::WRL::ComPtr<ID3D11Texture2D> constantTexture;
    Microsoft::WRL::ComPtr<ID3D11ShaderResourceView> constantView;
};

extern SceneBuffersRecord SceneBuffers;

// Room for a whole frame of the draw list: its vertices, indices and constants.
constexpr UINT VertexBufferBytes = DrawList::MaxVertices * sizeof(ElementVertex);
constexpr UINT IndexBufferBytes = DrawList::MaxIndices * sizeof(uint32_t);
constexpr UINT ConstantBufferBytes = sizeof(DrawList::FrameConstants);

// How the shared vertices and indices are bound. The vertices also carry the index-buffer flag,
// though nothing binds them as indices: Wine's own Direct3D 11 (wined3d) gives every vertex or
// constant buffer, whatever its usage, and any buffer a shader reads, a slice of a 64 MB block of
// driver memory, and making that block (mapped and zeroed by the OpenGL driver) took a quarter of a
// second inside the first frame on our small machine. A buffer that may hold indices gets memory
// of its own size instead (docs/benchmarks.md). A constant buffer allows no other flag, so the
// constants live in a one-row texture of float4s (ConstantFormat) of default usage, which the
// vertex shaders load from at resource slot 0 and the draw target updates in place.
constexpr UINT SharedVertexBindFlags = D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER;
constexpr UINT SharedIndexBindFlags = D3D11_BIND_INDEX_BUFFER;

// A dynamic, CPU-writable buffer description of the given size and bind flags.
D3D11_BUFFER_DESC DynamicBufferDescription(UINT byteWidth, UINT bindFlags);

// The shared constants' texture (one row of ConstantBufferBytes) and the view of it. S_OK, or the
// failing creation's result; both are left empty then.
HRESULT CreateConstantStore(ID3D11Device* device, Microsoft::WRL::ComPtr<ID3D11Texture2D>& texture,
                            Microsoft::WRL::ComPtr<ID3D11ShaderResourceView>& view);

// Creates and binds the buffers, builds the scene matrices for the window and creates the
// program's Direct3D draw target over the buffers. 0, or the failing creation's result code after
// its failure has been reported.
ResultCode LoadStartingGraphics();

// Submits the frame's draw list to the program's draw target (SubmitDrawList). Before
// LoadStartingGraphics or after the target is gone nothing is drawn and the result is E_FAIL.
int32_t SubmitFrame(const DrawList& list);

// Drops the program's draw target (and with it its references to the buffers and states).
void ReleaseProgramDrawTarget();
