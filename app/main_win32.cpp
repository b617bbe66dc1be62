// The entry point: the start-up order, the single-threaded message and frame loop, and the short
// way down. Windows-only. Everything else is called from here, directly or through RenderScene.
#include "app/command_line_win32.h"
#include "app/fullscreen_return_wait_win32.h"
#include "app/load_settings_win32.h"
#include "app/main_window_win32.h"
#include "app/message_queue_win32.h"
#include "app/performance_sources_win32.h"
#include "app/render_scene.h"
#include "base/debug_console.h"
#include "base/error_report.h"
#include "base/frame_clock.h"
#include "base/high_resolution_counter_win32.h"
#include "base/pointer_capture_win32.h"
#include "base/program_state.h"
#include "base/settings.h"
#include "framelog/frame_log.h"
#include "framelog/frame_log_win32.h"
#include "framelog/gpu_frame_timer_win32.h"
#include "framelog/startup_breakdown_win32.h"
#include "game/follow_camera.h"
#include "game/player_movement.h"
#include "gfx/begin_frame_win32.h"
#include "gfx/draw_list.h"
#include "gfx/fonts_win32.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/graphics_shutdown_win32.h"
#include "gfx/hardware_enumeration_win32.h"
#include "gfx/scene_buffers_win32.h"
#include "gfx/shader_program_win32.h"
#include "gfx/swap_chain_win32.h"
#include "input/control_states.h"
#include "input/mouse_keyboard_input.h"
#include "input/raw_input_win32.h"
#include "pacing/frame_pacing.h"
#include "pacing/frame_pacing_win32.h"
#include "pacing/loop_wait.h"
#include "pacing/run_length_win32.h"
#include "recording/run_recording.h"
#include "recording/run_recording_win32.h"

#include <windows.h>

#include <string>

#ifdef VANTOREL_FRAME_VARIANT
// The benchmark build draws the frame with groups of its work left out
// (bench/reference/frame_variant_win32.cpp).
void RenderFrameVariant(DrawList& list, double dt);
int32_t SubmitFrameVariant(const DrawList& list);
#endif

namespace {

// This system has no starting files to load: the stage stands for them and always succeeds.
ResultCode LoadStartingFiles() { return 0; }

// The starting graphics, then the camera's first goals: graphics knows nothing of the camera, so
// the stage joins the two in the order start-up has always had.
ResultCode LoadStartingScene()
{
    const ResultCode result = LoadStartingGraphics();
    if (!Failed(result)) SetStartingCameraGoals();
    return result;
}

struct StartupStage {
    ResultCode (*run)();
    ErrorCode failure;  // the stage's sentence in the message table
    StartupStep step;   // the stage's share in the start-up breakdown
};

// The stages in start-up order; the first negative result ends the program.
constexpr StartupStage StartupStages[] = {
    {EnumerateHardware, ErrorCode::HardwareEnumerationFailed, StartupStep::Hardware},
    {InitializeD3D11, ErrorCode::DirectX11InitializationFailed, StartupStep::Device},
    {RegisterHidObjects, ErrorCode::HidRegistrationFailed, StartupStep::Input},
    {LoadShaders, ErrorCode::ShadersInitializationFailed, StartupStep::Shaders},
    {LoadFonts, ErrorCode::FontsInitializationFailed, StartupStep::Fonts},
    {LoadStartingScene, ErrorCode::GraphicsInitializationFailed, StartupStep::Scene},
    {LoadStartingFiles, ErrorCode::StartingFilesFailed, StartupStep::Scene},
};

// Everything the frame draws, gathered here and submitted once at the end of the frame.
DrawList FrameDrawList;
// A frame refused for not fitting the draw list is reported once, not every frame.
bool FrameRefusalReported = false;

// Where the player stands when the loop starts; -1 asks for no smoothing of this first goal.
constexpr Float3 PlayerStart{0.0f, 0.0f, -3.0f};
constexpr double NoSmoothing = -1;

// Hides the cursor and keeps it inside the window's rectangle for the rest of the run, while the
// window is active (the window procedure lets go of it and takes it up again).
void CaptureCursor()
{
    const RECT clip = {Settings.WindowRect.left, Settings.WindowRect.top, Settings.WindowRect.right,
                       Settings.WindowRect.bottom};
    CapturePointer(clip);
}

// What a frame's Present said, and when it returned.
struct FrameEnd {
    PresentOutcome outcome = PresentOutcome::Shown;
    int64_t presentEnd = 0;  // counter reading
};

// One frame after the queue has been drained; wait is the loop's wait before it, if it waited,
// heldTicks how long the pacing held it back before its input.
FrameEnd RunFrame(const LoopWait& wait, int64_t heldTicks)
{
    // A wait is not a frame: the clock, the log and the graph leave it out of this frame's time.
    HandOverLoopWait(wait);
    MarkFramePaced(heldTicks);
    MarkFrameWorkStart();
    TickFrameClock();
    // A replay puts the recorded inputs and dt in place here; a recording notes them.
    BeginRecordedFrame();
    const double dt = FrameClock.FrameTime;
    LastFrameTime = dt;

    MarkGpuFrameStart();
    BeginFrame();

    if (GameState == PlayingGameState) {
        // The player walks by the heading the camera left in the previous frame.
        UpdatePlayerMovement(dt, FollowCamera.heading);
        UpdateFollowCamera(dt);
    }
    FrameDrawList.Reset();
#ifdef VANTOREL_FRAME_VARIANT
    RenderFrameVariant(FrameDrawList, dt);
    const int32_t submitted = SubmitFrameVariant(FrameDrawList);
#else
    RenderScene(FrameDrawList, dt);
    const int32_t submitted = SubmitFrame(FrameDrawList);
#endif
    // A failed map skips this frame's draws and is tried again next frame, silently like every
    // failure inside the loop; a frame too large for the draw list is a defect worth a line, and
    // the frame log's summary counts every such frame.
    if (submitted == DrawListOverflowResult) {
        MarkFrameRefused();
        if (!FrameRefusalReported) {
            ConsoleWrite(L"Frame refused: it does not fit the draw list. ");
            ConsoleWriteError(DrawListOverflowResult);
            FrameRefusalReported = true;
        }
    }

    MarkGpuFrameEnd();
    MarkPresentStart();
    const int64_t presentStart = ReadHighResolutionCounter();
    const PresentResult presented = PresentFrame(Settings.VSync);
    const int64_t presentEnd = ReadHighResolutionCounter();
    // Occluded or failed, the frame was not queued, and it gave the frame-latency waitable nothing back.
    EndPacedFrame(presentStart, presentEnd,
                  presented.outcome == PresentOutcome::Shown && SUCCEEDED(presented.result));
    MarkPresentEnd(presentEnd);
    MarkFrameTimeGraphFrame(presentEnd);
    // A lost device freezes the picture for good; saying so beats a frozen window that looks alive.
    if (presented.outcome == PresentOutcome::DeviceLost) ReportLostDevice(presented.result);
    PostQuitWhenRunIsOver(presentEnd);
    if (Settings.Debug) WriteFrameRateLine();

    ResetMouseAxes();
    AdvanceMouseKeyboardStates();
    AdvanceControllerStates();
    EndRecordedFrameOnWindows();
    return {presented.outcome, presentEnd};
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    MarkStartupStep(StartupStep::Launch);
    GameState = StartingGameState;
    LoadSettings();
    // The CPU monitor and the overlay read the platform's clocks and memory counters.
    ConnectPerformanceSources();
    if (Settings.Debug) {
        OpenDebugConsole();
        ConsoleWrite(L"---> START OF DEBUG CONSOLE <---\n");
    }
    // A malformed option of ours ends the program before its window opens.
    CommandLineOptions options;
    if (!ApplyCommandLine(options)) return 0;
    // Before the keys are bound and the controllers probed: a replay brings its own settings, and
    // a recording starts with the probe's reads. A recording that cannot be played ends the program.
    if (!ApplyRecordingOptions(options.recordPath, options.replayPath, options.timedemo)) return 0;
    MarkStartupStep(StartupStep::Settings);
    // From the device stage on there may be a full-screen swap chain; no box may hide behind it.
    PrepareScreenForBox = LeaveFullscreenState;
    CreateMainWindow(instance);
    ShowWindow(MainWindow, showCommand);
    MarkStartupStep(StartupStep::Window);

    for (const StartupStage& stage : StartupStages) {
        // A failed stage has already reported its own step; its sentence follows, then the end.
        // Nothing else is released: the process's end reclaims it, but a swap chain must leave
        // full screen before that, and the device stage may have made one before failing.
        const ResultCode result = stage.run();
        MarkStartupStep(stage.step);
        if (!CheckResult(LastResult, stage.failure, result)) {
            LeaveFullscreenState();
            return 0;
        }
    }

    StartFramePacing(GraphicsDevice.device.Get(), GraphicsDevice.context.Get(), GraphicsDevice.frameLatencyWaitable);
    StartGpuFrameTiming(GraphicsDevice.device.Get(), GraphicsDevice.context.Get());
    CaptureCursor();
    SetFirstGoal(PlayerBody, PlayerStart, NoSmoothing);
    ConsoleWrite(L"Entering main loop...\n");
    FollowCamera.pair.active = 1;
    GameState = PlayingGameState;

    // The frame in which the quit message arrives is still completed before the loop ends.
    int quitCode = 0;
    bool running = true;
    bool occluded = false;  // the last Present found nothing of the window to be seen
    const int64_t ticksPerSecond = HighResolutionCounterFrequency();
    LoopWait wait;  // the loop's wait since the last frame
    StartRecordedRun();
    // A timed run counts from here, whether or not a frame is ever drawn.
    StartRunClock();
    while (running) {
        // The queue first: a minimise, a restore or a close decides whether a frame follows at all.
        running = DrainMessages(running, quitCode);
        if (running && WaitWhileHidden(MainWindow, occluded, wait)) {
            // A timed run ends on time while nothing is drawn, too.
            PostQuitWhenRunIsOver(wait.end);
            continue;
        }
        if (TakeWindowActivation()) RequestFullscreenReturn();
        // A return that failed for good has reported itself: the program ends as after a lost device.
        if (!ReturnToFullscreenAsWait(wait)) break;
        // A frame will be presented: only now is it held at its gate. The frame-latency waitable is a
        // semaphore that each Present releases once, so a wait with no Present behind it would make
        // the next one wait out its whole limit. The hold comes after every wait of the loop, so it
        // is the frame's own time (its paced_ms); the queue is drained again after it, so that the
        // frame reads the input that arrived while it was held.
        const int64_t heldTicks = PaceFrame();
        running = DrainMessages(running, quitCode);
        const FrameEnd frame = RunFrame(wait, heldTicks);
        MarkFirstFramePresented(frame.presentEnd);
        wait = LoopWaitAfterFrame(frame.presentEnd, ticksPerSecond);
        occluded = frame.outcome == PresentOutcome::Occluded;
        // Reported already: the program ends as Escape would end it, without another frame.
        if (frame.outcome == PresentOutcome::DeviceLost) running = false;
    }

    ConsoleWrite(L"Main loop terminated!\n");
    StopFramePacing();
    // What the swap chain was, read while it still exists: the summary is written after it is gone.
    const std::string swapChain = DescribeSwapChain(GraphicsDevice);
    FinishGpuFrameTiming();
    CleanD3D11();
    // After the graphics are gone: the swap chain has left full screen before the summary, or a
    // box about the log, can show.
    FinishFrameLog(DescribeFramePacing(FramePacing) + swapChain);
    FinishRecordedRun();
    return quitCode;
}
