// The whole scripted frame (bench/scripted_frame.h: fixed frame times, fake CPU, memory and
// controller sources) drawn through the real Direct3D 11 path, the program's start-up stages for
// shaders, fonts and buffers, its real shaders and text library, into an off-screen target of the
// window's size, and compared with the pictures kept in tests/windows/gfx/fixtures/.
//
// The pictures belong to one stack: the adapter that drew them (its description and the OpenGL
// renderer behind it) and the face the overlay's text was drawn with, written beside them in
// scripted_frame_stack.txt. On that stack the pixels must equal them byte for byte: any change to
// how the frame reaches the GPU must leave them alone. Another adapter rounds and rasterises
// edges its own way, so there the picture must agree within the tolerance below. Another face
// draws other glyphs in other places, which no pixel tolerance can tell from a fault, so on
// another adapter with another face the test skips and says so; on the pictures' own adapter
// another face is a machine without the fonts the pictures were drawn with, and the test fails.
// Every case takes that decision first, from one look at the stack, so the cases skip together
// or not at all: CTest runs them as an entry of their own and reports a skip as such
// (tests/CMakeLists.txt), which must never hide a failure beside it.
//
// The test command runs this test a second time on DXVK (VANTOREL_D3D=dxvk: DXVK's d3d11.dll
// beside a copy of the test program, Wine told to take it native), whose adapter is not the kept
// one, so there the tolerance applies. That run first checks that it draws with DXVK: with
// Wine's own Direct3D it would compare byte for byte and pass on the wrong implementation.
//
// The frames are drawn as the program draws them: into the back buffer of the device stage's own
// swap chain (InitializeD3D11, the default LowLatency=1 flip-model chain) for a window of the
// picture's size, each presented before the next, and always through the Windows rules layer
// (gfx/windows_rules_win32.h), which does what Windows does and Wine's and DXVK's Direct3D do not:
// among others, a successful flip-model Present unbinds the back buffer from the pipeline. A frame
// that does not bind its own target draws nothing from the second frame on, and fails here as it
// would show only the clear colour on Windows. The picture is read from the back buffer before its
// frame's Present.
//
// VANTOREL_WRITE_FIXTURES=1 writes the pictures (PNG, through the Windows Imaging Component) and
// the stack instead of comparing: a deliberate change of the picture; look at the files before
// committing them.
#include "base/main_window_handle_win32.h"
#include "base/settings.h"
#include "bench/scripted_frame.h"
#include "gfx/begin_frame_win32.h"
#include "gfx/fonts_win32.h"
#include "gfx/graphics_shutdown_win32.h"
#include "gfx/swap_chain_win32.h"
#include "gfx/windows_rules_win32.h"
#include "gfx_test_support.h"

#include <GL/gl.h>
#include <dxgi.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A little more than one second of fake time: the frame-rate line shows a value, the CPU graph
// holds a few measurements, and the scripted keys and buttons are in all their states.
constexpr int FramesBeforePicture = 64;
// Where the picture's frame looks from and at (scene units).
constexpr Float3 PictureEye{2.2f, 2.4f, -4.6f};
constexpr Float3 PictureFocus{0.0f, 0.4f, -1.0f};

// On another renderer (with the same face) the picture is compared block by block: each
// ToleranceBlock x ToleranceBlock block's mean of every channel must lie within the change the
// kept picture's own edges allow, that is the mean step between neighbouring pixels of the block
// across and down (what any edge in it lying one pixel off would change), plus RoundingLevels.
// A conformant GPU places triangle edges by the same rules but may round a vertex, a line's end,
// a blend or a filtered texel differently; a wrong draw moves or recolours far more than that.
// Measured here: llvmpipe at 128 bits, with its other sampling paths (GALLIVM_PERF), and zink
// over lavapipe each drew both pictures without a single differing byte; Wine 8's Vulkan
// renderer over lavapipe draws the frame wrongly (geometry smeared over a third of the pixels)
// and fails the comparison in 4317 of the 7500 blocks at 800 x 600. No second conformant
// rasteriser was at hand to measure a GPU's own rounding against, hence a rule from the
// picture's edges rather than a fixed number of levels.
constexpr UINT ToleranceBlock = 8;
constexpr double RoundingLevels = 2.0;

struct PictureSize {
    UINT width, height;
};

// What a picture depends on besides the program: who rasterises, and which face the text has.
// Under Wine the adapter's description is one Wine makes up for a renderer it does not know
// (llvmpipe shows as a GeForce), so the OpenGL renderer, which Wine's Direct3D draws through, is
// kept beside it.
struct Stack {
    std::string adapter;
    std::string renderer;
    std::string overlayFace;
    bool dxvk = false;  // the device is DXVK's (noted, not kept beside the pictures)

    bool DrawsLike(const Stack& other) const
    {
        return adapter == other.adapter && renderer == other.renderer;
    }
};

std::wstring FixturePath(const std::wstring& name)
{
    // The working directory is tests/windows; the path is made absolute before the shader
    // folder becomes the working directory.
    const std::wstring relative = L"gfx\\fixtures\\" + name;
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(relative.c_str(), MAX_PATH, full, nullptr);
    return full;
}

std::wstring PicturePath(const PictureSize& size)
{
    return FixturePath(L"scripted_frame_" + std::to_wstring(size.width) + L"x" +
                       std::to_wstring(size.height) + L".png");
}

std::wstring StackPath() { return FixturePath(L"scripted_frame_stack.txt"); }

std::string Utf8(const wchar_t* text)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string result(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), bytes, nullptr, nullptr);
    result.resize(static_cast<size_t>(bytes) - 1);
    return result;
}

constexpr const char* AdapterKey = "adapter=";
constexpr const char* RendererKey = "OpenGL renderer=";
constexpr const char* OverlayFaceKey = "overlay font face=";

bool WriteStack(const std::wstring& path, const Stack& stack)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    const std::string text =
        "# The stack the scripted-frame pictures were drawn on; the picture test compares them\n"
        "# byte for byte only there.\n" +
        std::string(AdapterKey) + stack.adapter + "\n" + RendererKey + stack.renderer + "\n" +
        OverlayFaceKey + stack.overlayFace + "\n";
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

bool ReadStack(const std::wstring& path, Stack& stack)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    if (!file) return false;
    std::string line;
    int found = 0;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (auto [key, value] : {std::pair{AdapterKey, &stack.adapter},
                                  std::pair{RendererKey, &stack.renderer},
                                  std::pair{OverlayFaceKey, &stack.overlayFace}}) {
            if (line.rfind(key, 0) == 0) {
                *value = line.substr(std::strlen(key));
                ++found;
            }
        }
    }
    return found == 3;
}

// The Windows Imaging Component keeps the pictures as PNG: lossless, a fiftieth of the bytes of
// a bitmap, and readable by Windows and by Wine (windowscodecs) alike.
class ImagingFactory {
public:
    ImagingFactory()
    {
        apartment_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        result_ = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&factory_));
    }
    ~ImagingFactory()
    {
        factory_.Reset();
        if (SUCCEEDED(apartment_)) CoUninitialize();
    }
    ImagingFactory(const ImagingFactory&) = delete;
    ImagingFactory& operator=(const ImagingFactory&) = delete;

    HRESULT WritePng(const std::wstring& path, UINT width, UINT height,
                     const std::vector<Rgba>& pixels)
    {
        if (FAILED(result_)) return result_;
        std::vector<uint8_t> bgra(pixels.size() * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            bgra[i * 4 + 0] = pixels[i].b;
            bgra[i * 4 + 1] = pixels[i].g;
            bgra[i * 4 + 2] = pixels[i].r;
            bgra[i * 4 + 3] = pixels[i].a;
        }
        ComPtr<IWICStream> stream;
        ComPtr<IWICBitmapEncoder> encoder;
        ComPtr<IWICBitmapFrameEncode> frame;
        ComPtr<IPropertyBag2> options;
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
        HRESULT hr = factory_->CreateStream(&stream);
        if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
        if (SUCCEEDED(hr)) hr = factory_->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
        if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
        if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, &options);
        if (SUCCEEDED(hr)) hr = frame->Initialize(options.Get());
        if (SUCCEEDED(hr)) hr = frame->SetSize(width, height);
        if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
        // The encoder may offer another format than the one asked for; only this one is lossless
        // for our pixels, alpha included.
        if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) hr = E_NOTIMPL;
        if (SUCCEEDED(hr))
            hr = frame->WritePixels(height, width * 4, static_cast<UINT>(bgra.size()), bgra.data());
        if (SUCCEEDED(hr)) hr = frame->Commit();
        if (SUCCEEDED(hr)) hr = encoder->Commit();
        return hr;
    }

    HRESULT ReadPng(const std::wstring& path, UINT width, UINT height, std::vector<Rgba>& pixels)
    {
        if (FAILED(result_)) return result_;
        ComPtr<IWICBitmapDecoder> decoder;
        ComPtr<IWICBitmapFrameDecode> frame;
        ComPtr<IWICBitmapSource> converted;
        UINT fileWidth = 0, fileHeight = 0;
        HRESULT hr = factory_->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                         WICDecodeMetadataCacheOnDemand, &decoder);
        if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
        if (SUCCEEDED(hr)) hr = frame->GetSize(&fileWidth, &fileHeight);
        if (SUCCEEDED(hr) && (fileWidth != width || fileHeight != height)) hr = E_INVALIDARG;
        if (SUCCEEDED(hr))
            hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), &converted);
        std::vector<uint8_t> bgra(size_t(width) * height * 4);
        if (SUCCEEDED(hr))
            hr = converted->CopyPixels(nullptr, width * 4, static_cast<UINT>(bgra.size()),
                                       bgra.data());
        if (FAILED(hr)) return hr;
        pixels.resize(size_t(width) * height);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = Rgba{bgra[i * 4 + 2], bgra[i * 4 + 1], bgra[i * 4 + 0], bgra[i * 4 + 3]};
        return S_OK;
    }

private:
    HRESULT apartment_ = E_FAIL;
    HRESULT result_ = E_FAIL;
    ComPtr<IWICImagingFactory> factory_;
};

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

// The adapter's own description, as the program's hardware stage reads it.
std::string AdapterDescription(ID3D11Device* device)
{
    ComPtr<IDXGIDevice> dxgiDevice;
    ComPtr<IDXGIAdapter> adapter;
    DXGI_ADAPTER_DESC description{};
    if (FAILED(device->QueryInterface(IID_PPV_ARGS(&dxgiDevice))) ||
        FAILED(dxgiDevice->GetAdapter(&adapter)) || FAILED(adapter->GetDesc(&description)))
        return {};
    wchar_t name[std::size(description.Description) + 1] = {};
    std::copy(std::begin(description.Description), std::end(description.Description), name);
    return Utf8(name);
}

// The OpenGL renderer a window of this process gets; "none" without one.
std::string OpenGlRenderer()
{
    std::string renderer = "none";
    HWND window = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                nullptr);
    if (!window) return renderer;
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    const int chosen = ChoosePixelFormat(dc, &format);
    if (chosen && SetPixelFormat(dc, chosen, &format)) {
        if (HGLRC context = wglCreateContext(dc)) {
            if (wglMakeCurrent(dc, context)) {
                if (const GLubyte* name = glGetString(GL_RENDERER))
                    renderer = reinterpret_cast<const char*>(name);
                wglMakeCurrent(nullptr, nullptr);
            }
            wglDeleteContext(context);
        }
    }
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return renderer;
}

// The stack of this machine, looked at once: a small off-screen device and the program's fonts on
// it. Empty when the device or the fonts could not be made (the cases then fail on their own).
const Stack& StackHere()
{
    static const Stack here = [] {
        Stack stack;
        ComPtr<ID3D11Texture2D> colorTexture;
        if (SUCCEEDED(CreateOffscreenDevice(64, 64, colorTexture))) {
            stack.adapter = AdapterDescription(GraphicsDevice.device.Get());
            stack.renderer = OpenGlRenderer();
            stack.dxvk = IsDxvkDevice(GraphicsDevice.device.Get());
            if (LoadFonts() >= 0 && FontObjects.courier) stack.overlayFace = Utf8(FontObjects.courier->FaceName());
        }
        CleanD3D11();
        GraphicsDevice = GraphicsDeviceRecord{};
        return stack;
    }();
    return here;
}

// A borderless window of the picture's size at the screen's corner, for the device stage's swap
// chain; destroyed with the object, after the chain.
class PictureWindow {
public:
    explicit PictureWindow(const PictureSize& size)
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VantorelPictureTest";
        RegisterClassW(&windowClass);
        MainWindow = CreateWindowExW(0, windowClass.lpszClassName, L"picture test", WS_POPUP | WS_VISIBLE, 0, 0,
                                     static_cast<int>(size.width), static_cast<int>(size.height), nullptr, nullptr,
                                     windowClass.hInstance, nullptr);
    }
    ~PictureWindow()
    {
        if (MainWindow != nullptr) DestroyWindow(MainWindow);
        MainWindow = nullptr;
    }
    PictureWindow(const PictureWindow&) = delete;
    PictureWindow& operator=(const PictureWindow&) = delete;
};

// The rules layer asked for while the object lives, as a developer asks for it.
class RulesLayerAsked {
public:
    RulesLayerAsked() { SetEnvironmentVariableW(WindowsRulesVariable, L"1"); }
    ~RulesLayerAsked() { SetEnvironmentVariableW(WindowsRulesVariable, nullptr); }
    RulesLayerAsked(const RulesLayerAsked&) = delete;
    RulesLayerAsked& operator=(const RulesLayerAsked&) = delete;
};

// Everything the stages made, the device's own objects last and in the reverse of their creation
// (ReleaseGraphicsDevice: DXVK's heap breaks when a swap chain and its device go before their
// views), then what is left through the program's own shutdown.
void ReleaseAfterPicture()
{
    ReleaseProgramDrawTarget();
    SceneBuffers.vertexBuffer.Reset();
    SceneBuffers.constantBuffer.Reset();
    SceneBuffers.indexBuffer.Reset();
    ReleaseFonts();
    ClearProgram(MainProgram);
    ClearProgram(TestProgram);
    ClearProgram(PlainProgram);
    if (GraphicsDevice.frameLatencyWaitable != nullptr) CloseHandle(GraphicsDevice.frameLatencyWaitable);
    GraphicsDevice.frameLatencyWaitable = nullptr;
    GraphicsDevice.infoQueue.Reset();
    ReleaseGraphicsDevice();
    CleanD3D11();
    GraphicsDevice = GraphicsDeviceRecord{};
}

// Renders the scripted frame's first frames at the given size, returns the last one's pixels and
// notes the stack that drew them.
std::vector<Rgba> RenderScriptedFrame(const PictureSize& size, Stack& stack)
{
    std::vector<Rgba> pixels;
    scripted_frame::ScriptedFrame frame;
    const SettingsRecord saved = Settings;
    Settings.WindowWidth = static_cast<int32_t>(size.width);
    Settings.WindowHeight = static_cast<int32_t>(size.height);
    // The chain as shipped: the flip model, VSync off, windowed.
    Settings.LowLatency = true;
    Settings.VSync = false;
    Settings.Fullscreen = false;
    Settings.TripleBuffering = false;
    Settings.Debug = false;
    DeriveWindowValues(Settings);
    PictureWindow window(size);
    if (MainWindow == nullptr) {
        ADD_FAILURE() << "no window for the swap chain";
        Settings = saved;
        return pixels;
    }
    {
        const RulesLayerAsked rules;
        if (InitializeD3D11() < 0) {
            ADD_FAILURE() << "the device stage failed";
            ReleaseAfterPicture();
            Settings = saved;
            return pixels;
        }
    }
    EXPECT_TRUE(InWindowsRules(GraphicsDevice.swapChain.Get())) << "the swap chain is not the rules layer's";
    EXPECT_EQ(GraphicsDevice.swapChainModel, SwapChainModel::Flip);
    stack.adapter = AdapterDescription(GraphicsDevice.device.Get());
    stack.renderer = OpenGlRenderer();
    {
        ShaderFolder folder({L"main", L"test", L"plain"});
        if (LoadShaders() < 0 || LoadFonts() < 0 || LoadStartingGraphics() < 0) {
            ADD_FAILURE() << "a start-up stage failed";
            ReleaseAfterPicture();
            Settings = saved;
            return pixels;
        }
    }
    // The overlay's text is the only text in the frame.
    stack.overlayFace = Utf8(FontObjects.courier->FaceName());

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
    for (int i = 0; i < FramesBeforePicture; ++i) {
        runFrame(i, false);
        const PresentResult presented = PresentFrame(Settings.VSync);
        EXPECT_EQ(presented.outcome, PresentOutcome::Shown)
            << "frame " << i << ": Present said 0x" << std::hex << static_cast<unsigned long>(presented.result);
    }
    runFrame(FramesBeforePicture, true);
    {
        ComPtr<ID3D11Texture2D> backBuffer;
        EXPECT_EQ(GraphicsDevice.swapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer)), S_OK);
        if (backBuffer)
            pixels = ReadPixels(GraphicsDevice.device.Get(), GraphicsDevice.context.Get(), backBuffer.Get());
    }
    ReleaseAfterPicture();
    Settings = saved;
    return pixels;
}

// How far a picture lies from the kept one: pixels with any channel different, alpha included,
// the largest step of a channel, and the first differing pixel.
struct Difference {
    size_t differing = 0;
    int largestStep = 0;
    size_t first = 0;
};

Difference Compare(const std::vector<Rgba>& actual, const std::vector<Rgba>& expected)
{
    Difference d;
    for (size_t i = 0; i < actual.size(); ++i) {
        const Rgba a = actual[i], b = expected[i];
        const int step = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b),
                                   std::abs(a.a - b.a)});
        if (step == 0) continue;
        if (d.differing++ == 0) d.first = i;
        d.largestStep = std::max(d.largestStep, step);
    }
    return d;
}

// The blocks whose mean colour lies further from the kept picture's than its edges allow (see
// ToleranceBlock), and the block that exceeds its allowance most.
struct BlockDifference {
    size_t blocks = 0;
    size_t outside = 0;
    UINT worstX = 0, worstY = 0;
    double worstExcess = 0;  // levels beyond the allowance
};

BlockDifference CompareBlocks(const std::vector<Rgba>& actual, const std::vector<Rgba>& kept,
                              const PictureSize& size)
{
    auto channel = [](const Rgba& p, int c) {
        return c == 0 ? p.r : c == 1 ? p.g
                          : c == 2   ? p.b
                                     : p.a;
    };
    BlockDifference result;
    for (UINT top = 0; top < size.height; top += ToleranceBlock) {
        for (UINT left = 0; left < size.width; left += ToleranceBlock) {
            const UINT right = std::min(left + ToleranceBlock, size.width);
            const UINT bottom = std::min(top + ToleranceBlock, size.height);
            const double count = double(right - left) * double(bottom - top);
            double excess = 0;
            for (int c = 0; c < 4; ++c) {
                double actualSum = 0, keptSum = 0, edgeSum = 0;
                for (UINT y = top; y < bottom; ++y) {
                    for (UINT x = left; x < right; ++x) {
                        const size_t i = size_t(y) * size.width + x;
                        actualSum += channel(actual[i], c);
                        keptSum += channel(kept[i], c);
                    }
                }
                // The steps between neighbours reach one pixel past the block on every side: an
                // edge just outside it may move in.
                const UINT edgeTop = top ? top - 1 : 0, edgeLeft = left ? left - 1 : 0;
                for (UINT y = edgeTop; y <= bottom && y < size.height; ++y) {
                    for (UINT x = edgeLeft; x <= right && x < size.width; ++x) {
                        const size_t i = size_t(y) * size.width + x;
                        const int here = channel(kept[i], c);
                        if (x + 1 < size.width && x < right)
                            edgeSum += std::abs(here - channel(kept[i + 1], c));
                        if (y + 1 < size.height && y < bottom)
                            edgeSum += std::abs(here - channel(kept[i + size.width], c));
                    }
                }
                const double allowed = edgeSum / count + RoundingLevels;
                excess = std::max(excess, std::abs(actualSum - keptSum) / count - allowed);
            }
            ++result.blocks;
            if (excess > 0) {
                ++result.outside;
                if (excess > result.worstExcess) {
                    result.worstExcess = excess;
                    result.worstX = left;
                    result.worstY = top;
                }
            }
        }
    }
    return result;
}

std::string Describe(const Difference& d, const PictureSize& size,
                     const std::vector<Rgba>& actual, const std::vector<Rgba>& expected)
{
    std::ostringstream text;
    text << d.differing << " of " << actual.size() << " pixels differ, by up to " << d.largestStep;
    if (d.differing)
        text << "; the first at x " << d.first % size.width << ", y " << d.first / size.width
             << ": " << Describe(actual[d.first]) << " where the picture has "
             << Describe(expected[d.first]);
    return text.str();
}

std::string Describe(const BlockDifference& d)
{
    std::ostringstream text;
    text << d.outside << " of " << d.blocks << " blocks of " << ToleranceBlock << " x "
         << ToleranceBlock << " lie outside the tolerance";
    if (d.outside)
        text << ", the furthest at x " << d.worstX << ", y " << d.worstY << " by " << d.worstExcess
             << " levels beyond it";
    return text.str();
}

class ScriptedFramePictureTest : public ::testing::TestWithParam<PictureSize> {};

TEST_P(ScriptedFramePictureTest, MatchesTheKeptPictureOnItsStack)
{
    const PictureSize size = GetParam();
    const char* d3d = std::getenv("VANTOREL_D3D");
    if (d3d && std::string(d3d) == "dxvk") {
        ASSERT_TRUE(StackHere().dxvk) << "meant for DXVK, but the device is not DXVK's: Wine took its own d3d11.dll";
    }
    const char* write = std::getenv("VANTOREL_WRITE_FIXTURES");
    const bool writing = write && std::string(write) == "1";

    Stack kept;
    if (!writing) {
        // Before anything else, and the same in every case: skip on another adapter with another
        // face, fail on the pictures' own adapter with another face.
        ASSERT_TRUE(ReadStack(StackPath(), kept))
            << "no readable stack beside the pictures (VANTOREL_WRITE_FIXTURES=1 writes it)";
        const Stack& here = StackHere();
        ASSERT_FALSE(here.overlayFace.empty()) << "no device or no fonts to look at the stack with";
        if (here.overlayFace != kept.overlayFace) {
            if (here.DrawsLike(kept))
                FAIL() << "the overlay's text is drawn with " << here.overlayFace << " here, on the adapter the "
                       << "pictures were drawn on (" << kept.adapter << ", " << kept.renderer << "), but they were "
                       << "drawn with " << kept.overlayFace << ": this machine lacks the fonts the pictures "
                       << "were drawn with";
            GTEST_SKIP() << "the overlay's text is drawn with " << here.overlayFace << " on " << here.adapter
                         << " (" << here.renderer << ") here, the kept pictures with " << kept.overlayFace
                         << " on " << kept.adapter << " (" << kept.renderer << "): another face puts other "
                         << "glyphs in other places, which no pixel tolerance tells from a fault";
        }
    }

    Stack stack;
    const std::vector<Rgba> pixels = RenderScriptedFrame(size, stack);
    ASSERT_EQ(pixels.size(), size_t(size.width) * size.height);
    ImagingFactory imaging;

    if (writing) {
        ASSERT_EQ(imaging.WritePng(PicturePath(size), size.width, size.height, pixels), S_OK);
        ASSERT_TRUE(WriteStack(StackPath(), stack));
        // The file must give back every byte it was given.
        std::vector<Rgba> written;
        ASSERT_EQ(imaging.ReadPng(PicturePath(size), size.width, size.height, written), S_OK);
        ASSERT_EQ(Compare(written, pixels).differing, 0u);
        std::printf("picture written for %s (%s) with %s\n", stack.adapter.c_str(), stack.renderer.c_str(),
                    stack.overlayFace.c_str());
        return;
    }
    // The look at the stack and the frame's own drawing agree.
    EXPECT_EQ(stack.overlayFace, StackHere().overlayFace);

    std::vector<Rgba> expected;
    ASSERT_EQ(imaging.ReadPng(PicturePath(size), size.width, size.height, expected), S_OK)
        << "no readable picture at the fixture path (VANTOREL_WRITE_FIXTURES=1 writes it)";

    // The picture is not an empty clear: the scene, the panels and the overlay's text are in it.
    size_t notClear = 0;
    for (const Rgba& p : pixels)
        if (p.r != 0 || p.g != 51 || p.b != 102) ++notClear;
    EXPECT_GT(notClear, size_t(size.width) * size.height / 50);

    const Difference difference = Compare(pixels, expected);
    const std::string detail = Describe(difference, size, pixels, expected);
    if (stack.DrawsLike(kept)) {
        // Byte for byte, alpha included: the frame's arithmetic on the GPU must not change.
        EXPECT_EQ(difference.differing, 0u) << detail;
    } else {
        const BlockDifference blocks = CompareBlocks(pixels, expected, size);
        EXPECT_EQ(blocks.outside, 0u) << "drawn by " << stack.adapter << " (" << stack.renderer
                                      << "), kept from " << kept.adapter << " (" << kept.renderer
                                      << "): " << Describe(blocks) << "; " << detail;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ScriptedFramePictureTest,
                         ::testing::Values(PictureSize{800, 600}, PictureSize{1600, 900}),
                         [](const ::testing::TestParamInfo<PictureSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The tolerance for other renderers can fail: it takes the kept picture with every edge one
// pixel off, and refuses it with a small patch recoloured by a few levels (3 blocks outside, by
// up to 4 levels beyond the allowance) or with half of it three rows lower (232 blocks, by up to
// 62 levels).
TEST(ScriptedFramePictureTolerance, AcceptsEdgesOnePixelOffAndRefusesAWrongDrawing)
{
    const PictureSize size{800, 600};
    ImagingFactory imaging;
    std::vector<Rgba> kept;
    ASSERT_EQ(imaging.ReadPng(PicturePath(size), size.width, size.height, kept), S_OK);
    auto at = [&](std::vector<Rgba>& p, UINT x, UINT y) -> Rgba& {
        return p[size_t(y) * size.width + x];
    };

    for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        std::vector<Rgba> shifted = kept;
        for (UINT y = 0; y < size.height; ++y)
            for (UINT x = 0; x < size.width; ++x)
                at(shifted, x, y) =
                    at(kept, std::min(x + dx, size.width - 1), std::min(y + dy, size.height - 1));
        EXPECT_EQ(CompareBlocks(shifted, kept, size).outside, 0u)
            << "shifted by " << dx << ", " << dy << ": "
            << Describe(CompareBlocks(shifted, kept, size));
    }

    // Every pixel of a 12 x 12 square of the ground's clear area, recoloured by a few levels.
    std::vector<Rgba> tinted = kept;
    for (UINT y = 500; y < 512; ++y)
        for (UINT x = 40; x < 52; ++x)
            at(tinted, x, y).b = static_cast<uint8_t>(at(tinted, x, y).b + 6);
    EXPECT_GT(CompareBlocks(tinted, kept, size).outside, 0u) << "tinted";

    // The picture's upper half moved down by three rows: what a wrong transform does.
    std::vector<Rgba> moved = kept;
    for (UINT y = size.height / 2; y >= 3; --y)
        for (UINT x = 0; x < size.width; ++x) at(moved, x, y) = at(kept, x, y - 3);
    EXPECT_GT(CompareBlocks(moved, kept, size).outside, 0u) << "moved";
}

}  // namespace
