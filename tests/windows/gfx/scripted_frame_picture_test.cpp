// The whole scripted frame (bench/scripted_frame.h: fixed frame times, fake CPU, memory and
// controller sources) drawn through the real Direct3D 11 path, the program's start-up stages for
// shaders, fonts and buffers, its real shaders and text library, into an off-screen target of the
// window's size. The pixels read back must equal, byte for byte, the pictures kept in
// tests/windows/gfx/fixtures/. Any change to how the frame reaches the GPU must leave them alone.
//
// VANTOREL_WRITE_FIXTURES=1 writes the pictures instead of comparing (a deliberate change of the
// picture; look at the files before committing them).
#include "gfx_test_support.h"

#include "base/settings.h"
#include "bench/scripted_frame.h"
#include "gfx/begin_frame_win32.h"
#include "gfx/fonts_win32.h"
#include "gfx/graphics_shutdown_win32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A little more than one second of fake time: the frame-rate line shows a value, the CPU graph
// holds a few measurements, and the scripted keys and buttons are in all their states.
constexpr int FramesBeforePicture = 64;
// Where the picture's frame looks from and at (scene units).
constexpr Float3 PictureEye{2.2f, 2.4f, -4.6f};
constexpr Float3 PictureFocus{0.0f, 0.4f, -1.0f};

struct PictureSize {
    UINT width, height;
};

std::wstring FixturePath(const PictureSize& size)
{
    // The working directory is tests/windows; the path is made absolute before the shader
    // folder becomes the working directory.
    const std::wstring relative = L"gfx\\fixtures\\scripted_frame_" + std::to_wstring(size.width) +
                                  L"x" + std::to_wstring(size.height) + L".bmp";
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(relative.c_str(), MAX_PATH, full, nullptr);
    return full;
}

// A 32-bit top-down BMP: viewable with any image tool, and simple enough to read back here.
#pragma pack(push, 1)
struct BmpHeader {
    uint16_t type = 0x4D42;  // "BM"
    uint32_t fileSize = 0;
    uint32_t reserved = 0;
    uint32_t pixelOffset = 54;
    uint32_t infoSize = 40;
    int32_t width = 0;
    int32_t height = 0;  // negative: rows from the top
    uint16_t planes = 1;
    uint16_t bitsPerPixel = 32;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPixelsPerMetre = 2835;
    int32_t yPixelsPerMetre = 2835;
    uint32_t coloursUsed = 0;
    uint32_t coloursImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BmpHeader) == 54);

bool WriteBmp(const std::wstring& path, UINT width, UINT height, const std::vector<Rgba>& pixels)
{
    BmpHeader header;
    header.width = static_cast<int32_t>(width);
    header.height = -static_cast<int32_t>(height);
    header.imageSize = width * height * 4;
    header.fileSize = header.pixelOffset + header.imageSize;
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    bool ok = std::fwrite(&header, sizeof header, 1, file) == 1;
    for (const Rgba& p : pixels) {
        const uint8_t bgra[4] = {p.b, p.g, p.r, p.a};
        ok = ok && std::fwrite(bgra, 4, 1, file) == 1;
    }
    return std::fclose(file) == 0 && ok;
}

bool ReadBmp(const std::wstring& path, UINT width, UINT height, std::vector<Rgba>& pixels)
{
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return false;
    BmpHeader header;
    bool ok = std::fread(&header, sizeof header, 1, file) == 1 && header.type == 0x4D42 &&
              header.width == static_cast<int32_t>(width) &&
              header.height == -static_cast<int32_t>(height) && header.bitsPerPixel == 32 &&
              header.compression == 0 && header.pixelOffset == sizeof header;
    pixels.assign(size_t(width) * height, Rgba{});
    for (size_t i = 0; ok && i < pixels.size(); ++i) {
        uint8_t bgra[4];
        ok = std::fread(bgra, 4, 1, file) == 1;
        pixels[i] = Rgba{bgra[2], bgra[1], bgra[0], bgra[3]};
    }
    std::fclose(file);
    return ok;
}

// The off-screen stand-in for the swap chain's back buffer, with the device stage's own states
// bound as InitializeD3D11 binds them.
HRESULT CreateOffscreenDevice(UINT width, UINT height, ComPtr<ID3D11Texture2D>& colorTexture)
{
    GraphicsDeviceRecord& gd = GraphicsDevice;
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1,
                                   D3D11_SDK_VERSION, &gd.device, nullptr, &gd.context);
    if (FAILED(hr)) return hr;
    D3D11_TEXTURE2D_DESC color = DepthTextureDescription(width, height);
    color.Format = DXGI_FORMAT_R8G8B8A8_UNORM;  // the swap chain's format
    color.BindFlags = D3D11_BIND_RENDER_TARGET;
    if (FAILED(hr = gd.device->CreateTexture2D(&color, nullptr, &colorTexture))) return hr;
    if (FAILED(hr = gd.device->CreateRenderTargetView(colorTexture.Get(), nullptr,
                                                      &gd.renderTargetView)))
        return hr;
    const D3D11_TEXTURE2D_DESC depth = DepthTextureDescription(width, height);
    if (FAILED(hr = gd.device->CreateTexture2D(&depth, nullptr, &gd.depthTexture))) return hr;
    const D3D11_DEPTH_STENCIL_VIEW_DESC depthView = DepthViewDescription(depth.Format);
    if (FAILED(hr = gd.device->CreateDepthStencilView(gd.depthTexture.Get(), &depthView,
                                                      &gd.depthStencilView)))
        return hr;
    const D3D11_DEPTH_STENCIL_DESC on = DepthStateDescription(true);
    const D3D11_DEPTH_STENCIL_DESC off = DepthStateDescription(false);
    if (FAILED(hr = gd.device->CreateDepthStencilState(&on, &gd.DepthEnabledState))) return hr;
    if (FAILED(hr = gd.device->CreateDepthStencilState(&off, &gd.DepthDisabledState))) return hr;
    const D3D11_RASTERIZER_DESC rasterizer = RasterizerDescription();
    if (FAILED(hr = gd.device->CreateRasterizerState(&rasterizer, &gd.rasterizerState))) return hr;
    const D3D11_BLEND_DESC blend = AlphaBlendDescription();
    if (FAILED(hr = gd.device->CreateBlendState(&blend, &gd.blendState))) return hr;

    gd.context->OMSetDepthStencilState(gd.DepthEnabledState.Get(), 1);
    ID3D11RenderTargetView* targets[] = {gd.renderTargetView.Get()};
    gd.context->OMSetRenderTargets(1, targets, gd.depthStencilView.Get());
    const D3D11_VIEWPORT viewport = WindowViewport(width, height);
    gd.context->RSSetViewports(1, &viewport);
    gd.context->OMSetBlendState(gd.blendState.Get(), nullptr, 0xFFFFFFFF);
    return S_OK;
}

// Renders the scripted frame's first frames at the given size and returns the last one's pixels.
std::vector<Rgba> RenderScriptedFrame(const PictureSize& size)
{
    ComPtr<ID3D11Texture2D> colorTexture;
    std::vector<Rgba> pixels;
    scripted_frame::ScriptedFrame frame;
    Settings.WindowWidth = static_cast<int32_t>(size.width);
    Settings.WindowHeight = static_cast<int32_t>(size.height);
    DeriveWindowValues(Settings);

    if (FAILED(CreateOffscreenDevice(size.width, size.height, colorTexture))) {
        ADD_FAILURE() << "creating the off-screen device failed";
        return pixels;
    }
    {
        ShaderFolder folder({L"main", L"test", L"plain"});
        if (LoadShaders() < 0 || LoadFonts() < 0 || LoadStartingGraphics() < 0) {
            ADD_FAILURE() << "a start-up stage failed";
            CleanD3D11();
            return pixels;
        }
    }

    // The program's own frame: clear, gameplay, the scene into the draw list, one submit.
    const auto script = scripted_frame::DefaultInputScript();
    auto runFrame = [&](int number, bool pictureView) {
        scripted_frame::ScriptedFrame::FeedInput(script[static_cast<size_t>(number) % script.size()]);
        BeginFrame();
        scripted_frame::FakePlatform::milliseconds += scripted_frame::FrameMilliseconds;
        TickFrameClockAt(scripted_frame::FakePlatform::milliseconds);
        UpdatePlayerMovement(FrameClock.FrameTime, FollowCamera.heading);
        UpdateFollowCamera(FrameClock.FrameTime);
        // The scripted camera has wandered off the grid by the picture's frame, so that one
        // frame looks at it from a fixed eye, with the turning box, the post and the player box
        // in view as well.
        if (pictureView)
            SceneView = MatrixLookAtLH(VectorSet(PictureEye.x, PictureEye.y, PictureEye.z, 0),
                                       VectorSet(PictureFocus.x, PictureFocus.y, PictureFocus.z, 0),
                                       VectorSet(0, 1, 0, 0));
        frame.list.Reset();
        RenderScene(frame.list, FrameClock.FrameTime);
        EXPECT_EQ(SubmitFrame(frame.list), 0) << "frame " << number;
        frame.EndFrame();
    };
    for (int i = 0; i < FramesBeforePicture; ++i) runFrame(i, false);
    runFrame(FramesBeforePicture, true);
    pixels = ReadPixels(GraphicsDevice.device.Get(), GraphicsDevice.context.Get(),
                        colorTexture.Get());
    CleanD3D11();
    ClearProgram(MainProgram);
    ClearProgram(TestProgram);
    ClearProgram(PlainProgram);
    GraphicsDevice = GraphicsDeviceRecord{};
    return pixels;
}

std::string Describe(Rgba p)
{
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) +
           ", " + std::to_string(p.a) + ")";
}

class ScriptedFramePictureTest : public ::testing::TestWithParam<PictureSize> {};

TEST_P(ScriptedFramePictureTest, MatchesTheKeptPicturePixelForPixel)
{
    const PictureSize size = GetParam();
    const std::wstring fixture = FixturePath(size);
    const std::vector<Rgba> pixels = RenderScriptedFrame(size);
    ASSERT_EQ(pixels.size(), size_t(size.width) * size.height);

    const char* write = std::getenv("VANTOREL_WRITE_FIXTURES");
    if (write && std::string(write) == "1") {
        ASSERT_TRUE(WriteBmp(fixture, size.width, size.height, pixels));
        GTEST_SKIP() << "picture written";
    }

    std::vector<Rgba> expected;
    ASSERT_TRUE(ReadBmp(fixture, size.width, size.height, expected))
        << "no readable picture at the fixture path (VANTOREL_WRITE_FIXTURES=1 writes it)";

    // Pixel for pixel, alpha included: the frame's arithmetic on the GPU must not change.
    size_t differing = 0;
    size_t first = pixels.size();
    for (size_t i = 0; i < pixels.size(); ++i) {
        const Rgba a = pixels[i], b = expected[i];
        if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) {
            if (differing++ == 0) first = i;
        }
    }
    EXPECT_EQ(differing, 0u) << "first difference at x " << first % size.width << ", y "
                             << first / size.width << ": " << Describe(pixels[first])
                             << " where the picture has " << Describe(expected[first]);

    // The picture is not an empty clear: the scene, the panels and the overlay's text are in it.
    size_t notClear = 0;
    for (const Rgba& p : pixels)
        if (p.r != 0 || p.g != 51 || p.b != 102) ++notClear;
    EXPECT_GT(notClear, size_t(size.width) * size.height / 50);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ScriptedFramePictureTest,
                         ::testing::Values(PictureSize{800, 600}, PictureSize{1600, 900}),
                         [](const ::testing::TestParamInfo<PictureSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
