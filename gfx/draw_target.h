// The drawing seam: every draw of the program goes through these few operations, so the frame can
// be built against Direct3D 11 in the program (d3d11_draw_target_win32.cpp) and against a recorder
// in tests (recording_draw_target.h). It holds only what the frame actually does: stream bytes
// into one of the three shared dynamic buffers, pick a topology, draw, draw indexed, bind one of
// the shader programs, switch depth testing, and draw a line of text.
#pragma once

#include <cstdint>

enum class SharedBuffer : uint8_t { Vertex, Index, Constant };

// Values are the Direct3D primitive topology numbers.
enum class Topology : uint8_t { LineList = 2, TriangleList = 4 };

enum class ShaderProgramId : uint8_t { Main, Test, Plain };

class DrawTarget {
public:
    virtual ~DrawTarget() = default;

    // Write-discard upload from offset 0. Returns the map's result code; on a negative result
    // nothing was written and the previous contents are undefined.
    virtual int32_t Upload(SharedBuffer buffer, const void* data, uint32_t byteCount) = 0;
    virtual void SetTopology(Topology topology) = 0;
    virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;
    virtual void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
    // Binds a shader program if it is loaded; an unloaded program leaves the bindings as they are.
    virtual void BindProgram(ShaderProgramId program) = 0;
    // Depth testing on (the 3D scene) or off (the screen-space layer), stencil reference 1.
    virtual void SetDepthTest(bool enabled) = 0;
    // Text at pixel (x, y) from the viewport's top-left corner, +y down; colour 0xAABBGGRR.
    // Leaves the text renderer's own pipeline state bound.
    virtual void DrawString(const wchar_t* text, float size, float x, float y, uint32_t color,
                            uint32_t flags) = 0;
};

// The program-wide target used by the routines that do not take one as an argument.
DrawTarget& ActiveDrawTarget();
void SetActiveDrawTarget(DrawTarget* target);
