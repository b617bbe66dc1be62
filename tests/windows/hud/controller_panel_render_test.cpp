// The controller diagram drawn by Direct3D 11 into an off-screen 1280 x 720 target with the
// program's own "plain" shader, device states and draw target, controller 0 scripted through the
// replaceable pad reader. The pixels read back show the knobs following the sticks and the
// pressed buttons tinted.
#include "gfx/d3d11_draw_target_win32.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/scene_buffers_win32.h"
#include "gfx/scene_matrices.h"
#include "gfx/shader_program_win32.h"
#include "hud/controller_panel.h"
#include "input/control_states.h"
#include "input/controllers.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// The target measures 1280 x 720 pixels and screen space has its origin in the middle, so x runs
// from -640 to 640 and y from -360 to 360. At and KnobCentre convert between the two.
constexpr UINT Width = 1280;
constexpr UINT Height = 720;
// The program draws the diagram with this origin.
constexpr float OriginX = 0.0f, OriginY = 300.0f;

struct ScreenPointF {
    float x, y;
};

struct Rgb {
    int r, g, b;
};

constexpr Rgb Black{0, 0, 0};
constexpr Rgb White{255, 255, 255};
constexpr Rgb Green{0, 255, 0};
constexpr Rgb Blue{0, 0, 255};
constexpr Rgb Red{255, 0, 0};
constexpr Rgb Grey{102, 102, 102};  // 0.4 in 8-bit unsigned normalised

// Allows one step per channel for rounding when the shader's floating-point colour is stored in 8
// bits.
bool Near(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

// Lets the checks print the colour that was actually found, since Near alone reports only true or
// false.
std::ostream& operator<<(std::ostream& out, Rgb c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

PadState ScriptedPad;
// Installed in ReadPadState by SetUp. Any index but 0 answers "not connected" and leaves the state
// untouched, so no real controller can affect the picture.
uint32_t ReadScriptedPad(uint32_t userIndex, PadState* state)
{
    if (userIndex != 0) return 1167;  // ERROR_DEVICE_NOT_CONNECTED
    *state = ScriptedPad;
    return 0;
}

// Device, shader and buffers are made once for the suite and shared through statics; controller
// state and pixels are fresh for each test. Setup errors are kept in setupFailure, and SetUp turns
// them into a failure of each test.
class ControllerPanelRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
        HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1,
                                       D3D11_SDK_VERSION, &GraphicsDevice.device, nullptr,
                                       &GraphicsDevice.context);
        if (FAILED(hr)) {
            setupFailure = "D3D11CreateDevice failed";
            return;
        }
        ID3D11Device* device = GraphicsDevice.device.Get();
        ID3D11DeviceContext* context = GraphicsDevice.context.Get();

        D3D11_TEXTURE2D_DESC texture{};
        texture.Width = Width;
        texture.Height = Height;
        texture.MipLevels = 1;
        texture.ArraySize = 1;
        texture.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        texture.SampleDesc.Count = 1;
        texture.Usage = D3D11_USAGE_DEFAULT;
        texture.BindFlags = D3D11_BIND_RENDER_TARGET;
        hr = device->CreateTexture2D(&texture, nullptr, &renderTexture);
        // From here each step runs only if the ones before it succeeded. The first error stays in
        // hr and is checked once, after the last buffer.
        if (SUCCEEDED(hr))
            hr = device->CreateRenderTargetView(renderTexture.Get(), nullptr, &renderTarget);
        // The same description is reused for the copy the CPU reads, because CopyResource needs
        // equal size and format. A default-usage texture cannot be mapped for this, and a staging
        // texture may have no bind flags.
        texture.Usage = D3D11_USAGE_STAGING;
        texture.BindFlags = 0;
        texture.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        if (SUCCEEDED(hr)) hr = device->CreateTexture2D(&texture, nullptr, &readback);

        // The program's own fixed states: depth off for the screen-space layer, default culling.
        const D3D11_DEPTH_STENCIL_DESC depthOff = DepthStateDescription(false);
        const D3D11_RASTERIZER_DESC rasterizer = RasterizerDescription();
        if (SUCCEEDED(hr))
            hr = device->CreateDepthStencilState(&depthOff, &GraphicsDevice.DepthDisabledState);
        if (SUCCEEDED(hr))
            hr = device->CreateRasterizerState(&rasterizer, &GraphicsDevice.rasterizerState);

        const D3D11_BUFFER_DESC vertexDesc =
            DynamicBufferDescription(VertexBufferBytes, D3D11_BIND_VERTEX_BUFFER);
        const D3D11_BUFFER_DESC indexDesc =
            DynamicBufferDescription(IndexBufferBytes, D3D11_BIND_INDEX_BUFFER);
        const D3D11_BUFFER_DESC constantDesc =
            DynamicBufferDescription(ConstantBufferBytes, D3D11_BIND_CONSTANT_BUFFER);
        if (SUCCEEDED(hr)) hr = device->CreateBuffer(&vertexDesc, nullptr, &buffers.vertexBuffer);
        if (SUCCEEDED(hr)) hr = device->CreateBuffer(&indexDesc, nullptr, &buffers.indexBuffer);
        if (SUCCEEDED(hr))
            hr = device->CreateBuffer(&constantDesc, nullptr, &buffers.constantBuffer);
        if (FAILED(hr)) {
            setupFailure = "creating the target, states or buffers failed";
            return;
        }

        // A missing file would stop at a modal error box; fail the test instead.
        const wchar_t* shaderPath = L"..\\..\\shaders\\plain.hlsl";
        if (GetFileAttributesW(shaderPath) == INVALID_FILE_ATTRIBUTES) {
            setupFailure = "shaders/plain.hlsl not found from the test's working directory";
            return;
        }
        if (!LoadShaderProgramFromFile(shaderPath, PlainProgram)) {
            setupFailure = "compiling plain.hlsl failed";
            return;
        }

        // Target, rasterizer state and viewport are bound once here. Render does not bind them
        // again, so a test that changes them would change the pictures of those after it.
        context->OMSetRenderTargets(1, renderTarget.GetAddressOf(), nullptr);
        context->RSSetState(GraphicsDevice.rasterizerState.Get());
        const D3D11_VIEWPORT viewport = WindowViewport(Width, Height);
        context->RSSetViewports(1, &viewport);
        // The cast keeps the aspect ratio a real number, about 1.78. Dividing the two integers
        // would give 1.
        BuildSceneMatrices(Width, Height, static_cast<float>(Width) / Height);

        D3D11DrawTargetParts parts;
        parts.context = GraphicsDevice.context;
        parts.vertexBuffer = buffers.vertexBuffer;
        parts.indexBuffer = buffers.indexBuffer;
        parts.constantBuffer = buffers.constantBuffer;
        parts.depthDisabledState = GraphicsDevice.DepthDisabledState;
        // No depth buffer is bound here and Render switches the depth test off, so the depth-off
        // state fills both places.
        parts.depthEnabledState = GraphicsDevice.DepthDisabledState;
        target = std::make_unique<D3D11DrawTarget>(parts);
    }

    static void TearDownTestSuite()
    {
        // The draw target was built from references to the context, buffers and state, so it goes
        // first and the device record last. The globals are put back to empty because they outlive
        // this suite.
        target.reset();
        buffers = SceneBuffersRecord{};
        renderTarget.Reset();
        renderTexture.Reset();
        readback.Reset();
        PlainProgram.pixelShader.Reset();
        PlainProgram.vertexShader.Reset();
        PlainProgram.inputLayout.Reset();
        PlainProgram.loaded = false;
        GraphicsDevice = GraphicsDeviceRecord{};
    }

    void SetUp() override
    {
        // A null setupFailure means setup succeeded. Otherwise the message is printed and the test
        // body does not run, so no test draws with a missing device or shader.
        ASSERT_EQ(setupFailure, nullptr) << setupFailure;
        previousReader = ReadPadState;
        ReadPadState = ReadScriptedPad;
        ScriptedPad = PadState{};
        Controllers[0].userIndex = 0;
        // Controllers is global, so button states left by earlier tests are cleared. Otherwise a
        // control could start part-way through its pressed or released sequence and show the wrong
        // tint.
        for (int slot = 0; slot < ControllerControlCount; ++slot)
            Controllers[0][slot].state = ControlState::Idle;
    }

    void TearDown() override
    {
        // A neutral pad is polled while the scripted reader is still in place, which replaces the
        // last test's stick values. The real reader comes back last, so this poll never reaches
        // the hardware.
        ScriptedPad = PadState{};
        PollController(Controllers[0]);
        for (int slot = 0; slot < ControllerControlCount; ++slot)
            Controllers[0][slot].state = ControlState::Idle;
        ReadPadState = previousReader;
    }

    // Polls the scripted pad once and renders the diagram; the pixels land in `pixels`.
    void PollAndRender(const PadState& pad)
    {
        // The script must be set before the poll, and the poll must come before drawing, since the
        // panel shows what the poll left in Controllers[0].
        ScriptedPad = pad;
        PollController(Controllers[0]);
        Render();
    }

    void Render()
    {
        ID3D11DeviceContext* context = GraphicsDevice.context.Get();
        const float clear[4] = {0, 0, 0, 1};
        context->ClearRenderTargetView(renderTarget.Get(), clear);
        // The screen-space layer's state: the "plain" program, no depth test.
        list.Reset();
        list.SetProgram(ShaderProgramId::Plain);
        list.SetDepthTest(false);
        DrawControllerPanel(list, OriginX, OriginY);
        // A fatal check leaves only this method, not the test that called it. The pixels then keep
        // their earlier contents, but the test is already marked as failed.
        ASSERT_EQ(0, SubmitDrawList(list, *target));
        context->CopyResource(readback.Get(), renderTexture.Get());
        D3D11_MAPPED_SUBRESOURCE mapped{};
        // Mapping for read without the do-not-wait flag blocks until the GPU has finished the
        // copy, so the pixels belong to this frame.
        ASSERT_TRUE(SUCCEEDED(context->Map(readback.Get(), 0, D3D11_MAP_READ, 0, &mapped)));
        pixels.assign(Width * Height, Black);
        for (UINT y = 0; y < Height; ++y) {
            // The driver may pad rows beyond the 5120 bytes that 1280 pixels need, so each row is
            // found through RowPitch. Alpha is not kept.
            const auto* row = static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch;
            for (UINT x = 0; x < Width; ++x)
                pixels[y * Width + x] = Rgb{row[4 * x], row[4 * x + 1], row[4 * x + 2]};
        }
        context->Unmap(readback.Get(), 0);
    }

    // The colour at a screen-space point (origin at the centre, +y up).
    Rgb At(float x, float y) const
    {
        // Rows count down from the top while y points up, hence the subtraction. The point 544.5,
        // 195.5 falls in column 1184, row 164. With floor, a point just left of the target gives
        // column -1, where truncation would give column 0.
        const int px = static_cast<int>(std::floor(Width / 2.0f + x));
        const int py = static_cast<int>(std::floor(Height / 2.0f - y));
        if (px < 0 || py < 0 || px >= int(Width) || py >= int(Height) || pixels.empty())
            return Rgb{-1, -1, -1};
        return pixels[py * Width + px];
    }

    // The centroid, in screen space, of the white pixels within 11 pixels of a screen-space
    // point: a knob of radius 9.9 near that point, to a small fraction of a pixel. Nothing else
    // white comes that close to a knob.
    ScreenPointF KnobCentre(float x, float y) const
    {
        // Slightly more than the knob's radius of 9.9, which leaves about one pixel of play around
        // the expected place before the disc is cut off.
        constexpr float Window = 11.0f;
        double sumX = 0, sumY = 0;
        int count = 0;
        for (int py = 0; py < int(Height); ++py)
            for (int px = 0; px < int(Width); ++px) {
                // The half pixel measures from pixel centres: column 0 lies at x = -639.5 and row
                // 0 at y = 359.5. Without it, each centroid would be off by half a pixel, twice
                // KnobTolerance.
                const float sx = px + 0.5f - Width / 2.0f, sy = Height / 2.0f - (py + 0.5f);
                if ((sx - x) * (sx - x) + (sy - y) * (sy - y) > Window * Window) continue;
                // Pixels blended or tinted away from white do not count, so a coloured knob is not
                // found at all.
                if (!Near(pixels[py * Width + px], White)) continue;
                sumX += sx;
                sumY += sy;
                ++count;
            }
        // Avoids dividing by zero and returns a point so far away that each comparison with a knob
        // position fails.
        if (count == 0) return ScreenPointF{-1e6f, -1e6f};
        return ScreenPointF{static_cast<float>(sumX / count), static_cast<float>(sumY / count)};
    }

    static inline const char* setupFailure = nullptr;
    static inline ComPtr<ID3D11Texture2D> renderTexture;
    static inline ComPtr<ID3D11RenderTargetView> renderTarget;
    static inline ComPtr<ID3D11Texture2D> readback;
    static inline SceneBuffersRecord buffers;
    static inline std::unique_ptr<D3D11DrawTarget> target;
    static inline DrawList list;

    ReadPadStateFunction previousReader = nullptr;
    std::vector<Rgb> pixels;
};

// Well centres in screen space with the program's origin.
constexpr float LeftWellX = 487.3f, RightWellX = 524.7f, WellY = 183.4f;
// Rasterising a disc of radius 9.9 moves its pixel centroid by far less than this.
constexpr float KnobTolerance = 0.25f;

TEST_F(ControllerPanelRenderTest, RestingSticksLeaveWhiteKnobsCentredInGreyWells)
{
    PollAndRender(PadState{});
    // Both wells are checked with the same offsets. The points 12.5 from the centre lie between
    // the knob's edge at 9.9 and the well's at 15.4, one to the side and one below.
    for (float wellX : {LeftWellX, RightWellX}) {
        const ScreenPointF knob = KnobCentre(wellX, WellY);
        EXPECT_NEAR(knob.x, wellX, KnobTolerance);
        EXPECT_NEAR(knob.y, WellY, KnobTolerance);
        // Between knob (9.9) and well (15.4) radii the well shows grey.
        EXPECT_TRUE(Near(At(wellX + 12.5f, WellY), Grey)) << At(wellX + 12.5f, WellY);
        EXPECT_TRUE(Near(At(wellX, WellY - 12.5f), Grey)) << At(wellX, WellY - 12.5f);
    }
    // Body grey between the buttons, buttons white, nothing outside the diagram.
    EXPECT_TRUE(Near(At(506, 220), Grey)) << At(506, 220);
    EXPECT_TRUE(Near(At(544.5f, 195.5f), White)) << At(544.5f, 195.5f);
    EXPECT_TRUE(Near(At(300, 190), Black)) << At(300, 190);
}

// Raw stick readings as the pad reports them, from -32768 to 32767, before polling turns them into
// the change values the panel uses.
struct StickCase {
    int16_t lx, ly, rx, ry;
};

TEST_F(ControllerPanelRenderTest, KnobsMoveFourPointFourPixelsPerUnitOfStick)
{
    // Covers both ends of one axis, opposite vertical directions on the two sticks, a partial
    // deflection and diagonals. The sticks differ in each row, so a panel that mixed up left and
    // right would fail.
    const StickCase cases[] = {
        {32767, 0, 0, 0},
        {-32768, 0, 0, 0},
        {0, 32767, 0, -32768},
        {0, 0, 20000, 0},
        {-16000, -16000, 16000, 16000},
    };
    for (const StickCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sticks " << c.lx << ", " << c.ly << ", " << c.rx
                                          << ", " << c.ry);
        PollAndRender(PadState{0, 0, 0, 0, c.lx, c.ly, c.rx, c.ry});
        const ControllerBlock& pad = Controllers[0];
        // The expected travel comes from the change values after polling, not from the raw
        // readings. However polling scales a stick, this loop tests only what the panel does with
        // the result.
        const struct {
            float wellX, dx, dy;
        } knobs[] = {
            {LeftWellX, 4.4f * pad.leftStickX.change, 4.4f * pad.leftStickY.change},
            {RightWellX, 4.4f * pad.rightStickX.change, 4.4f * pad.rightStickY.change},
        };
        for (const auto& knob : knobs) {
            // The search is centred on the expected place, but the comparison is made from the
            // well's centre, so a failure prints the knob's travel. A change of 1 moves the left
            // knob from 487.3 to 491.7.
            const ScreenPointF centre = KnobCentre(knob.wellX + knob.dx, WellY + knob.dy);
            EXPECT_NEAR(centre.x - knob.wellX, knob.dx, KnobTolerance);
            EXPECT_NEAR(centre.y - WellY, knob.dy, KnobTolerance);
        }
    }
    // The scripted full deflection reached the panel as nearly one unit.
    PollAndRender(PadState{0, 0, 0, 0, 32767, 0, 0, 0});
    // The loop above would also pass if polling always gave 0 and the knobs never moved. These two
    // checks pin the actual numbers: full deflection gives about 1 and moves the knob 4.4 pixels.
    EXPECT_NEAR(Controllers[0].leftStickX.change, 1.0f, 1e-3f);
    EXPECT_NEAR(KnobCentre(LeftWellX + 4.4f, WellY).x - LeftWellX, 4.4f, KnobTolerance);
}

TEST_F(ControllerPanelRenderTest, PressedButtonsAreTintedGreenThenBlueThenRed)
{
    // One control of each kind is held: a face button, a D-pad direction, a stick click and a
    // trigger at its highest value. The trigger is analogue and has its own field instead of a bit
    // in wButtons.
    PadState pressed{};
    pressed.wButtons = 0x1000 /* A */ | 0x0004 /* D-pad left */ | 0x0040 /* left stick */;
    pressed.bLeftTrigger = 255;
    PollAndRender(pressed);

    // The last three spots are controls that are not pressed, two of them close to pressed ones.
    // They must stay white, so a tint that reaches a neighbour is caught.
    const struct {
        const char* shows;
        float x, y;
        bool down;
    } spots[] = {
        {"A/Cross", 544.5f, 195.5f, true},
        {"D-Pad Left", 456.5f, 206.5f, true},
        {"Left Trigger/L2 above its bumper", 467.5f, 240.0f, true},
        {"left knob", LeftWellX, WellY, true},
        {"B/Circle", 555.5f, 206.5f, false},
        {"Left Bumper/L1", 467.5f, 231.0f, false},
        {"right knob", RightWellX, WellY, false},
    };
    // Indexed by frame: green on the first poll with the buttons down, blue on the second while
    // still held, red on the first poll after release.
    const Rgb downColours[] = {Green, Blue, Red};
    for (int frame = 0; frame < 3; ++frame) {
        for (const auto& spot : spots) {
            const Rgb expected = spot.down ? downColours[frame] : White;
            EXPECT_TRUE(Near(At(spot.x, spot.y), expected))
                << spot.shows << " in frame " << frame << ": " << At(spot.x, spot.y);
        }
        // Clicking the stick tints the knob alone; the well around it keeps its grey in all three
        // frames.
        EXPECT_TRUE(Near(At(LeftWellX + 12.5f, WellY), Grey)) << "frame " << frame;
        // The states are moved on after the checks and before the next poll. That lets the next
        // poll tell a button that is still held from one newly pressed, which is what turns green
        // into blue.
        AdvanceControllerStates();
        // Held while the buttons stay down, then released.
        PollAndRender(frame == 0 ? pressed : PadState{});
    }
}

}  // namespace
