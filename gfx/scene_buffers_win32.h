// The three small dynamic buffers every draw streams through, the last start-up stage that
// creates them (with the scene matrices), and the program's Direct3D draw target over them.
// Windows-only.
#pragma once

#include "base/result_code.h"

#include <d3d11.h>
#include <wrl/client.h>

struct SceneBuffersRecord {
    Microsoft::WRL::ComPtr<ID3D11Buffer> vertexBuffer;
    Microsoft::WRL::ComPtr<ID3D11Buffer> indexBuffer;
    Microsoft::WRL::ComPtr<ID3D11Buffer> constantBuffer;
};

extern SceneBuffersRecord SceneBuffers;

// Room for 512 ColorVertex, 512 32-bit indices and one ObjectConstants record.
constexpr UINT VertexBufferBytes = 14336;
constexpr UINT IndexBufferBytes = 2048;
constexpr UINT ConstantBufferBytes = 208;
constexpr DXGI_FORMAT IndexFormat = DXGI_FORMAT_R32_UINT;

// A dynamic, CPU-writable buffer description of the given size and bind flags.
D3D11_BUFFER_DESC DynamicBufferDescription(UINT byteWidth, UINT bindFlags);

// Creates and binds the buffers, builds the scene matrices for the window and makes the Direct3D
// draw target the active one. 0, or the failing creation's result code after its failure has been
// reported.
ResultCode LoadStartingGraphics();

// Vertex buffer at slot 0 (stride 28, offset 0), index buffer (32-bit, offset 0), constant buffer
// at vertex-shader slot 0.
void BindSceneBuffers(ID3D11DeviceContext* context, const SceneBuffersRecord& buffers);

// Drops the program's draw target (and with it its references to the buffers and states).
void ReleaseProgramDrawTarget();
