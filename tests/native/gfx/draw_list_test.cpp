// The frame's draw list: merging consecutive elements of one state into one draw while keeping the
// painter's order, text lines in order, a frame that does not fit refused whole, and the shape of
// the whole scripted frame (buffer writes and draws) at several window sizes, with and without
// the frame-time graph.
#include "gfx/draw_list.h"

#include "base/frame_time_history.h"
#include "base/settings.h"
#include "bench/scripted_frame.h"
#include "gfx/recording_draw_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr Color Red{1, 0, 0, 1};
constexpr ColorVertex Triangle[3] = {{0, 0, 0, 1, 1, 1, 1}, {0, 1, 0, 1, 1, 1, 1}, {1, 0, 0, 1, 1, 1, 1}};
constexpr uint32_t TriangleIndices[3] = {0, 1, 2};
constexpr uint32_t LineIndices[2] = {0, 1};

bool AddTriangle(DrawList& list, const Matrix& view = MatrixIdentity())
{
    return list.AddElement(Topology::TriangleList, Triangle, 3, TriangleIndices, 3,
                           MatrixIdentity(), view, MatrixIdentity(), Red);
}

bool AddLine(DrawList& list)
{
    return list.AddElement(Topology::LineList, Triangle, 2, LineIndices, 2, MatrixIdentity(),
                           MatrixIdentity(), MatrixIdentity(), Red);
}

class DrawListTest : public testing::Test {
protected:
    void SetUp() override { list.Reset(); }
    DrawList list;
    RecordingDrawTarget recorder;
};

TEST_F(DrawListTest, ConsecutiveElementsOfOneStateShareADrawAndKeepTheirOrder)
{
    list.SetProgram(ShaderProgramId::Test);
    ASSERT_TRUE(AddTriangle(list));
    ASSERT_TRUE(AddTriangle(list));
    ASSERT_TRUE(AddLine(list));
    ASSERT_TRUE(AddTriangle(list));
    list.SetDepthTest(false);
    ASSERT_TRUE(AddTriangle(list));
    list.SetProgram(ShaderProgramId::Plain);
    ASSERT_TRUE(AddTriangle(list));
    ASSERT_TRUE(AddTriangle(list));
    ASSERT_TRUE(list.AddText(L"a", 10, 1, 2, 0xFFFFFFFF, 0));
    ASSERT_TRUE(list.AddText(L"b", 10, 3, 4, 0xFFFFFFFF, 0));
    ASSERT_TRUE(AddTriangle(list));

    ASSERT_EQ(SubmitDrawList(list, recorder), 0);
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{
                  "Upload Vertex " + std::to_string(23 * sizeof(ElementVertex)),
                  "Upload Index " + std::to_string(23 * sizeof(uint32_t)),
                  "Upload Constant " + std::to_string(sizeof(DrawList::FrameConstants)),
                  "BindShapeState Test TriangleList on", "DrawIndexed 6 0 0",
                  "BindShapeState Test LineList on", "DrawIndexed 2 6 0",
                  "BindShapeState Test TriangleList on", "DrawIndexed 3 8 0",
                  "BindShapeState Test TriangleList off", "DrawIndexed 3 11 0",
                  "BindShapeState Plain TriangleList off", "DrawIndexed 6 14 0",
                  "DrawTexts 2",
                  "BindShapeState Plain TriangleList off", "DrawIndexed 3 20 0"}));
    // Every element is read back on its own, in the order it was added.
    ASSERT_EQ(recorder.draws.size(), 8u);
    EXPECT_EQ(recorder.draws[2].topology, Topology::LineList);
    EXPECT_EQ(recorder.draws[2].As<uint32_t>(recorder.draws[2].indices),
              (std::vector<uint32_t>{0, 1}));
    ASSERT_EQ(recorder.texts.size(), 2u);
    EXPECT_EQ(recorder.texts[1].text, L"b");
    EXPECT_EQ(recorder.texts[1].x, 3.0f);
}

TEST_F(DrawListTest, IndicesCountFromTheElementsOwnFirstVertex)
{
    ASSERT_TRUE(AddTriangle(list));
    ASSERT_TRUE(AddTriangle(list));
    ASSERT_EQ(list.IndexCount(), 6u);
    EXPECT_EQ(list.Indices()[3], 3u);
    EXPECT_EQ(list.Indices()[5], 5u);
    EXPECT_EQ(list.Vertices()[4].data.element, 1u);
}

TEST_F(DrawListTest, ElementsShareACameraSlotForTheSameViewAndProjection)
{
    const Matrix moved = MatrixTranslation(1, 2, 3);
    ASSERT_TRUE(AddTriangle(list));
    ASSERT_TRUE(AddTriangle(list, moved));
    ASSERT_TRUE(AddTriangle(list));
    EXPECT_EQ(list.CameraCount(), 2u);
    EXPECT_EQ(list.Vertices()[0].data.camera, 0.0f);
    EXPECT_EQ(list.Vertices()[3].data.camera, 1.0f);
    EXPECT_EQ(list.Vertices()[6].data.camera, 0.0f);
    // Stored transposed, as the shaders read them.
    EXPECT_EQ(list.Constants().view[1].r[0].w, 1.0f);
    EXPECT_EQ(list.Constants().view[1].r[2].w, 3.0f);
}

struct OverflowCase {
    const char* name;
    void (*fill)(DrawList& list);
};

void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.name; }

class DrawListOverflow : public DrawListTest, public testing::WithParamInterface<OverflowCase> {};

// Whatever runs out, the rest of the frame is refused and nothing of it reaches the target: a
// frame with pieces missing would be wrong, and writing past a buffer is not an option.
TEST_P(DrawListOverflow, RefusesTheWholeFrame)
{
    ASSERT_TRUE(AddTriangle(list));
    GetParam().fill(list);
    EXPECT_TRUE(list.Overflowed());
    EXPECT_LE(list.VertexCount(), DrawList::MaxVertices);
    EXPECT_LE(list.IndexCount(), DrawList::MaxIndices);
    EXPECT_EQ(SubmitDrawList(list, recorder), DrawListOverflowResult);
    EXPECT_EQ(recorder.uploadCount, 0u);
    EXPECT_EQ(recorder.drawCallCount, 0u);

    list.Reset();  // the next frame starts afresh
    ASSERT_TRUE(AddTriangle(list));
    EXPECT_EQ(SubmitDrawList(list, recorder), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Capacities, DrawListOverflow,
    testing::Values(
        OverflowCase{"Elements",
                     [](DrawList& l) {
                         for (uint32_t i = 0; i < DrawList::MaxElements; ++i) AddLine(l);
                     }},
        OverflowCase{"Vertices",
                     [](DrawList& l) {
                         static ColorVertex many[DrawList::MaxVertices];
                         l.AddElement(Topology::TriangleList, many, DrawList::MaxVertices,
                                      TriangleIndices, 3, MatrixIdentity(), MatrixIdentity(),
                                      MatrixIdentity(), Red);
                     }},
        OverflowCase{"Indices",
                     [](DrawList& l) {
                         static uint32_t many[DrawList::MaxIndices];
                         l.AddElement(Topology::TriangleList, Triangle, 3, many,
                                      DrawList::MaxIndices, MatrixIdentity(), MatrixIdentity(),
                                      MatrixIdentity(), Red);
                     }},
        OverflowCase{"Cameras",
                     [](DrawList& l) {
                         for (float z = 1; z <= DrawList::MaxCameras; ++z)
                             AddTriangle(l, MatrixTranslation(0, 0, z));
                     }},
        OverflowCase{"Commands",
                     [](DrawList& l) {
                         for (uint32_t i = 0; i <= DrawList::MaxCommands; ++i) {
                             if (i % 2) AddTriangle(l);
                             else AddLine(l);
                         }
                     }},
        OverflowCase{"TextLines",
                     [](DrawList& l) {
                         for (uint32_t i = 0; i <= DrawList::MaxTextLines; ++i)
                             l.AddText(L"x", 10, 0, 0, 0xFFFFFFFF, 0);
                     }}),
    [](const testing::TestParamInfo<OverflowCase>& info) { return info.param.name; });

TEST_F(DrawListTest, LongTextIsCutToTheLineLength)
{
    const std::wstring longText(200, L'x');
    ASSERT_TRUE(list.AddText(longText.c_str(), 10, 0, 0, 0xFFFFFFFF, 0));
    ASSERT_TRUE(list.AddText(nullptr, 10, 0, 0, 0xFFFFFFFF, 0));
    EXPECT_EQ(std::wstring(list.Texts()[0].text), longText.substr(0, TextLineLength - 1));
    EXPECT_EQ(std::wstring(list.Texts()[1].text), L"");
}

// The whole scripted frame, as the program draws it every frame: a handful of buffer writes (the
// three uploads and the text library's one) and draws, whatever the window's size, and well
// inside the list's capacities.
TEST(FrameShape, AFewBufferWritesAndDrawsAtAnyWindowSize)
{
    const int sizes[][2] = {{800, 600}, {1600, 900}, {640, 480}, {1920, 1080}, {320, 200}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        scripted_frame::ScriptedFrame frame;
        Settings.WindowWidth = size[0];
        Settings.WindowHeight = size[1];
        DeriveWindowValues(Settings);
        BuildSceneMatrices(Settings.WindowWidth, Settings.WindowHeight, Settings.AspectRatio);
        frame.recorder.keepSnapshots = true;
        for (int i = 0; i < 20; ++i) {
            frame.recorder.Clear();
            frame.Run();
            ASSERT_EQ(frame.lastSubmit, 0) << "frame " << i;
            EXPECT_LE(frame.recorder.BufferWrites(), 4u) << "frame " << i;
            EXPECT_LE(frame.recorder.drawCallCount, 16u) << "frame " << i;
        }
        // The last frame drew everything: the 239 elements of the scene, the panels and the
        // overlay with its full graph, and the five text lines.
        EXPECT_EQ(frame.recorder.draws.size(), 239u);
        EXPECT_EQ(frame.recorder.texts.size(), 5u);
        EXPECT_EQ(frame.list.ElementCount(), 239u);
        EXPECT_EQ(frame.list.VertexCount(), 908u);
        EXPECT_EQ(frame.list.IndexCount(), 1538u);
        EXPECT_EQ(frame.list.CameraCount(), 2u);
        EXPECT_EQ(frame.list.CommandCount(), 7u);
    }
}

// The same with the frame-time graph on: the graph and its text line join the overlay's runs, so
// the frame stays within the same budget. Before the last frame the ring is filled with frames
// beyond the scale, the largest graph there is (every slot a frame, every frame with a marker).
TEST(FrameShape, WithTheFrameTimeGraphStillAFewBufferWritesAndDraws)
{
    const int sizes[][2] = {{800, 600}, {1600, 900}, {320, 200}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        scripted_frame::ScriptedFrame frame;
        Settings.WindowWidth = size[0];
        Settings.WindowHeight = size[1];
        Settings.FrameTimeGraph = true;
        DeriveWindowValues(Settings);
        BuildSceneMatrices(Settings.WindowWidth, Settings.WindowHeight, Settings.AspectRatio);
        frame.recorder.keepSnapshots = true;
        for (int i = 0; i < 20; ++i) {
            if (i == 19)
                for (uint32_t k = 0; k < FrameTimeHistoryRecord::Capacity; ++k) AddFrameTime(FrameTimeHistory, 51.0);
            frame.recorder.Clear();
            frame.Run();
            ASSERT_EQ(frame.lastSubmit, 0) << "frame " << i;
            EXPECT_LE(frame.recorder.BufferWrites(), 4u) << "frame " << i;
            EXPECT_LE(frame.recorder.drawCallCount, 16u) << "frame " << i;
        }
        // The graph's shade, guides, line, markers and outline, and its text line.
        EXPECT_EQ(frame.recorder.draws.size(), 247u);
        EXPECT_EQ(frame.recorder.texts.size(), 6u);
        EXPECT_EQ(frame.recorder.textBatchCount, 1u);
        EXPECT_EQ(frame.list.ElementCount(), 247u);
        EXPECT_EQ(frame.list.VertexCount(), 908u + 984u);
        EXPECT_EQ(frame.list.IndexCount(), 1538u + 1232u);
        EXPECT_EQ(frame.list.CameraCount(), 2u);
        EXPECT_EQ(frame.list.CommandCount(), 9u);
    }
    Settings = SettingsRecord{};
}

}  // namespace
