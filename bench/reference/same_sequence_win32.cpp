// Reference program for the frame rate: the program's own window, device, shaders, fonts and
// buffers, and every frame exactly the Direct3D 11 calls of one recorded program frame (the same
// uploads with the same byte counts, topologies, draws, program binds, depth switches and text
// draws through our text library), with none of the per-frame logic: no input, no gameplay, no
// overlay arithmetic, no console. What it reaches is what the program's call sequence can reach
// on this machine. Windows-only.
#include "app/main_window_win32.h"
#include "app/performance_sources_win32.h"
#include "app/render_scene.h"
#include "base/error_report.h"
#include "base/frame_clock.h"
#include "base/load_settings_win32.h"
#include "base/program_state.h"
#include "base/settings.h"
#include "bench/reference/frame_rate_run_win32.h"
#include "game/follow_camera.h"
#include "game/player_movement.h"
#include "gfx/begin_frame_win32.h"
#include "gfx/draw_target.h"
#include "gfx/fonts_win32.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/graphics_shutdown_win32.h"
#include "gfx/hardware_enumeration_win32.h"
#include "gfx/recording_draw_target.h"
#include "gfx/scene_buffers_win32.h"
#include "gfx/shader_program_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct StartupStage {
    ResultCode (*run)();
    ErrorCode failure;
};

// The program's start-up stages that build what a frame draws with. Raw input and the starting
// files are left out: the reference reads no input and loads nothing.
constexpr StartupStage ReferenceStages[] = {
    {EnumerateHardware, ErrorCode::HardwareEnumerationFailed},
    {InitializeD3D11, ErrorCode::DirectX11InitializationFailed},
    {LoadShaders, ErrorCode::ShadersInitializationFailed},
    {LoadFonts, ErrorCode::FontsInitializationFailed},
    {LoadStartingGraphics, ErrorCode::GraphicsInitializationFailed},
};

constexpr Float3 PlayerStart{0.0f, 0.0f, -3.0f};
constexpr double NoSmoothing = -1;
// Program frames drawn before the one recorded, so that the overlay's numbers have the widths
// they have in a running program.
constexpr double ProgramWarmupSeconds = 1.0;

enum class CallKind { Upload, SetTopology, Draw, DrawIndexed, BindProgram, SetDepthTest, DrawString };

struct ReplayCall {
    CallKind kind = CallKind::Draw;
    SharedBuffer buffer = SharedBuffer::Vertex;
    std::vector<uint8_t> bytes;
    Topology topology = Topology::TriangleList;
    uint32_t count = 0, start = 0;
    int32_t baseVertex = 0;
    ShaderProgramId program = ShaderProgramId::Main;
    bool depthTest = true;
    RecordedText text;
};

std::vector<ReplayCall> Replay;
bool SkipUploads = false;

struct CallCounts {
    int uploads = 0, uploadBytes = 0, draws = 0, texts = 0, binds = 0, depthSwitches = 0,
        topologies = 0;
};
CallCounts Counts;

// One frame of the program as it runs: clock, frame start, gameplay, scene.
void DrawProgramFrame()
{
    TickFrameClock();
    const double dt = FrameClock.FrameTime;
    LastFrameTime = dt;
    BeginFrame();
    UpdatePlayerMovement(dt, FollowCamera.heading);
    UpdateFollowCamera(dt);
    RenderScene(dt);
}

const std::vector<uint8_t>& SnapshotOf(const RecordedDraw& draw, SharedBuffer buffer)
{
    return buffer == SharedBuffer::Vertex  ? draw.vertices
           : buffer == SharedBuffer::Index ? draw.indices
                                           : draw.constants;
}

// Turns the recorder's call log into calls with their data. An upload's bytes are the buffer's
// contents at the next draw (what the GPU reads); an upload overwritten before any draw keeps its
// size with the later contents, which changes no call.
bool BuildReplay(const RecordingDrawTarget& recorder)
{
    Replay.clear();
    size_t drawIndex = 0, textIndex = 0;
    std::vector<size_t> pendingUploads;
    for (const std::string& call : recorder.calls) {
        std::istringstream words(call);
        std::string verb, first;
        words >> verb;
        ReplayCall replay;
        if (verb == "Upload") {
            std::string name;
            uint32_t size = 0;
            words >> name >> size;
            replay.kind = CallKind::Upload;
            replay.buffer = name == "Vertex" ? SharedBuffer::Vertex
                            : name == "Index" ? SharedBuffer::Index
                                              : SharedBuffer::Constant;
            replay.bytes.assign(size, 0);
            pendingUploads.push_back(Replay.size());
            ++Counts.uploads;
            Counts.uploadBytes += static_cast<int>(size);
        } else if (verb == "SetTopology") {
            words >> first;
            replay.kind = CallKind::SetTopology;
            replay.topology = first == "LineList" ? Topology::LineList : Topology::TriangleList;
            ++Counts.topologies;
        } else if (verb == "Draw" || verb == "DrawIndexed") {
            if (drawIndex >= recorder.draws.size()) return false;
            const RecordedDraw& draw = recorder.draws[drawIndex++];
            replay.kind = draw.indexed ? CallKind::DrawIndexed : CallKind::Draw;
            replay.count = draw.count;
            replay.start = draw.start;
            replay.baseVertex = draw.baseVertex;
            for (size_t upload : pendingUploads) {
                ReplayCall& pending = Replay[upload];
                const std::vector<uint8_t>& contents = SnapshotOf(draw, pending.buffer);
                std::memcpy(pending.bytes.data(), contents.data(),
                            std::min(pending.bytes.size(), contents.size()));
            }
            pendingUploads.clear();
            ++Counts.draws;
        } else if (verb == "BindProgram") {
            words >> first;
            replay.kind = CallKind::BindProgram;
            replay.program = first == "Main"   ? ShaderProgramId::Main
                             : first == "Test" ? ShaderProgramId::Test
                                               : ShaderProgramId::Plain;
            ++Counts.binds;
        } else if (verb == "SetDepthTest") {
            words >> first;
            replay.kind = CallKind::SetDepthTest;
            replay.depthTest = first == "on";
            ++Counts.depthSwitches;
        } else if (verb == "DrawString") {
            if (textIndex >= recorder.texts.size()) return false;
            replay.kind = CallKind::DrawString;
            replay.text = recorder.texts[textIndex++];
            ++Counts.texts;
        } else {
            return false;
        }
        Replay.push_back(std::move(replay));
    }
    return drawIndex == recorder.draws.size() && textIndex == recorder.texts.size();
}

ID3D11Buffer* BufferFor(SharedBuffer buffer)
{
    switch (buffer) {
    case SharedBuffer::Vertex: return SceneBuffers.vertexBuffer.Get();
    case SharedBuffer::Index: return SceneBuffers.indexBuffer.Get();
    case SharedBuffer::Constant: return SceneBuffers.constantBuffer.Get();
    }
    return nullptr;
}

// The recorded frame, straight on Direct3D 11, between the program's frame start and Present.
void ReplayFrame()
{
    ID3D11DeviceContext* context = GraphicsDevice.context.Get();
    BeginFrame();
    for (const ReplayCall& call : Replay) {
        switch (call.kind) {
        case CallKind::Upload: {
            if (SkipUploads) break;
            ID3D11Buffer* buffer = BufferFor(call.buffer);
            D3D11_MAPPED_SUBRESOURCE mapped{};
            if (SUCCEEDED(context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
                if (!call.bytes.empty()) std::memcpy(mapped.pData, call.bytes.data(), call.bytes.size());
                context->Unmap(buffer, 0);
            }
            break;
        }
        case CallKind::SetTopology:
            context->IASetPrimitiveTopology(static_cast<D3D11_PRIMITIVE_TOPOLOGY>(call.topology));
            break;
        case CallKind::Draw: context->Draw(call.count, call.start); break;
        case CallKind::DrawIndexed: context->DrawIndexed(call.count, call.start, call.baseVertex); break;
        case CallKind::BindProgram: BindShaderProgram(ShaderProgramFor(call.program), context); break;
        case CallKind::SetDepthTest:
            context->OMSetDepthStencilState(call.depthTest ? GraphicsDevice.DepthEnabledState.Get()
                                                           : GraphicsDevice.DepthDisabledState.Get(),
                                            StencilReference);
            break;
        case CallKind::DrawString:
            DrawOverlayString(call.text.text.c_str(), call.text.size, call.text.x, call.text.y,
                              call.text.color, call.text.flags);
            break;
        }
    }
    GraphicsDevice.swapChain->Present(Settings.VSync ? 1 : 0, 0);
}

void PresentProgramFrame()
{
    DrawProgramFrame();
    GraphicsDevice.swapChain->Present(Settings.VSync ? 1 : 0, 0);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    const FrameRateOptions options = ReadFrameRateOptions();
    GameState = StartingGameState;
    LoadSettings();
    // The recorded frame's overlay shows the same kind of figures as the program's.
    ConnectPerformanceSources();
    // The reference keeps no console: writing the frame-rate line is per-frame work of the program.
    Settings.Debug = false;
    CreateMainWindow(instance);
    ShowWindow(MainWindow, showCommand);
    for (const StartupStage& stage : ReferenceStages) {
        if (!CheckResult(LastResult, stage.failure, stage.run())) return 1;
    }
    SetStartingCameraGoals();
    SetFirstGoal(PlayerBody, PlayerStart, NoSmoothing);
    FollowCamera.pair.active = 1;
    GameState = PlayingGameState;

    FrameRateOptions programWarmup;
    programWarmup.warmupSeconds = ProgramWarmupSeconds;
    programWarmup.seconds = 0;
    RunTimedFrames(programWarmup, PresentProgramFrame, false);

    RecordingDrawTarget recorder;
    DrawTarget& program = ActiveDrawTarget();
    SetActiveDrawTarget(&recorder);
    DrawProgramFrame();
    SetActiveDrawTarget(&program);
    if (!BuildReplay(recorder)) {
        std::fputs("the recorded frame could not be turned into calls\n", stderr);
        CleanD3D11();
        return 2;
    }

    SkipUploads = options.skipUploads;
    const FrameRateResult result = RunTimedFrames(options, ReplayFrame);
    char extra[256];
    std::snprintf(extra, sizeof extra,
                  "uploads_skipped=%d uploads=%d upload_bytes=%d draws=%d texts=%d "
                  "program_binds=%d depth_switches=%d topology_sets=%d",
                  SkipUploads ? 1 : 0, Counts.uploads, Counts.uploadBytes, Counts.draws,
                  Counts.texts, Counts.binds, Counts.depthSwitches, Counts.topologies);
    const bool written = WriteFrameRateResult(options, "same_sequence", result, extra);
    CleanD3D11();
    return written ? 0 : 3;
}
