// The frame's draw list: merging consecutive elements of one state into one draw while keeping the
// painter's order, text lines in order, a frame that does not fit refused whole, and the shape of
// the whole scripted frame (buffer writes and draws) at several window sizes, with and without
// the frame-time graph.
#include "base/settings.h"
#include "bench/scripted_frame.h"
#include "framelog/frame_time_history.h"
#include "gfx/draw_list.h"
#include "gfx/recording_draw_target.h"
#include "pacing/frame_pacing.h"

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

// The command array decides on its own whether a new run fits: an element refused for another
// reason opens no command, and one refused for want of a command changes nothing.
TEST_F(DrawListTest, ARefusedElementLeavesTheCommandsAsTheyWere)
{
    ASSERT_TRUE(AddTriangle(list));
    static ColorVertex many[DrawList::MaxVertices];
    EXPECT_FALSE(list.AddElement(Topology::LineList, many, DrawList::MaxVertices, LineIndices, 2,
                                 MatrixIdentity(), MatrixIdentity(), MatrixIdentity(), Red));
    EXPECT_EQ(list.CommandCount(), 1u);

    list.Reset();
    // Runs of triangles and lines in turn, a line run last.
    for (uint32_t i = 0; i < DrawList::MaxCommands; ++i) ASSERT_TRUE(i % 2 ? AddLine(list) : AddTriangle(list));
    const uint32_t indices = list.IndexCount();
    EXPECT_TRUE(AddLine(list));  // joins the last run, a line run: no new command needed
    EXPECT_FALSE(AddTriangle(list));
    EXPECT_FALSE(list.AddText(L"x", 10, 0, 0, 0xFFFFFFFF, 0));
    EXPECT_EQ(list.CommandCount(), DrawList::MaxCommands);
    EXPECT_EQ(list.IndexCount(), indices + 2);
    EXPECT_EQ(list.TextCount(), 0u);
    EXPECT_TRUE(list.Overflowed());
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
    EXPECT_LE(list.CommandCount(), DrawList::MaxCommands);
    EXPECT_LE(list.TextCount(), DrawList::MaxTextLines);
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
        // A text line needs a command of its own after shapes, just as a change of state does.
        OverflowCase{"CommandsTakenByText",
                     [](DrawList& l) {
                         for (uint32_t i = 0; i <= DrawList::MaxCommands; ++i) {
                             if (i % 2) AddTriangle(l);
                             else l.AddText(L"x", 10, 0, 0, 0xFFFFFFFF, 0);
                         }
                     }},
        OverflowCase{"TextLines",
                     [](DrawList& l) {
                         for (uint32_t i = 0; i <= DrawList::MaxTextLines; ++i)
                             l.AddText(L"x", 10, 0, 0, 0xFFFFFFFF, 0);
                     }}),
    [](const testing::TestParamInfo<OverflowCase>& info) { return info.param.name; });

// Each of the four buffer writes of a frame fails alone, then all of them: stale or partial
// shapes would show garbage, so a failed vertex, index or constant upload skips every shape draw
// of the frame while the text (its own buffer) still draws; a failed text write costs only the
// text. The result is the first failure's code, and the next frame draws everything again.
struct WriteFailureCase {
    const char* name;
    RecordingDrawTarget::WriteFailures failures;
    int32_t expectedResult;
    bool shapesDrawn;
    bool textDrawn;
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

class DrawListWriteFailure : public DrawListTest, public testing::WithParamInterface<WriteFailureCase> {};

constexpr int32_t VertexFailed = static_cast<int32_t>(0x887A0005u);    // DXGI_ERROR_DEVICE_REMOVED
constexpr int32_t IndexFailed = static_cast<int32_t>(0x80004005u);     // E_FAIL
constexpr int32_t ConstantFailed = static_cast<int32_t>(0x8007000Eu);  // E_OUTOFMEMORY
constexpr int32_t TextFailed = static_cast<int32_t>(0x887A0001u);      // DXGI_ERROR_INVALID_CALL

TEST_P(DrawListWriteFailure, SkipsOnlyTheDrawsThatNeedTheFailedBuffer)
{
    const WriteFailureCase& c = GetParam();
    // Shapes before and after a text line, in two states.
    ASSERT_TRUE(AddTriangle(list));
    ASSERT_TRUE(AddLine(list));
    ASSERT_TRUE(list.AddText(L"FPS", 10, 1, 2, 0xFFFFFFFF, 0));
    ASSERT_TRUE(AddTriangle(list));

    recorder.failWrites = c.failures;
    EXPECT_EQ(SubmitDrawList(list, recorder), c.expectedResult);
    // All three uploads are tried: one failing does not hide another.
    EXPECT_EQ(recorder.uploadCount, 3u);
    EXPECT_EQ(recorder.draws.size(), c.shapesDrawn ? 3u : 0u);
    EXPECT_EQ(recorder.texts.size(), c.textDrawn ? 1u : 0u);

    recorder.Clear();
    recorder.failWrites = {};
    EXPECT_EQ(SubmitDrawList(list, recorder), 0);
    EXPECT_EQ(recorder.draws.size(), 3u);
    EXPECT_EQ(recorder.texts.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EachBuffer, DrawListWriteFailure,
    testing::Values(WriteFailureCase{"Vertex", {VertexFailed, 0, 0, 0}, VertexFailed, false, true},
                    WriteFailureCase{"Index", {0, IndexFailed, 0, 0}, IndexFailed, false, true},
                    WriteFailureCase{"Constant", {0, 0, ConstantFailed, 0}, ConstantFailed, false, true},
                    WriteFailureCase{"Text", {0, 0, 0, TextFailed}, TextFailed, true, false},
                    WriteFailureCase{"AllFour", {VertexFailed, IndexFailed, ConstantFailed, TextFailed}, VertexFailed, false, false}),
    [](const testing::TestParamInfo<WriteFailureCase>& info) { return info.param.name; });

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
// beyond the scale with a GPU time each, the largest graph there is (every slot a frame, every
// frame with a marker and a point on the GPU line).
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
                for (uint32_t k = 0; k < FrameTimeHistoryRecord::Capacity; ++k) {
                    AddFrameTime(FrameTimeHistory, 51.0);
                    SetFrameGpuTime(FrameTimeHistory, FrameTimeHistory.framesEnded - 1, 20.0);
                }
            frame.recorder.Clear();
            frame.Run();
            ASSERT_EQ(frame.lastSubmit, 0) << "frame " << i;
            EXPECT_LE(frame.recorder.BufferWrites(), 4u) << "frame " << i;
            EXPECT_LE(frame.recorder.drawCallCount, 16u) << "frame " << i;
        }
        // The graph's shade, guides, both lines (one element), markers and outline, its text line
        // and its legend.
        EXPECT_EQ(frame.recorder.draws.size(), 247u);
        EXPECT_EQ(frame.recorder.texts.size(), 7u);
        EXPECT_EQ(frame.recorder.textBatchCount, 1u);
        EXPECT_EQ(frame.list.ElementCount(), 247u);
        EXPECT_EQ(frame.list.VertexCount(), 908u + 1224u);
        EXPECT_EQ(frame.list.IndexCount(), 1538u + 1710u);
        EXPECT_EQ(frame.list.CameraCount(), 2u);
        EXPECT_EQ(frame.list.CommandCount(), 9u);
    }
    Settings = SettingsRecord{};
}

// With both pacing keys on, the overlay's two markers join its text lines: two more texts, the same
// budget.
TEST(FrameShape, WithBothPacingKeysOnStillAFewBufferWritesAndDraws)
{
    scripted_frame::ScriptedFrame frame;
    ConfigureFramePacing(FramePacing, scripted_frame::FakeCounterTicksPerSecond, 144, true, FrameGate::FrameLatencyWaitable);
    frame.recorder.keepSnapshots = true;
    for (int i = 0; i < 20; ++i) {
        frame.recorder.Clear();
        frame.Run();
        ASSERT_EQ(frame.lastSubmit, 0) << "frame " << i;
        EXPECT_LE(frame.recorder.BufferWrites(), 4u) << "frame " << i;
        EXPECT_LE(frame.recorder.drawCallCount, 16u) << "frame " << i;
    }
    FramePacing = FramePacingRecord{};
    EXPECT_EQ(frame.recorder.draws.size(), 239u);
    ASSERT_EQ(frame.recorder.texts.size(), 7u);
    EXPECT_EQ(frame.recorder.textBatchCount, 1u);
    EXPECT_EQ(frame.recorder.texts[5].text, L"frame-latency waitable");
    EXPECT_EQ(frame.recorder.texts[6].text, L"Cap: 144 FPS");
}

}  // namespace
