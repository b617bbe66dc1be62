// A draw target that records what the frame asks for, for tests and benchmarks. Each draw is kept
// with the contents of the three shared buffers as they stand at that moment, which is what the
// GPU would read: only the latest upload of each buffer is valid. Every call is also logged, in
// order, as a short text ("BindProgram Test", "SetDepthTest off", "Draw 2 0", ...), so tests can
// check the sequence of a frame.
#pragma once

#include "gfx/draw_target.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct RecordedDraw {
    bool indexed = false;
    Topology topology = Topology::TriangleList;
    uint32_t count = 0;      // vertices or indices
    uint32_t start = 0;      // first vertex or first index
    int32_t baseVertex = 0;
    ShaderProgramId program = ShaderProgramId::Main;
    bool depthTest = true;
    std::vector<uint8_t> vertices;   // vertex buffer contents at draw time
    std::vector<uint8_t> indices;    // index buffer contents at draw time
    std::vector<uint8_t> constants;  // constant buffer contents at draw time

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
    std::vector<RecordedDraw> draws;
    std::vector<RecordedText> texts;
    uint32_t uploadCount = 0;
    // When set, every Upload fails with this code (negative) and writes nothing.
    int32_t failUploadsWith = 0;
    // The code a successful Upload returns (0 or a positive success code).
    int32_t uploadSuccessCode = 0;
    // Every call in order, as text (kept only with snapshots).
    std::vector<std::string> calls;
    // When false, recording keeps only counts (no buffer snapshots): for benchmarks.
    bool keepSnapshots = true;

    int32_t Upload(SharedBuffer buffer, const void* data, uint32_t byteCount) override
    {
        ++uploadCount;
        if (keepSnapshots) {
            const char* name = buffer == SharedBuffer::Vertex  ? "Vertex"
                               : buffer == SharedBuffer::Index ? "Index"
                                                               : "Constant";
            Log(std::string("Upload ") + name + " " + std::to_string(byteCount));
        }
        if (failUploadsWith < 0) return failUploadsWith;
        std::vector<uint8_t>& target = buffer == SharedBuffer::Vertex  ? vertices_
                                       : buffer == SharedBuffer::Index ? indices_
                                                                       : constants_;
        if (keepSnapshots) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            target.assign(bytes, bytes + byteCount);
        }
        return uploadSuccessCode;
    }
    void SetTopology(Topology topology) override
    {
        topology_ = topology;
        if (keepSnapshots)
            Log(topology == Topology::LineList ? "SetTopology LineList" : "SetTopology TriangleList");
    }
    void Draw(uint32_t vertexCount, uint32_t startVertex) override
    {
        if (keepSnapshots)
            Log("Draw " + std::to_string(vertexCount) + " " + std::to_string(startVertex));
        Record(false, vertexCount, startVertex, 0);
    }
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override
    {
        if (keepSnapshots)
            Log("DrawIndexed " + std::to_string(indexCount) + " " + std::to_string(startIndex) +
                " " + std::to_string(baseVertex));
        Record(true, indexCount, startIndex, baseVertex);
    }
    void BindProgram(ShaderProgramId program) override
    {
        program_ = program;
        if (keepSnapshots)
            Log(program == ShaderProgramId::Main   ? "BindProgram Main"
                : program == ShaderProgramId::Test ? "BindProgram Test"
                                                   : "BindProgram Plain");
    }
    void SetDepthTest(bool enabled) override
    {
        depthTest_ = enabled;
        if (keepSnapshots) Log(enabled ? "SetDepthTest on" : "SetDepthTest off");
    }
    void DrawString(const wchar_t* text, float size, float x, float y, uint32_t color,
                    uint32_t flags) override
    {
        if (keepSnapshots) {
            Log("DrawString");
            texts.push_back(RecordedText{text ? text : L"", size, x, y, color, flags});
        } else {
            ++textCount;
        }
    }

    // The state the next draw would be recorded with.
    ShaderProgramId BoundProgram() const { return program_; }
    bool DepthTestEnabled() const { return depthTest_; }

    uint32_t textCount = 0;
    uint32_t drawCount = 0;
    void Clear()
    {
        draws.clear();
        texts.clear();
        calls.clear();
        uploadCount = 0;
        drawCount = 0;
        textCount = 0;
    }

private:
    void Log(std::string call) { calls.push_back(std::move(call)); }
    void Record(bool indexed, uint32_t count, uint32_t start, int32_t baseVertex)
    {
        ++drawCount;
        if (!keepSnapshots) return;
        RecordedDraw d;
        d.indexed = indexed;
        d.topology = topology_;
        d.count = count;
        d.start = start;
        d.baseVertex = baseVertex;
        d.program = program_;
        d.depthTest = depthTest_;
        d.vertices = vertices_;
        d.indices = indices_;
        d.constants = constants_;
        draws.push_back(std::move(d));
    }

    std::vector<uint8_t> vertices_, indices_, constants_;
    Topology topology_ = Topology::TriangleList;
    ShaderProgramId program_ = ShaderProgramId::Main;
    bool depthTest_ = true;
};
