// The per-frame drawing of everything visible. Portable: every element goes into the frame's draw
// list with the shader program and depth state it is drawn with; the submit binds them again for
// every run of draws, because the text drawing of the overlay leaves its own pipeline state bound.
#include "app/render_scene.h"

#include "base/settings.h"
#include "game/player_movement.h"
#include "gfx/colors.h"
#include "gfx/primitives.h"
#include "gfx/scene_matrices.h"
#include "hud/controller_panel.h"
#include "hud/keyboard_panel.h"
#include "hud/mouse_panel.h"
#include "hud/performance_overlay.h"

#include <cmath>

float SpinAngle = 0.0f;

namespace {

constexpr double SpinSpeed = 1.5707963267948966;  // radians per second: a quarter turn
constexpr double FullTurn = 6.283185307179586;

constexpr Color TurningBoxColor{2, 1, 1, 1};
constexpr float TurningBoxHalfExtent = 0.15f;
constexpr float TurningBoxHeight = 1.0f;
constexpr float PlayerHalfWidth = 0.15f;
constexpr float PlayerHalfHeight = 0.3f;

struct GroundLine {
    float x1, y1, z1;
    float x2, y2, z2;
};

// A 2 x 2 grid of 2-unit cells on y = 0, then a post from the origin up to the turning box.
constexpr GroundLine GroundLines[7] = {
    {-2, 0, -2, -2, 0, 2},
    {0, 0, -2, 0, 0, 2},
    {2, 0, -2, 2, 0, 2},
    {-2, 0, -2, 2, 0, -2},
    {-2, 0, 0, 2, 0, 0},
    {-2, 0, 2, 2, 0, 2},
    {0, 0, 0, 0, 1, 0},
};

// A quarter turn per second; past a full turn the angle starts again from 0 (a long frame makes
// the box jump rather than wrap). A non-finite frame time would otherwise leave the angle NaN for
// the rest of the run, so it restarts from 0 as well.
void AdvanceSpin(double dt)
{
    SpinAngle = static_cast<float>(static_cast<double>(SpinAngle) + dt * SpinSpeed);
    if (static_cast<double>(SpinAngle) >= FullTurn || !std::isfinite(SpinAngle)) SpinAngle = 0.0f;
}

constexpr uint32_t LineIndices[2] = {0, 1};

void DrawGroundLines(DrawList& list)
{
    for (const GroundLine& line : GroundLines) {
        const ColorVertex vertices[2] = {
            {line.x1, line.y1, line.z1, Black.x, Black.y, Black.z, Black.w},
            {line.x2, line.y2, line.z2, Black.x, Black.y, Black.z, Black.w},
        };
        list.AddElement(Topology::LineList, vertices, 2, LineIndices, 2, SceneWorld, SceneView,
                        SceneProjection, White);
    }
}

}  // namespace

void RenderWorld(DrawList& list, double dt)
{
    list.SetProgram(ShaderProgramId::Test);
    list.SetDepthTest(true);

    AdvanceSpin(dt);
    ObjectWorld = MatrixRotationY(SpinAngle);
    DrawBox(list, TurningBoxHalfExtent, TurningBoxHalfExtent, TurningBoxHalfExtent,
            MatrixMultiply(MatrixTranslation(0, TurningBoxHeight, 0), ObjectWorld),
            TurningBoxColor, White);

    DrawGroundLines(list);

    // The player box stands on the player position: its bottom face is at p.y.
    const Float3& p = PlayerBody.firstCurrent;
    ObjectWorld = MatrixTranslation(p.x, p.y + PlayerHalfHeight, p.z);
    DrawBox(list, PlayerHalfWidth, PlayerHalfHeight, PlayerHalfWidth, ObjectWorld, White, White);
}

void RenderInputPanels(DrawList& list)
{
    // The screen-space layer is drawn over the scene whatever its depth.
    list.SetDepthTest(false);
    list.SetProgram(ShaderProgramId::Plain);
    DrawKeyboardPanel(list, 0, 300);
    DrawMousePanel(list, 90, 330);
    DrawControllerPanel(list, 0, 300);
}

void RenderOverlay(DrawList& list)
{
    list.SetDepthTest(false);
    list.SetProgram(ShaderProgramId::Plain);
    // The overlay sits at the bottom-right corner of the window. The halves are taken in double
    // precision (negating the integer height first could overflow).
    DrawPerformanceOverlay(list, static_cast<float>(Settings.WindowWidth * 0.5),
                           static_cast<float>(Settings.WindowHeight * -0.5));
}

void RenderScene(DrawList& list, double dt)
{
    RenderWorld(list, dt);
    RenderInputPanels(list);
    RenderOverlay(list);
    // Whatever is added after the frame is depth-tested again, like the next frame's scene.
    list.SetDepthTest(true);
}
