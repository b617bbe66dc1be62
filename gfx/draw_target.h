// The drawing seam: a gathered frame (gfx/draw_list.h) reaches the GPU through these few
// operations, so it can be drawn by Direct3D 11 in the program (d3d11_draw_target_win32.cpp) and
// by a recorder in tests (recording_draw_target.h). It holds only what the frame needs: write one
// of the three shared dynamic buffers, bind the state of a run of shape draws, draw indexed, and
// draw a batch of text lines.
#pragma once

#include <cstddef>
#include <cstdint>

enum class SharedBuffer : uint8_t { Vertex,
                                    Index,
                                    Constant };

// Values are the Direct3D primitive topology numbers.
enum class Topology : uint8_t { LineList = 2,
                                TriangleList = 4 };

enum class ShaderProgramId : uint8_t { Main,
                                       Test,
                                       Plain };

// Room for one line of text, its terminating zero included.
inline constexpr size_t TextLineLength = 64;

// A line of text at pixel (x, y) from the viewport's top-left corner, +y down; colour 0xAABBGGRR.
struct TextLine {
    wchar_t text[TextLineLength];
    float size, x, y;
    uint32_t color, flags;
};

class DrawTarget {
public:
    virtual ~DrawTarget() = default;

    // Makes the buffer hold the frame's data from offset 0: a write-discard upload, or nothing at
    // all when the buffer holds exactly these bytes already (the Direct3D target skips such writes
    // of the indices and the constants, by a copy it keeps with the buffer itself, not with the
    // target, so that a second target over the same buffers sees every write). Returns 0 or the
    // map's result code; on a negative result nothing was written and the buffer's contents are
    // undefined until the next upload, which then writes.
    virtual int32_t Upload(SharedBuffer buffer, const void* data, uint32_t byteCount) = 0;
    // Binds everything the following indexed draws read: the shared buffers, the shader program
    // (an unloaded one leaves the stages as they are), the depth test (on for the 3D scene, off
    // for the screen-space layer; stencil reference 1) and the topology.
    virtual void BindShapeState(ShaderProgramId program, Topology topology, bool depthTest) = 0;
    virtual void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
    // Draws the lines with the overlay's font, in order, in one draw. Leaves the text renderer's
    // own pipeline state bound. Returns the result of writing the text's own vertex buffer (0
    // when there was nothing to write); on a negative result the lines were not drawn.
    virtual int32_t DrawTexts(const TextLine* lines, uint32_t count) = 0;
};
