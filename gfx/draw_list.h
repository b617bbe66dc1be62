// The frame's draw list: every drawing routine appends its elements here (vertices, indices, one
// constant record, the program, topology and depth state it is drawn with), and at the end of the
// frame SubmitDrawList hands the whole frame to a draw target as three buffer writes and a few
// draws from offsets. Consecutive elements with the same program, topology and depth state share
// one draw; the order of the elements is the painter's order and is kept. Text lines are queued
// in the same order and drawn together by the text library.
//
// Each vertex carries its element's world matrix, tint and camera (which of the two views and
// projections in the one constant buffer it is seen through), so the GPU moves and colours every
// element with exactly the arithmetic it used when each element was drawn on its own. (The
// run-time shader compiler here cannot index a constant-buffer array with a value read at run
// time, so the per-element data cannot live in the constant buffer.)
//
// The arrays have a fixed size chosen from the frame's fixed content and are never reallocated:
// appending allocates nothing. An element or text line that does not fit is refused, and the
// list remembers it: the submit then refuses the whole frame. Portable.
#pragma once

#include "gfx/draw_target.h"
#include "gfx/vector_math.h"

#include <cstddef>
#include <cstdint>

struct ColorVertex {
    float x, y, z;
    float r, g, b, a;
};
static_assert(sizeof(ColorVertex) == 28);

// A ColorVertex as the GPU receives it: followed by its element's world matrix (rows, as the
// program computes it), tint and camera slot, and the element's number (for tools that read a
// frame back; the shaders do not use it).
struct ElementData {
    Float4 world[4];
    Float4 tint;
    float camera;
    uint32_t element;
};
struct ElementVertex {
    float x, y, z;
    float r, g, b, a;
    ElementData data;  // the same in every vertex of the element
};
static_assert(sizeof(ElementVertex) == 116);
static_assert(offsetof(ElementVertex, data) == sizeof(ColorVertex));

// What one element was drawn with, all three matrices untransposed: the record a routine used to
// hand to the shaders on its own.
struct ObjectConstants {
    Matrix world;
    Matrix view;
    Matrix projection;
    Float4 tint;
};
static_assert(sizeof(ObjectConstants) == 208);

// A run of consecutive elements with the same state: one draw of indexCount indices from
// startIndex, or (text) textCount queued lines from firstText.
struct DrawCommand {
    bool text = false;
    ShaderProgramId program = ShaderProgramId::Main;
    Topology topology = Topology::TriangleList;
    bool depthTest = true;
    uint32_t startIndex = 0;
    uint32_t indexCount = 0;
    uint32_t firstText = 0;
    uint32_t textCount = 0;
};

class DrawList {
public:
    // The frame draws 239 elements (9 in the scene, 109 on the panels, at most 121 in the
    // overlay), 908 vertices, 1,538 indices, 2 cameras, 7 runs of one state and 5 text lines.
    // The frame-time graph, when it is on, adds 8 elements, 2 runs and two text lines, and up to
    // 1,224 vertices and 1,710 indices (a full ring of frames, every one beyond the scale, each
    // with its marker and a point of the GPU-time line). Every capacity leaves room above the larger frame;
    // tests/native/gfx/draw_list_test.cpp checks both frames against them.
    static constexpr uint32_t MaxElements = 256;
    static constexpr uint32_t MaxVertices = 2304;
    static constexpr uint32_t MaxIndices = 4096;
    static constexpr uint32_t MaxCameras = 2;  // the scene's and the screen layer's
    static constexpr uint32_t MaxCommands = 32;
    static constexpr uint32_t MaxTextLines = 8;

    // The constant buffer: the views, then the projections of the camera slots, transposed for
    // the shaders' column-major packing.
    struct FrameConstants {
        Matrix view[MaxCameras];
        Matrix projection[MaxCameras];
    };

    // Empties the list for a new frame: depth test on, the "main" program.
    void Reset();

    // The state the next elements are drawn with.
    void SetProgram(ShaderProgramId program) { program_ = program; }
    void SetDepthTest(bool enabled) { depthTest_ = enabled; }

    // Appends one element: its vertices, its indices (relative to its first vertex), the
    // topology they form, and the matrices and tint the GPU moves and colours it with. False
    // when it does not fit (the frame will then be refused).
    bool AddElement(Topology topology, const ColorVertex* vertices, uint32_t vertexCount,
                    const uint32_t* indices, uint32_t indexCount, const Matrix& world,
                    const Matrix& view, const Matrix& projection, Color tint);

    // Queues a text line (copied, up to TextLineLength - 1 characters) for the text library,
    // in the painter's order with the elements. False when it does not fit.
    bool AddText(const wchar_t* text, float size, float x, float y, uint32_t color,
                 uint32_t flags);

    // True when something was refused since Reset.
    bool Overflowed() const { return overflowed_; }

    uint32_t ElementCount() const { return elementCount_; }
    uint32_t VertexCount() const { return vertexCount_; }
    uint32_t IndexCount() const { return indexCount_; }
    uint32_t CameraCount() const { return cameraCount_; }
    uint32_t CommandCount() const { return commandCount_; }
    uint32_t TextCount() const { return textCount_; }
    const ElementVertex* Vertices() const { return vertices_; }
    const uint32_t* Indices() const { return indices_; }
    const FrameConstants& Constants() const { return constants_; }
    const DrawCommand* Commands() const { return commands_; }
    const TextLine* Texts() const { return texts_; }

private:
    // The camera slot holding this view and projection, taking a new one if needed; MaxCameras
    // when all are taken by others.
    uint32_t CameraSlot(const Matrix& view, const Matrix& projection);
    // The command the next element or text line joins: the last one when its state matches,
    // otherwise a new one. nullptr, with nothing changed, when a new one is needed and the array
    // is full: the one place that decides whether a command fits.
    DrawCommand* CommandFor(bool text, Topology topology);

    ElementVertex vertices_[MaxVertices];
    uint32_t indices_[MaxIndices];
    FrameConstants constants_;
    // The untransposed view and projection of each camera slot, to find a slot again.
    Matrix cameraView_[MaxCameras];
    Matrix cameraProjection_[MaxCameras];
    DrawCommand commands_[MaxCommands];
    TextLine texts_[MaxTextLines];
    uint32_t elementCount_ = 0;
    uint32_t vertexCount_ = 0;
    uint32_t indexCount_ = 0;
    uint32_t cameraCount_ = 0;
    uint32_t lastCamera_ = 0;  // the slot the previous element used, looked at first
    uint32_t commandCount_ = 0;
    uint32_t textCount_ = 0;
    ShaderProgramId program_ = ShaderProgramId::Main;
    bool depthTest_ = true;
    bool overflowed_ = false;
};

// Result of a submit refused because the list overflowed: nothing of the frame is drawn.
inline constexpr int32_t DrawListOverflowResult = static_cast<int32_t>(0x8007007Au);  // ERROR_INSUFFICIENT_BUFFER

// Writes the vertices, indices and constants with one upload each and draws every command from
// its offsets; text commands go to the target's text drawing. A failed upload skips, for this
// frame, the draws that need it: any of the three skips every shape draw and text still draws; a
// failed write of the text's own buffer skips that text and the shapes still draw. Returns 0, the
// first failed write's code, or DrawListOverflowResult (nothing drawn) when the list overflowed.
int32_t SubmitDrawList(const DrawList& list, DrawTarget& target);
