// A draw target that records what a submitted frame asks for, for tests and benchmarks. It counts
// buffer writes and draw calls (the frame's shape), and, unless told to keep only counts, reads
// each draw back from the bytes uploaded for the frame: every element the draw covers becomes one
// RecordedDraw with that element's own vertices, its indices (from 0), the topology, program and
// depth state it was drawn with, and the constant record it would have been drawn with on its own
// (world, view and projection transposed, then the tint), from its vertices and the cameras. Every call is also logged, in order, as
// a short text ("Upload Vertex 1024", "BindShapeState Plain TriangleList off",
// "DrawIndexed 36 0 0", "DrawTexts 5"), so tests can check the sequence of a frame. Any of the
// four buffer writes (the three uploads and the text's) can be made to fail.
#pragma once

#include "gfx/draw_list.h"
#include "gfx/draw_target.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct RecordedDraw {
    Topology topology = Topology::TriangleList;
    uint32_t count = 0;  // indices
    uint32_t start = 0;  // first index
    int32_t baseVertex = 0;
    ShaderProgramId program = ShaderProgramId::Main;
    bool depthTest = true;
    std::vector<uint8_t> vertices;   // the element's ColorVertex records
    std::vector<uint8_t> indices;    // its indices, counted from its first vertex
    std::vector<uint8_t> constants;  // one ObjectConstants record, matrices transposed

    template <typename T>
    std::vector<T> As(const std::vector<uint8_t>& bytes) const
    {
        std::vector<T> out(bytes.size() / sizeof(T));
        if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
        return out;
    }
};

struct RecordedText {
    std::wstring text;
    float size = 0, x = 0, y = 0;
    uint32_t color = 0, flags = 0;
};

class RecordingDrawTarget final : public DrawTarget {
public:
    // One entry per element drawn (kept only with snapshots).
    std::vector<RecordedDraw> draws;
    std::vector<RecordedText> texts;
    // Calls of Upload, of DrawIndexed and DrawTexts together, and text lines drawn.
    uint32_t uploadCount = 0;
    uint32_t drawCallCount = 0;
    uint32_t textCount = 0;
    // Text batches drawn: each writes the text library's own vertex buffer once.
    uint32_t textBatchCount = 0;
    // A negative code makes that buffer's write fail with it: an upload writes nothing, a text
    // batch draws nothing. 0 lets it succeed.
    struct WriteFailures {
        int32_t vertex = 0, index = 0, constant = 0, text = 0;
    };
    WriteFailures failWrites;
    // The code a successful Upload returns (0 or a positive success code).
    int32_t uploadSuccessCode = 0;
    // Every call in order, as text (kept only with snapshots).
    std::vector<std::string> calls;
    // When false, recording keeps only counts (no buffer snapshots): for benchmarks.
    bool keepSnapshots = true;

    // Buffer writes of everything recorded: the uploads and one per text batch.
    uint32_t BufferWrites() const { return uploadCount + textBatchCount; }

    int32_t Upload(SharedBuffer buffer, const void* data, uint32_t byteCount) override
    {
        ++uploadCount;
        if (keepSnapshots) {
            const char* name = buffer == SharedBuffer::Vertex  ? "Vertex"
                               : buffer == SharedBuffer::Index ? "Index"
                                                               : "Constant";
            Log(std::string("Upload ") + name + " " + std::to_string(byteCount));
        }
        const int32_t failure = buffer == SharedBuffer::Vertex  ? failWrites.vertex
                                : buffer == SharedBuffer::Index ? failWrites.index
                                                                : failWrites.constant;
        if (failure < 0) return failure;
        std::vector<uint8_t>& target = buffer == SharedBuffer::Vertex  ? vertices_
                                       : buffer == SharedBuffer::Index ? indices_
                                                                       : constants_;
        if (keepSnapshots) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            target.assign(bytes, bytes + byteCount);
        }
        return uploadSuccessCode;
    }
    void BindShapeState(ShaderProgramId program, Topology topology, bool depthTest) override
    {
        program_ = program;
        topology_ = topology;
        depthTest_ = depthTest;
        if (keepSnapshots)
            Log(std::string("BindShapeState ") +
                (program == ShaderProgramId::Main   ? "Main"
                 : program == ShaderProgramId::Test ? "Test"
                                                    : "Plain") +
                (topology == Topology::LineList ? " LineList" : " TriangleList") +
                (depthTest ? " on" : " off"));
    }
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override
    {
        ++drawCallCount;
        if (!keepSnapshots) return;
        Log("DrawIndexed " + std::to_string(indexCount) + " " + std::to_string(startIndex) + " " +
            std::to_string(baseVertex));
        ReadBackElements(indexCount, startIndex, baseVertex);
    }
    int32_t DrawTexts(const TextLine* lines, uint32_t count) override
    {
        if (failWrites.text < 0 && count > 0) {
            if (keepSnapshots) Log("DrawTexts " + std::to_string(count) + " failed");
            return failWrites.text;
        }
        ++drawCallCount;
        if (count > 0) ++textBatchCount;
        textCount += count;
        if (!keepSnapshots) return 0;
        Log("DrawTexts " + std::to_string(count));
        for (uint32_t i = 0; i < count; ++i)
            texts.push_back(RecordedText{lines[i].text, lines[i].size, lines[i].x, lines[i].y,
                                         lines[i].color, lines[i].flags});
        return 0;
    }

    void Clear()
    {
        draws.clear();
        texts.clear();
        calls.clear();
        uploadCount = drawCallCount = textCount = textBatchCount = 0;
    }

private:
    void Log(std::string call) { calls.push_back(std::move(call)); }

    // Splits a draw into the elements its primitives belong to (runs of primitives whose first
    // vertex names the same element) and rebuilds each element's own data from the uploads.
    void ReadBackElements(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex)
    {
        RecordedDraw probe;
        const auto vertices = probe.As<ElementVertex>(vertices_);
        const auto indices = probe.As<uint32_t>(indices_);
        const uint32_t perPrimitive = topology_ == Topology::LineList ? 2 : 3;
        auto vertexAt = [&](uint32_t i) -> const ElementVertex* {
            if (i >= indices.size()) return nullptr;
            const int64_t v = static_cast<int64_t>(indices[i]) + baseVertex;
            return v >= 0 && v < static_cast<int64_t>(vertices.size()) ? &vertices[size_t(v)]
                                                                       : nullptr;
        };
        const uint32_t end = startIndex + indexCount;
        for (uint32_t i = startIndex; i < end;) {
            const ElementVertex* first = vertexAt(i);
            if (first == nullptr) return;
            const uint32_t element = first->data.element;
            uint32_t runEnd = i;
            while (runEnd < end && vertexAt(runEnd) && vertexAt(runEnd)->data.element == element)
                runEnd += perPrimitive;
            runEnd = runEnd > end ? end : runEnd;
            draws.push_back(ElementDraw(element, vertices, indices, i, runEnd, baseVertex));
            i = runEnd;
        }
    }

    RecordedDraw ElementDraw(uint32_t element, const std::vector<ElementVertex>& vertices,
                             const std::vector<uint32_t>& indices, uint32_t from, uint32_t to,
                             int32_t baseVertex) const
    {
        RecordedDraw d;
        d.topology = topology_;
        d.program = program_;
        d.depthTest = depthTest_;
        d.count = to - from;
        // The element's vertices are the ones that name it; they are stored together.
        size_t firstVertex = vertices.size(), lastVertex = 0;
        for (size_t v = 0; v < vertices.size(); ++v)
            if (vertices[v].data.element == element) {
                if (firstVertex == vertices.size()) firstVertex = v;
                lastVertex = v + 1;
            }
        std::vector<ColorVertex> own;
        for (size_t v = firstVertex; v < lastVertex; ++v) {
            const ElementVertex& e = vertices[v];
            own.push_back(ColorVertex{e.x, e.y, e.z, e.r, e.g, e.b, e.a});
        }
        std::vector<uint32_t> ownIndices;
        for (uint32_t i = from; i < to; ++i)
            ownIndices.push_back(static_cast<uint32_t>(
                static_cast<int64_t>(indices[i]) + baseVertex - static_cast<int64_t>(firstVertex)));
        d.vertices.resize(own.size() * sizeof(ColorVertex));
        if (!own.empty()) std::memcpy(d.vertices.data(), own.data(), d.vertices.size());
        d.indices.resize(ownIndices.size() * sizeof(uint32_t));
        if (!ownIndices.empty()) std::memcpy(d.indices.data(), ownIndices.data(), d.indices.size());

        // The element's world matrix and tint travel with its vertices, its view and projection
        // in the camera slot the vertices name.
        DrawList::FrameConstants cameras{};
        if (firstVertex < lastVertex && constants_.size() == sizeof cameras) {
            std::memcpy(&cameras, constants_.data(), sizeof cameras);
            const ElementData& first = vertices[firstVertex].data;
            const auto slot = static_cast<uint32_t>(first.camera);
            Matrix world;
            for (int row = 0; row < 4; ++row)
                world.r[row] = Vector{first.world[row].x, first.world[row].y, first.world[row].z,
                                      first.world[row].w};
            const ObjectConstants constants{
                MatrixTranspose(world), slot < DrawList::MaxCameras ? cameras.view[slot] : Matrix{},
                slot < DrawList::MaxCameras ? cameras.projection[slot] : Matrix{}, first.tint};
            d.constants.resize(sizeof constants);
            std::memcpy(d.constants.data(), &constants, sizeof constants);
        }
        return d;
    }

    std::vector<uint8_t> vertices_, indices_, constants_;
    Topology topology_ = Topology::TriangleList;
    ShaderProgramId program_ = ShaderProgramId::Main;
    bool depthTest_ = true;
};
