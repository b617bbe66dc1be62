// The draw primitives through the Direct3D draw target and the real plain.hlsl, drawn into an
// off-screen target and read back where their coverage is known.
#include "gfx/d3d11_draw_target_win32.h"
#include "gfx/primitives.h"
#include "gfx/scene_matrices.h"
#include "gfx_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr Color Red{1, 0, 0, 1};
constexpr Color Green{0, 1, 0, 1};
constexpr Color Blue{0, 0, 1, 1};
constexpr Color Yellow{1, 1, 0, 1};
constexpr Color White{1, 1, 1, 1};
constexpr float Black[4] = {0, 0, 0, 1};

class D3D11DrawingTest : public ::testing::Test {
protected:
    // One device, program and set of buffers for the whole suite: making a device under Wine
    // takes seconds. Each test binds the states again and starts from a cleared target.
    static void SetUpTestSuite()
    {
        gpu = new OffscreenDevice();
        buffers = new SceneBuffersRecord();
        ASSERT_EQ(S_OK, gpu->Create());
        // The shader programs are built on the program's device record.
        GraphicsDevice.device = gpu->device;
        GraphicsDevice.context = gpu->context;
        ASSERT_TRUE(LoadShaderProgramFromFile((ShaderSourceFolder + L"plain.hlsl").c_str(),
                                              PlainProgram));
        const D3D11_BUFFER_DESC vertex = DynamicBufferDescription(VertexBufferBytes, D3D11_BIND_VERTEX_BUFFER);
        const D3D11_BUFFER_DESC index = DynamicBufferDescription(IndexBufferBytes, D3D11_BIND_INDEX_BUFFER);
        const D3D11_BUFFER_DESC constant =
            DynamicBufferDescription(ConstantBufferBytes, D3D11_BIND_CONSTANT_BUFFER);
        ASSERT_EQ(S_OK, gpu->device->CreateBuffer(&vertex, nullptr, &buffers->vertexBuffer));
        ASSERT_EQ(S_OK, gpu->device->CreateBuffer(&index, nullptr, &buffers->indexBuffer));
        ASSERT_EQ(S_OK, gpu->device->CreateBuffer(&constant, nullptr, &buffers->constantBuffer));
        ready = true;
    }
    static void TearDownTestSuite()
    {
        ClearProgram(PlainProgram);
        GraphicsDevice = GraphicsDeviceRecord{};
        delete buffers;
        delete gpu;
        buffers = nullptr;
        gpu = nullptr;
        ready = false;
    }

    void SetUp() override
    {
        ASSERT_TRUE(ready) << "the suite's device, program or buffers could not be made";
        GraphicsDevice.device = gpu->device;
        GraphicsDevice.context = gpu->context;
        gpu->BindStates();
        // Nothing is bound here: the draw target binds the buffers itself for every run of draws.

        target = std::make_unique<D3D11DrawTarget>(D3D11DrawTargetParts{
            gpu->context, buffers->vertexBuffer, buffers->indexBuffer, buffers->constantBuffer,
            gpu->depthEnabled, gpu->depthDisabled});
        BuildSceneMatrices(OffscreenDevice::Width, OffscreenDevice::Height, 1.0f);

        gpu->Clear(Black);
        BindShaderProgram(PlainProgram, gpu->context.Get());
        StartList();
    }
    void TearDown() override { target.reset(); }

    // The screen-space layer's state: the "plain" program, no depth test.
    void StartList()
    {
        list.Reset();
        list.SetProgram(ShaderProgramId::Plain);
        list.SetDepthTest(false);
    }

    // Submits what the list holds and reads the picture back; the list starts again.
    std::vector<Rgba> Submit()
    {
        EXPECT_EQ(0, SubmitDrawList(list, *target));
        StartList();
        return gpu->Pixels();
    }

    static inline OffscreenDevice* gpu = nullptr;
    static inline SceneBuffersRecord* buffers = nullptr;
    static inline bool ready = false;
    DrawList list;
    std::unique_ptr<D3D11DrawTarget> target;
};

bool IsColor(Rgba pixel, uint8_t r, uint8_t g, uint8_t b)
{
    return pixel.r == r && pixel.g == g && pixel.b == b;
}

TEST_F(D3D11DrawingTest, FillRectCoversItsAreaAndNothingElse)
{
    FillRect(list, 50, 40, 10, 20, Red, White);  // x 10..60, y 20..60
    const std::vector<Rgba> pixels = Submit();
    ASSERT_FALSE(pixels.empty());

    struct Probe {
        float x, y;
        bool inside;
    };
    const Probe probes[] = {
        {11, 21, true},
        {58, 58, true},
        {35, 40, true},
        {8, 40, false},
        {62, 40, false},
        {35, 18, false},
        {35, 62, false},
        {-35, -40, false},
    };
    for (const Probe& probe : probes) {
        const Rgba pixel = pixels[OffscreenDevice::At(probe.x, probe.y)];
        if (probe.inside)
            EXPECT_TRUE(IsColor(pixel, 255, 0, 0)) << probe.x << "," << probe.y << " " << Describe(pixel);
        else
            EXPECT_TRUE(IsColor(pixel, 0, 0, 0)) << probe.x << "," << probe.y << " " << Describe(pixel);
    }
}

TEST_F(D3D11DrawingTest, WhiteVerticesTakeTheTint)
{
    FillRect(list, 20, 20, -10, -10, White, Green);
    EXPECT_TRUE(IsColor(Submit()[OffscreenDevice::At(0, 0)], 0, 255, 0));
}

TEST_F(D3D11DrawingTest, RectWithOneNegativeSizeIsCulledAndWithBothIsDrawn)
{
    FillRect(list, -50, 40, -10, 20, Red, White);     // would span x -60..-10, y 20..60
    FillRect(list, 50, -40, 10, -20, Red, White);     // would span x 10..60, y -60..-20
    FillRect(list, -50, -40, -10, -20, Blue, White);  // spans x -60..-10, y -60..-20
    const std::vector<Rgba> pixels = Submit();
    EXPECT_TRUE(IsColor(pixels[OffscreenDevice::At(-35, 40)], 0, 0, 0));
    EXPECT_TRUE(IsColor(pixels[OffscreenDevice::At(35, -40)], 0, 0, 0));
    EXPECT_TRUE(IsColor(pixels[OffscreenDevice::At(-35, -40)], 0, 0, 255));
}

TEST_F(D3D11DrawingTest, VerticalThickLineSpansItsWidthAndLength)
{
    DrawThickLine(list, 2, 0, 0, 0, 100, Red, Red, White);  // x -1..1, y 0..100
    const std::vector<Rgba> pixels = Submit();
    EXPECT_TRUE(IsColor(pixels[OffscreenDevice::At(-0.5f, 50.5f)], 255, 0, 0));
    EXPECT_TRUE(IsColor(pixels[OffscreenDevice::At(0.5f, 50.5f)], 255, 0, 0));
    EXPECT_TRUE(IsColor(pixels[OffscreenDevice::At(-1.5f, 50.5f)], 0, 0, 0));
    EXPECT_TRUE(IsColor(pixels[OffscreenDevice::At(1.5f, 50.5f)], 0, 0, 0));
    EXPECT_TRUE(IsColor(pixels[OffscreenDevice::At(0.5f, 99.5f)], 255, 0, 0));
    EXPECT_TRUE(IsColor(pixels[OffscreenDevice::At(0.5f, 101.5f)], 0, 0, 0));
    EXPECT_TRUE(IsColor(pixels[OffscreenDevice::At(0.5f, -1.5f)], 0, 0, 0));
}

TEST_F(D3D11DrawingTest, ThickLineColourRunsFromStartToEnd)
{
    DrawThickLine(list, 20, -100, -50, 100, -50, Red, Blue, White);
    const std::vector<Rgba> pixels = Submit();
    const Rgba start = pixels[OffscreenDevice::At(-99.5f, -50.5f)];
    const Rgba middle = pixels[OffscreenDevice::At(0.5f, -50.5f)];
    const Rgba end = pixels[OffscreenDevice::At(99.5f, -50.5f)];
    EXPECT_GE(start.r, 250) << Describe(start);
    EXPECT_LE(start.b, 5) << Describe(start);
    EXPECT_LE(end.r, 5) << Describe(end);
    EXPECT_GE(end.b, 250) << Describe(end);
    EXPECT_NEAR(middle.r, 127, 3) << Describe(middle);
    EXPECT_NEAR(middle.b, 127, 3) << Describe(middle);
    EXPECT_EQ(0, middle.g);
}

TEST_F(D3D11DrawingTest, OutlineRectDrawsABorderCentredOnTheEdges)
{
    OutlineRect(list, 100, 50, -50, 30, 4, Yellow, White);  // edges x -50 and 50, y 30 and 80
    const std::vector<Rgba> pixels = Submit();
    struct Probe {
        float x, y;
        bool border;
    };
    const Probe probes[] = {
        {0.5f, 30.5f, true},
        {0.5f, 28.5f, true},
        {0.5f, 31.5f, true},
        {0.5f, 79.5f, true},
        {-49.5f, 55.5f, true},
        {-51.5f, 55.5f, true},
        {49.5f, 55.5f, true},
        {-51.5f, 28.5f, true},
        {51.5f, 81.5f, true},
        {0.5f, 55.5f, false},
        {0.5f, 27.5f, false},
        {0.5f, 82.5f, false},
        {-52.5f, 55.5f, false},
        {-47.5f, 55.5f, false},
        {52.5f, 55.5f, false},
    };
    for (const Probe& probe : probes) {
        const Rgba pixel = pixels[OffscreenDevice::At(probe.x, probe.y)];
        if (probe.border)
            EXPECT_TRUE(IsColor(pixel, 255, 255, 0)) << probe.x << "," << probe.y << " " << Describe(pixel);
        else
            EXPECT_TRUE(IsColor(pixel, 0, 0, 0)) << probe.x << "," << probe.y << " " << Describe(pixel);
    }
}

TEST_F(D3D11DrawingTest, TranslucentColourBlendsOverTheFrame)
{
    FillRect(list, 20, 20, -10, -10, Color{1, 1, 1, 0.5f}, White);
    const Rgba pixel = Submit()[OffscreenDevice::At(0, 0)];
    EXPECT_NEAR(pixel.r, 128, 1) << Describe(pixel);
    EXPECT_NEAR(pixel.b, 128, 1) << Describe(pixel);
}

TEST_F(D3D11DrawingTest, DepthTestKeepsTheFirstOfTwoDrawsAtTheSameDepth)
{
    list.SetDepthTest(true);
    FillRect(list, 20, 20, -10, -10, Red, White);
    FillRect(list, 20, 20, -10, -10, Green, White);  // same depth: "less" rejects it
    EXPECT_TRUE(IsColor(Submit()[OffscreenDevice::At(0, 0)], 255, 0, 0));

    list.SetDepthTest(false);
    FillRect(list, 20, 20, -10, -10, Green, White);
    EXPECT_TRUE(IsColor(Submit()[OffscreenDevice::At(0, 0)], 0, 255, 0));
}

TEST_F(D3D11DrawingTest, UploadLargerThanTheBufferIsRefusedAndWritesNothing)
{
    std::vector<uint8_t> bytes(VertexBufferBytes + 1);
    EXPECT_EQ(E_INVALIDARG, target->Upload(SharedBuffer::Vertex, bytes.data(), VertexBufferBytes + 1));
    EXPECT_EQ(E_INVALIDARG, target->Upload(SharedBuffer::Index, bytes.data(), IndexBufferBytes + 1));
    EXPECT_EQ(E_INVALIDARG, target->Upload(SharedBuffer::Constant, bytes.data(), ConstantBufferBytes + 1));
    EXPECT_EQ(S_OK, target->Upload(SharedBuffer::Vertex, bytes.data(), VertexBufferBytes));
}

// What a shared buffer holds, read back through a staging copy.
std::vector<uint8_t> ReadBack(OffscreenDevice& gpu, ID3D11Buffer* buffer)
{
    D3D11_BUFFER_DESC description{};
    buffer->GetDesc(&description);
    D3D11_BUFFER_DESC staging{};
    staging.ByteWidth = description.ByteWidth;
    staging.Usage = D3D11_USAGE_STAGING;
    staging.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ComPtr<ID3D11Buffer> copy;
    EXPECT_EQ(S_OK, gpu.device->CreateBuffer(&staging, nullptr, &copy));
    if (copy == nullptr) return {};
    gpu.context->CopyResource(copy.Get(), buffer);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_EQ(S_OK, gpu.context->Map(copy.Get(), 0, D3D11_MAP_READ, 0, &mapped));
    if (mapped.pData == nullptr) return {};
    const auto* bytes = static_cast<const uint8_t*>(mapped.pData);
    std::vector<uint8_t> out(bytes, bytes + description.ByteWidth);
    gpu.context->Unmap(copy.Get(), 0);
    return out;
}

// Fills a shared buffer with one byte value without the draw target knowing.
void OverwriteBehindTheTarget(OffscreenDevice& gpu, ID3D11Buffer* buffer, uint8_t value)
{
    D3D11_BUFFER_DESC description{};
    buffer->GetDesc(&description);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(S_OK, gpu.context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped));
    std::memset(mapped.pData, value, description.ByteWidth);
    gpu.context->Unmap(buffer, 0);
}

TEST_F(D3D11DrawingTest, IndicesAndConstantsEqualToTheLastOnesWrittenAreNotWrittenAgain)
{
    struct Case {
        SharedBuffer buffer;
        ID3D11Buffer* d3dBuffer;
        UINT capacity;
        bool skipsRepeats;  // the vertices change every frame and are always written
    };
    const Case cases[] = {
        {SharedBuffer::Vertex, buffers->vertexBuffer.Get(), VertexBufferBytes, false},
        {SharedBuffer::Index, buffers->indexBuffer.Get(), IndexBufferBytes, true},
        {SharedBuffer::Constant, buffers->constantBuffer.Get(), ConstantBufferBytes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buffer));
        const std::vector<uint8_t> first(c.capacity, 0x11);
        std::vector<uint8_t> second = first;
        second[c.capacity / 2] = 0x22;

        ASSERT_EQ(S_OK, target->Upload(c.buffer, first.data(), c.capacity));
        EXPECT_EQ(ReadBack(*gpu, c.d3dBuffer), first);

        // The same bytes again: a skipped write leaves what was put there behind the target's back.
        OverwriteBehindTheTarget(*gpu, c.d3dBuffer, 0x33);
        ASSERT_EQ(S_OK, target->Upload(c.buffer, first.data(), c.capacity));
        const std::vector<uint8_t> after = ReadBack(*gpu, c.d3dBuffer);
        ASSERT_EQ(after.size(), c.capacity);
        EXPECT_EQ(after[0], c.skipsRepeats ? 0x33 : 0x11);

        // One byte different, or a different length, is written.
        ASSERT_EQ(S_OK, target->Upload(c.buffer, second.data(), c.capacity));
        EXPECT_EQ(ReadBack(*gpu, c.d3dBuffer), second);
        OverwriteBehindTheTarget(*gpu, c.d3dBuffer, 0x33);
        ASSERT_EQ(S_OK, target->Upload(c.buffer, second.data(), c.capacity - 16));
        EXPECT_EQ(ReadBack(*gpu, c.d3dBuffer)[0], 0x11);

        // A refused upload changes nothing, and the next equal one is still skipped.
        std::vector<uint8_t> tooLong(c.capacity + 1, 0x44);
        OverwriteBehindTheTarget(*gpu, c.d3dBuffer, 0x55);
        EXPECT_EQ(E_INVALIDARG, target->Upload(c.buffer, tooLong.data(), c.capacity + 1));
        ASSERT_EQ(S_OK, target->Upload(c.buffer, second.data(), c.capacity - 16));
        EXPECT_EQ(ReadBack(*gpu, c.d3dBuffer)[0], c.skipsRepeats ? 0x55 : 0x11);
    }
}

// A second target over the same buffers, as the frame-variant build makes one beside the
// program's: what a buffer holds belongs to the buffer, so neither target takes its own last write
// for what the buffer holds after the other one wrote.
TEST_F(D3D11DrawingTest, ASecondTargetOverTheSameBuffersMakesTheFirstWriteAgain)
{
    D3D11DrawTarget second(D3D11DrawTargetParts{gpu->context, buffers->vertexBuffer, buffers->indexBuffer,
                                                buffers->constantBuffer, gpu->depthEnabled, gpu->depthDisabled});
    struct Case {
        SharedBuffer buffer;
        ID3D11Buffer* d3dBuffer;
    };
    const Case cases[] = {
        {SharedBuffer::Index, buffers->indexBuffer.Get()},
        {SharedBuffer::Constant, buffers->constantBuffer.Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buffer));
        const std::vector<uint8_t> mine(256, 0x61);
        const std::vector<uint8_t> theirs(256, 0x62);
        ASSERT_EQ(S_OK, target->Upload(c.buffer, mine.data(), 256));
        ASSERT_EQ(S_OK, second.Upload(c.buffer, theirs.data(), 256));
        EXPECT_EQ(ReadBack(*gpu, c.d3dBuffer)[0], 0x62);
        // The first target's own last write was these bytes, but the buffer holds the second's.
        ASSERT_EQ(S_OK, target->Upload(c.buffer, mine.data(), 256));
        EXPECT_EQ(ReadBack(*gpu, c.d3dBuffer)[0], 0x61);
        // And the second one knows the first wrote: the same bytes again are no write.
        OverwriteBehindTheTarget(*gpu, c.d3dBuffer, 0x63);
        ASSERT_EQ(S_OK, second.Upload(c.buffer, mine.data(), 256));
        EXPECT_EQ(ReadBack(*gpu, c.d3dBuffer)[0], 0x63);
    }
}

// A picture drawn through two targets in turn, each with the frame's same shapes: the second
// target's frame after the first's draws what the first drew, not what the second drew before.
TEST_F(D3D11DrawingTest, TwoTargetsTakingTurnsDrawTheirOwnFrames)
{
    D3D11DrawTarget second(D3D11DrawTargetParts{gpu->context, buffers->vertexBuffer, buffers->indexBuffer,
                                                buffers->constantBuffer, gpu->depthEnabled, gpu->depthDisabled});
    // Frame 1 through this target: a red square on the left.
    FillRect(list, 20, 20, -40, -10, Red, White);
    std::vector<Rgba> pixels = Submit();
    EXPECT_TRUE(IsColor(pixels[OffscreenDevice::At(-30, 0)], 255, 0, 0));
    // Frame 2 through the second target: a thick line, whose indices differ from a rectangle's.
    gpu->Clear(Black);
    DrawThickLine(list, 20, 20, 0, 40, 0, Green, Green, White);
    EXPECT_EQ(0, SubmitDrawList(list, second));
    StartList();
    pixels = gpu->Pixels();
    EXPECT_TRUE(IsColor(pixels[OffscreenDevice::At(30, 0)], 0, 255, 0));
    EXPECT_TRUE(IsColor(pixels[OffscreenDevice::At(-30, 0)], 0, 0, 0));
    // Frame 3 through this target again, the same as its frame 1: its indices must be written.
    // With the line's indices left in the buffer, the square's vertices would make one triangle
    // of its upper-left half and one culled one: its lower-right corner would stay black.
    gpu->Clear(Black);
    FillRect(list, 20, 20, -40, -10, Red, White);
    pixels = Submit();
    for (const auto& [x, y] : {std::pair{-30.0f, 0.0f}, std::pair{-22.0f, -8.0f}}) {
        const Rgba pixel = pixels[OffscreenDevice::At(x, y)];
        EXPECT_TRUE(IsColor(pixel, 255, 0, 0)) << x << "," << y << " " << Describe(pixel);
    }
    EXPECT_TRUE(IsColor(pixels[OffscreenDevice::At(30, 0)], 0, 0, 0));
}

TEST_F(D3D11DrawingTest, BindingAProgramThatIsNotLoadedKeepsTheBoundOne)
{
    ASSERT_FALSE(MainProgram.loaded);
    list.SetProgram(ShaderProgramId::Main);
    FillRect(list, 20, 20, -10, -10, Red, White);
    EXPECT_TRUE(IsColor(Submit()[OffscreenDevice::At(0, 0)], 255, 0, 0));
    ComPtr<ID3D11VertexShader> bound;
    gpu->context->VSGetShader(&bound, nullptr, nullptr);
    EXPECT_EQ(PlainProgram.vertexShader.Get(), bound.Get());
}

}  // namespace
