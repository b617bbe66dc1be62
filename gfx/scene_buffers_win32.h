// The three dynamic buffers the frame's gathered vertices, indices and constants are written to
// once per frame, the last start-up stage that creates them (with the scene matrices), and the
// program's Direct3D draw target over them. Windows-only.
#pragma once

#include "base/result_code.h"
#include "gfx/draw_list.h"

#include <d3d11.h>
#include <wrl/client.h>

struct SceneBuffersRecord {
    Microsoft::WRL::ComPtr<ID3D11Buffer> vertexBuffer;
    Microsoft::WRL::ComPtr<ID3D11Buffer> indexBuffer;
    Microsoft::WRL::ComPtr<ID3D11Buffer> constantBuffer;
};

extern SceneBuffersRecord SceneBuffers;

// Room for a whole frame of the draw list: its vertices, indices and constants.
constexpr UINT VertexBufferBytes = DrawList::MaxVertices * sizeof(ElementVertex);
constexpr UINT IndexBufferBytes = DrawList::MaxIndices * sizeof(uint32_t);
constexpr UINT ConstantBufferBytes = sizeof(DrawList::FrameConstants);

// A dynamic, CPU-writable buffer description of the given size and bind flags. Each shared buffer
// carries the one flag of its use (vertices, indices or constants), so the driver can place it for
// that use.
D3D11_BUFFER_DESC DynamicBufferDescription(UINT byteWidth, UINT bindFlags);

// Creates and binds the buffers, builds the scene matrices for the window and creates the
// program's Direct3D draw target over the buffers. 0, or the failing creation's result code after
// its failure has been reported.
ResultCode LoadStartingGraphics();

// Submits the frame's draw list to the program's draw target (SubmitDrawList). Before
// LoadStartingGraphics or after the target is gone nothing is drawn and the result is E_FAIL.
int32_t SubmitFrame(const DrawList& list);

// Drops the program's draw target (and with it its references to the buffers and states).
void ReleaseProgramDrawTarget();
