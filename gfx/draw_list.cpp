// The frame's draw list and its submission. Portable.
#include "gfx/draw_list.h"

#include <cstring>

namespace {

// Bit for bit: a camera is the same one only if the GPU would compute the same. (So -0 and +0
// differ, as clang-tidy's memory-comparison check warns they would, and that is meant.)
bool SameMatrix(const Matrix& a, const Matrix& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix)) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

}  // namespace

void DrawList::Reset()
{
    elementCount_ = vertexCount_ = indexCount_ = cameraCount_ = commandCount_ = textCount_ = 0;
    lastCamera_ = 0;
    program_ = ShaderProgramId::Main;
    depthTest_ = true;
    overflowed_ = false;
}

uint32_t DrawList::CameraSlot(const Matrix& view, const Matrix& projection)
{
    // Elements come in runs of one camera: the previous element's slot is the likely one.
    const auto matches = [&](uint32_t slot) {
        return SameMatrix(cameraView_[slot], view) && SameMatrix(cameraProjection_[slot], projection);
    };
    if (lastCamera_ < cameraCount_ && matches(lastCamera_)) return lastCamera_;
    for (uint32_t slot = 0; slot < cameraCount_; ++slot)
        if (slot != lastCamera_ && matches(slot)) return lastCamera_ = slot;
    if (cameraCount_ == MaxCameras) return MaxCameras;
    const uint32_t slot = lastCamera_ = cameraCount_++;
    cameraView_[slot] = view;
    cameraProjection_[slot] = projection;
    constants_.view[slot] = MatrixTranspose(view);
    constants_.projection[slot] = MatrixTranspose(projection);
    return slot;
}

DrawCommand* DrawList::CommandFor(bool text, Topology topology)
{
    if (commandCount_ > 0) {
        DrawCommand& last = commands_[commandCount_ - 1];
        // Text keeps its own pipeline state, so consecutive text lines share a command whatever
        // the shape state is.
        if (last.text == text &&
            (text || (last.program == program_ && last.topology == topology &&
                      last.depthTest == depthTest_)))
            return &last;
    }
    if (commandCount_ == MaxCommands) return nullptr;
    DrawCommand& command = commands_[commandCount_++];
    command = DrawCommand{text, program_, topology, depthTest_, indexCount_, 0, textCount_, 0};
    return &command;
}

bool DrawList::AddElement(Topology topology, const ColorVertex* vertices, uint32_t vertexCount,
                          const uint32_t* indices, uint32_t indexCount, const Matrix& world,
                          const Matrix& view, const Matrix& projection, Color tint)
{
    const uint32_t camera = CameraSlot(view, projection);
    if (camera == MaxCameras || elementCount_ == MaxElements ||
        vertexCount > MaxVertices - vertexCount_ || indexCount > MaxIndices - indexCount_) {
        overflowed_ = true;
        return false;
    }
    // Taken last: a command opened for an element that is then refused would stay empty.
    DrawCommand* command = CommandFor(false, topology);
    if (command == nullptr) {
        overflowed_ = true;
        return false;
    }

    const uint32_t element = elementCount_++;
    const uint32_t firstVertex = vertexCount_;
    ElementData data;
    for (int row = 0; row < 4; ++row)
        data.world[row] = Float4{world.r[row].x, world.r[row].y, world.r[row].z, world.r[row].w};
    data.tint = tint;
    data.camera = static_cast<float>(camera);
    data.element = element;
    ElementVertex* out = vertices_ + vertexCount_;
    for (uint32_t i = 0; i < vertexCount; ++i) {
        std::memcpy(&out[i], &vertices[i], sizeof(ColorVertex));
        out[i].data = data;
    }
    vertexCount_ += vertexCount;
    // Indices are stored against the whole frame's vertices, so every draw uses base vertex 0.
    for (uint32_t i = 0; i < indexCount; ++i) indices_[indexCount_ + i] = indices[i] + firstVertex;
    command->indexCount += indexCount;
    indexCount_ += indexCount;
    return true;
}

bool DrawList::AddText(const wchar_t* text, float size, float x, float y, uint32_t color,
                       uint32_t flags)
{
    DrawCommand* command = textCount_ == MaxTextLines ? nullptr : CommandFor(true, Topology::TriangleList);
    if (command == nullptr) {
        overflowed_ = true;
        return false;
    }
    TextLine& line = texts_[textCount_];
    size_t length = 0;
    if (text)
        for (; length + 1 < TextLineLength && text[length] != L'\0'; ++length)
            line.text[length] = text[length];
    line.text[length] = L'\0';
    line.size = size;
    line.x = x;
    line.y = y;
    line.color = color;
    line.flags = flags;
    command->textCount += 1;
    ++textCount_;
    return true;
}

int32_t SubmitDrawList(const DrawList& list, DrawTarget& target)
{
    // A frame that did not fit would be drawn with pieces missing: nothing of it is drawn.
    if (list.Overflowed()) return DrawListOverflowResult;

    int32_t result = 0;
    bool shapesReady = true;
    if (list.IndexCount() > 0) {
        const int32_t uploads[3] = {
            target.Upload(SharedBuffer::Vertex, list.Vertices(),
                          list.VertexCount() * static_cast<uint32_t>(sizeof(ElementVertex))),
            target.Upload(SharedBuffer::Index, list.Indices(),
                          list.IndexCount() * static_cast<uint32_t>(sizeof(uint32_t))),
            target.Upload(SharedBuffer::Constant, &list.Constants(),
                          static_cast<uint32_t>(sizeof(DrawList::FrameConstants))),
        };
        for (int32_t upload : uploads) {
            // Drawing with stale or partial data would show garbage: every shape draw of this
            // frame needs all three, so a failed one skips them all until the next frame.
            if (upload < 0) {
                shapesReady = false;
                if (result == 0) result = upload;
            }
        }
    }

    for (uint32_t i = 0; i < list.CommandCount(); ++i) {
        const DrawCommand& command = list.Commands()[i];
        if (command.text) {
            // The text has a buffer of its own: its failure costs only the text.
            const int32_t drawn = target.DrawTexts(list.Texts() + command.firstText, command.textCount);
            if (drawn < 0 && result == 0) result = drawn;
        } else if (shapesReady && command.indexCount > 0) {
            target.BindShapeState(command.program, command.topology, command.depthTest);
            target.DrawIndexed(command.indexCount, command.startIndex, 0);
        }
    }
    return result;
}
