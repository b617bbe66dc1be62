// Our text library on a real Direct3D 11 device under Wine: strings drawn into an off-screen
// target and read back pixel by pixel, the blend and state rules, and the program's font stage.
#include "app/performance_sources_win32.h"
#include "base/cpu_usage_monitor.h"
#include "gfx/fonts_win32.h"
#include "gfx/graphics_device_win32.h"
#include "hud/performance_overlay.h"
#include "textlib/textlib_win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Microsoft::WRL::ComPtr;
using textlib::GlyphFont;
using textlib::TextFactory;

constexpr UINT TargetWidth = 320;
constexpr UINT TargetHeight = 96;
constexpr uint32_t OpaqueWhite = 0xFFFFFFFF;

struct InkBox {
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // inclusive
    int pixels = 0;
};

// A device with one off-screen colour target and a staging copy for reading it back.
class OffscreenTarget {
public:
    HRESULT Create()
    {
        const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
        HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1,
                                       D3D11_SDK_VERSION, &device, nullptr, &context);
        if (FAILED(hr)) return hr;
        D3D11_TEXTURE2D_DESC desc{};
        desc.Width = TargetWidth;
        desc.Height = TargetHeight;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.BindFlags = D3D11_BIND_RENDER_TARGET;
        if (FAILED(hr = device->CreateTexture2D(&desc, nullptr, &colour))) return hr;
        if (FAILED(hr = device->CreateRenderTargetView(colour.Get(), nullptr, &view))) return hr;
        desc.BindFlags = 0;
        desc.Usage = D3D11_USAGE_STAGING;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        if (FAILED(hr = device->CreateTexture2D(&desc, nullptr, &staging))) return hr;
        context->OMSetRenderTargets(1, view.GetAddressOf(), nullptr);
        const D3D11_VIEWPORT viewport{0, 0, TargetWidth, TargetHeight, 0, 1};
        context->RSSetViewports(1, &viewport);
        return S_OK;
    }

    void Clear(const float (&rgba)[4]) { context->ClearRenderTargetView(view.Get(), rgba); }

    // Pixels as 0xAABBGGRR, row after row.
    std::vector<uint32_t> Read()
    {
        context->CopyResource(staging.Get(), colour.Get());
        std::vector<uint32_t> pixels(TargetWidth * TargetHeight);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (FAILED(context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped))) return {};
        for (UINT y = 0; y < TargetHeight; ++y)
            std::memcpy(&pixels[y * TargetWidth], static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch,
                        TargetWidth * 4);
        context->Unmap(staging.Get(), 0);
        return pixels;
    }

    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    ComPtr<ID3D11Texture2D> colour, staging;
    ComPtr<ID3D11RenderTargetView> view;
};

constexpr float Black[4] = {0, 0, 0, 1};

// The box of every pixel whose colour differs from background.
InkBox FindInk(const std::vector<uint32_t>& pixels, uint32_t background = 0xFF000000)
{
    InkBox box;
    for (int y = 0; y < static_cast<int>(TargetHeight); ++y)
        for (int x = 0; x < static_cast<int>(TargetWidth); ++x)
            if (pixels[y * TargetWidth + x] != background) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                ++box.pixels;
            }
    return box;
}

class TextLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        target = new OffscreenTarget();
        ASSERT_EQ(target->Create(), S_OK);
        ASSERT_EQ(textlib::CreateTextFactory(textlib::TextLibraryVersion, factory), S_OK);
        ASSERT_EQ(factory->CreateGlyphFont(target->device.Get(), L"Courier", courier), S_OK);
        ASSERT_EQ(factory->CreateGlyphFont(target->device.Get(), L"Arial", arial), S_OK);
    }
    static void TearDownTestSuite()
    {
        courier.reset();
        arial.reset();
        factory.reset();
        delete target;
        target = nullptr;
    }
    void SetUp() override
    {
        // A failure, not a skip: the machine has the device and the fonts (the suite's set-up
        // reported which is missing), and a skipped case would pass unseen inside its binary.
        if (!target || !courier || !arial) GTEST_FAIL() << "device or fonts unavailable";
        target->context->OMSetRenderTargets(1, target->view.GetAddressOf(), nullptr);
        const D3D11_VIEWPORT viewport{0, 0, TargetWidth, TargetHeight, 0, 1};
        target->context->RSSetViewports(1, &viewport);
    }

    // Draws text alone on black and returns the pixels.
    static std::vector<uint32_t> DrawAlone(GlyphFont& font, const wchar_t* text, float size,
                                           float x, float y, uint32_t color = OpaqueWhite,
                                           uint32_t flags = 0)
    {
        target->Clear(Black);
        font.QueueString(target->context.Get(), text, size, x, y, color, flags);
        EXPECT_EQ(font.DrawQueued(target->context.Get()), S_OK);
        return target->Read();
    }

    static inline OffscreenTarget* target = nullptr;
    static inline std::unique_ptr<TextFactory> factory;
    static inline std::unique_ptr<GlyphFont> courier, arial;
};

TEST(TextFactoryTest, RefusesAnotherVersion)
{
    std::unique_ptr<TextFactory> factory;
    EXPECT_EQ(textlib::CreateTextFactory(textlib::TextLibraryVersion + 1, factory),
              HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH));
    EXPECT_EQ(factory, nullptr);
}

TEST_F(TextLibraryTest, RefusesUnusableFontArguments)
{
    const std::wstring tooLong(32, L'A');
    struct Case {
        ID3D11Device* device;
        const wchar_t* name;
    };
    for (Case c : {Case{nullptr, L"Courier"}, Case{target->device.Get(), nullptr},
                   Case{target->device.Get(), L""}, Case{target->device.Get(), tooLong.c_str()}}) {
        std::unique_ptr<GlyphFont> font;
        EXPECT_EQ(factory->CreateGlyphFont(c.device, c.name, font), E_INVALIDARG);
        EXPECT_EQ(font, nullptr);
    }
}

TEST_F(TextLibraryTest, NamesTheScalableFaceItDrawsWith)
{
    // Courier is a raster font on Windows and missing under Wine, so a metric-compatible scalable
    // face stands in for it; Arial is drawn as itself where it is installed.
    const std::wstring courierFaces[] = {L"Courier New", L"Liberation Mono", L"Cousine",
                                         L"Nimbus Mono PS"};
    const std::wstring arialFaces[] = {L"Arial", L"Liberation Sans", L"Arimo", L"Nimbus Sans"};
    const std::wstring courierFace = courier->FaceName(), arialFace = arial->FaceName();
    EXPECT_NE(std::find(std::begin(courierFaces), std::end(courierFaces), courierFace),
              std::end(courierFaces))
        << std::string(courierFace.begin(), courierFace.end());
    EXPECT_NE(std::find(std::begin(arialFaces), std::end(arialFaces), arialFace),
              std::end(arialFaces))
        << std::string(arialFace.begin(), arialFace.end());
}

TEST_F(TextLibraryTest, InkLiesWhereTheTextIsAndNowhereElse)
{
    const wchar_t* text = L"FPS: 59.50 (30)";
    float width = 0, height = 0;
    courier->MeasureString(text, 10.0f, width, height);
    ASSERT_GT(width, 50.0f);
    ASSERT_GT(height, 8.0f);
    ASSERT_LT(height, 16.0f);

    const InkBox ink = FindInk(DrawAlone(*courier, text, 10.0f, 40.0f, 30.0f));
    EXPECT_GT(ink.pixels, 60);
    // Inside the string's box (one pixel of antialiasing allowed), and spread across it.
    EXPECT_GE(ink.left, 39);
    EXPECT_GE(ink.top, 29);
    EXPECT_LE(ink.right, 40 + static_cast<int>(width) + 1);
    EXPECT_LE(ink.bottom, 30 + static_cast<int>(height) + 1);
    EXPECT_LE(ink.left, 42);
    EXPECT_GE(ink.right, 40 + static_cast<int>(width) - 4);
}

TEST_F(TextLibraryTest, EveryPrintableAsciiCharacterDrawsItsOwnGlyph)
{
    struct Case {
        GlyphFont* font;
        size_t distinctShapes;
    };
    // Arial's capital I and small l are the same bar at this size; Courier tells them apart.
    for (Case c : {Case{courier.get(), 94}, Case{arial.get(), 93}}) {
        GlyphFont* font = c.font;
        std::set<std::vector<uint32_t>> shapes;
        for (wchar_t c = L' '; c <= L'~'; ++c) {
            SCOPED_TRACE(static_cast<int>(c));
            const wchar_t text[2] = {c, 0};
            const std::vector<uint32_t> pixels = DrawAlone(*font, text, 10.0f, 100.0f, 40.0f);
            const InkBox ink = FindInk(pixels);
            if (c == L' ') {
                EXPECT_EQ(ink.pixels, 0);
                continue;
            }
            EXPECT_GT(ink.pixels, 0);
            EXPECT_GE(ink.left, 97);
            EXPECT_LE(ink.right, 112);
            EXPECT_GE(ink.top, 39);
            EXPECT_LE(ink.bottom, 54);
            shapes.insert(pixels);
        }
        // Legible: no two characters look the same.
        EXPECT_EQ(shapes.size(), c.distinctShapes);
    }
}

TEST_F(TextLibraryTest, CharactersOutsideAsciiDrawAsQuestionMarkAndNewlineStartsALine)
{
    const std::vector<uint32_t> question = DrawAlone(*courier, L"?", 10.0f, 100.0f, 40.0f);
    EXPECT_EQ(DrawAlone(*courier, L"\u00e9", 10.0f, 100.0f, 40.0f), question);
    const InkBox oneLine = FindInk(DrawAlone(*courier, L"AB", 10.0f, 100.0f, 20.0f));
    const InkBox twoLines = FindInk(DrawAlone(*courier, L"A\nB", 10.0f, 100.0f, 20.0f));
    EXPECT_GT(twoLines.bottom, oneLine.bottom + 6);
    EXPECT_LT(twoLines.right, oneLine.right);
}

TEST_F(TextLibraryTest, AlignmentFlagsPlaceTheTextAroundThePoint)
{
    const InkBox right = FindInk(DrawAlone(*courier, L"Max", 10.0f, 300.0f, 80.0f, OpaqueWhite,
                                           textlib::TextRight | textlib::TextBottom));
    EXPECT_LE(right.right, 301);
    EXPECT_GE(right.right, 290);
    EXPECT_LE(right.bottom, 81);
    EXPECT_GE(right.bottom, 72);
    const InkBox centre = FindInk(DrawAlone(*courier, L"MMMM", 10.0f, 160.0f, 48.0f, OpaqueWhite,
                                            textlib::TextCenter | textlib::TextVCenter));
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 160.0, 2.0);
    EXPECT_NEAR((centre.top + centre.bottom) / 2.0, 48.0, 4.0);
}

TEST_F(TextLibraryTest, StringsLongerThanOneBatchDrawToTheEnd)
{
    // 1100 glyphs placed so that the 1024 of the first batch lie left of the target: any ink
    // comes from the second batch.
    const std::wstring text(1100, L'W');
    float advance = 0, height = 0;
    courier->MeasureString(L"W", 10.0f, advance, height);
    ASSERT_GT(advance, 0.0f);
    const InkBox ink = FindInk(DrawAlone(*courier, text.c_str(), 10.0f, 20.0f - 1030 * advance, 10.0f));
    EXPECT_GT(ink.pixels, 0);
    EXPECT_LE(ink.right, 20 + static_cast<int>(70 * advance) + 2);
}

TEST_F(TextLibraryTest, BlendsWithStraightAlpha)
{
    // A large glyph has texels of full coverage: there the colour mixes by its alpha alone.
    const float blue[4] = {0, 0, 1, 1};
    auto brightestRed = [&](uint32_t color) {
        target->Clear(blue);
        courier->QueueString(target->context.Get(), L"M", 48.0f, 100.0f, 10.0f, color, 0);
        courier->DrawQueued(target->context.Get());
        uint32_t best = 0;
        for (uint32_t p : target->Read())
            if ((p & 0xFF) > (best & 0xFF)) best = p;
        return best;
    };
    const uint32_t opaque = brightestRed(0xFF0000FF);
    EXPECT_EQ(opaque & 0xFF, 0xFFu);
    EXPECT_EQ((opaque >> 16) & 0xFF, 0x00u);
    const uint32_t half = brightestRed(0x800000FF);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 128, 2);
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 127, 2);
}

// The frame binds its own state again after the text (every run of shape draws binds all it
// reads): the library leaves its own bound.
TEST_F(TextLibraryTest, LeavesItsStateBound)
{
    D3D11_BLEND_DESC desc{};
    desc.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    ComPtr<ID3D11BlendState> callersBlend;
    ASSERT_EQ(target->device->CreateBlendState(&desc, &callersBlend), S_OK);
    ID3D11DeviceContext* context = target->context.Get();

    auto boundBlend = [&] {
        ComPtr<ID3D11BlendState> state;
        context->OMGetBlendState(&state, nullptr, nullptr);
        return state;
    };
    auto boundResource = [&] {
        ComPtr<ID3D11ShaderResourceView> resource;
        context->PSGetShaderResources(0, 1, &resource);
        return resource;
    };
    context->OMSetBlendState(callersBlend.Get(), nullptr, 0xFFFFFFFF);
    ID3D11ShaderResourceView* none = nullptr;
    context->PSSetShaderResources(0, 1, &none);

    courier->QueueString(context, L"leave", 10.0f, 5.0f, 5.0f, OpaqueWhite, 0);
    EXPECT_EQ(courier->DrawQueued(context), S_OK);
    EXPECT_NE(boundBlend().Get(), callersBlend.Get());
    EXPECT_NE(boundResource().Get(), nullptr);
}

// The library's vertices stream through one dynamic buffer that carries the vertex-buffer flag
// alone, the flag of its use, so that the driver can place it for that use.
TEST_F(TextLibraryTest, ItsVertexBufferCarriesTheVertexFlagAlone)
{
    ID3D11DeviceContext* context = target->context.Get();
    courier->QueueString(context, L"flags", 10.0f, 5.0f, 5.0f, OpaqueWhite, 0);
    ASSERT_EQ(courier->DrawQueued(context), S_OK);
    ComPtr<ID3D11Buffer> vertices;
    UINT stride = 0, offset = 0;
    context->IAGetVertexBuffers(0, 1, &vertices, &stride, &offset);
    ASSERT_NE(vertices.Get(), nullptr);
    D3D11_BUFFER_DESC description{};
    vertices->GetDesc(&description);
    EXPECT_EQ(description.BindFlags, 0x1u);           // D3D11_BIND_VERTEX_BUFFER
    EXPECT_EQ(UINT(description.Usage), 2u);           // D3D11_USAGE_DYNAMIC
    EXPECT_EQ(description.CPUAccessFlags, 0x10000u);  // D3D11_CPU_ACCESS_WRITE
}

TEST_F(TextLibraryTest, UnusableDrawArgumentsDrawNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const wchar_t* text;
        float size, x, y;
    };
    for (Case c : {Case{nullptr, 10, 5, 5}, Case{L"A", 0, 5, 5}, Case{L"A", -3, 5, 5},
                   Case{L"A", nan, 5, 5}, Case{L"A", 10, nan, 5}}) {
        EXPECT_EQ(FindInk(DrawAlone(*courier, c.text, c.size, c.x, c.y)).pixels, 0);
    }
}

// The program's font stage on the test device: LoadFonts, the overlay's text, ReleaseFonts.
TEST_F(TextLibraryTest, ProgramFontsDrawTheOverlayTextUntilReleased)
{
    GraphicsDevice.device = target->device;
    GraphicsDevice.context = target->context;
    ASSERT_EQ(LoadFonts(), 0);
    EXPECT_NE(FontObjects.factory, nullptr);
    EXPECT_NE(FontObjects.arial, nullptr);
    EXPECT_NE(FontObjects.courier, nullptr);

    TextLine line{L"CPU usage: 3%", 10.0f, 20.0f, 20.0f, OpaqueWhite, 0};
    target->Clear(Black);
    EXPECT_EQ(DrawOverlayLines(&line, 1), S_OK);
    EXPECT_GT(FindInk(target->Read()).pixels, 30);

    ReleaseFonts();
    EXPECT_EQ(FontObjects.factory, nullptr);
    EXPECT_EQ(FontObjects.arial, nullptr);
    EXPECT_EQ(FontObjects.courier, nullptr);
    target->Clear(Black);
    EXPECT_EQ(DrawOverlayLines(&line, 1), S_OK);
    EXPECT_EQ(FindInk(target->Read()).pixels, 0);
    GraphicsDevice.device.Reset();
    GraphicsDevice.context.Reset();
}

// Kernel plus user time of a reader, in 100-ns units.
uint64_t ReadTotal(bool (*reader)(uint64_t& kernel, uint64_t& user))
{
    uint64_t kernel = 0, user = 0;
    EXPECT_TRUE(reader(kernel, user));
    return kernel + user;
}

uint64_t JoinTimes(const FILETIME& kernel, const FILETIME& user)
{
    const auto join = [](const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    return join(kernel) + join(user);
}

// The platform readers the font stage connects for the overlay and the CPU monitor. Processor
// time burnt on a thread of its own, while this one waits, must show in the process's times (a
// reader of the calling thread's times would miss it), and can be no more than the whole
// machine's time over the same stretch (readers swapped would give the process the machine's).
TEST(PerformanceSourcesTest, ReadTheProcessAndSystemFigures)
{
    ConnectPerformanceSources();
    ASSERT_NE(CpuTimeSource.readTickCount, nullptr);
    ASSERT_NE(CpuTimeSource.readSystemTimes, nullptr);
    ASSERT_NE(CpuTimeSource.readProcessTimes, nullptr);
    const uint64_t systemBefore = ReadTotal(CpuTimeSource.readSystemTimes);
    const uint64_t processBefore = ReadTotal(CpuTimeSource.readProcessTimes);

    constexpr uint64_t Burn = 1000000;  // 100 ms
    uint64_t burnt = 0;
    std::thread burner([&burnt] {
        // By the thread's own clock, so that a busy machine stretches the wait, not the work; a
        // few seconds at most, should that clock not advance.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        volatile uint64_t sink = 0;
        while (burnt < Burn && std::chrono::steady_clock::now() < deadline) {
            for (uint64_t i = 0; i < 100000; ++i) sink = sink + i;
            FILETIME creation{}, exitTime{}, kernel{}, user{};
            if (GetThreadTimes(GetCurrentThread(), &creation, &exitTime, &kernel, &user))
                burnt = JoinTimes(kernel, user);
        }
    });
    burner.join();

    const uint64_t process = ReadTotal(CpuTimeSource.readProcessTimes) - processBefore;
    const uint64_t system = ReadTotal(CpuTimeSource.readSystemTimes) - systemBefore;
    EXPECT_GE(burnt, Burn);
    // The times advance in steps of the system's clock tick (10 ms under Wine): most of the burn.
    EXPECT_GE(process, Burn * 8 / 10) << "the other thread's time is missing from the process's";
    EXPECT_LE(process, system) << "the process used more than the whole machine";

    uint64_t workingSet = 0;
    ASSERT_TRUE(OverlaySource.readWorkingSetSize(workingSet));
    EXPECT_GT(workingSet, 1000000u);
}

}  // namespace
