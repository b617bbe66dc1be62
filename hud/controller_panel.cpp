// The controller diagram: controller 0's body, fourteen buttons, triggers and bumpers from the
// panel shape, then the two stick wells and knobs as discs over them. Portable: appends to the
// frame's draw list.
#include "hud/controller_panel.h"

#include "gfx/colors.h"
#include "gfx/scene_matrices.h"
#include "hud/panel_elements.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

// π as a 32-bit float: the body's silhouette is given a half turn so its notch is at the bottom.
constexpr float HalfTurn = 3.1415927f;

constexpr PanelElement ControllerBody{PanelSubShape::ControllerSilhouette,
                                      0.0175f,
                                      0.0175f,
                                      0.23f,
                                      -0.05f,
                                      TintSource::Fixed,
                                      0,
                                      PanelGrey,
                                      HalfTurn};

// Sizes and positions in panel units; (px, py) is the middle of a button's bottom edge. Each
// bumper bar covers the lower third of its trigger square, so the trigger shows above it.
constexpr PanelElement ControllerElements[] = {
    ControllerBody,
    ControllerQuad(0.0045f, 0.004f, 0.225f, -0.045f, BackSlot),
    ControllerQuad(0.0045f, 0.004f, 0.235f, -0.045f, StartSlot),
    // Direction pad, a cross around (0.2125, -0.0425).
    ControllerQuad(0.005f, 0.005f, 0.2075f, -0.045f, DPadLeftSlot),
    ControllerQuad(0.005f, 0.005f, 0.2175f, -0.045f, DPadRightSlot),
    ControllerQuad(0.005f, 0.005f, 0.2125f, -0.05f, DPadDownSlot),
    ControllerQuad(0.005f, 0.005f, 0.2125f, -0.04f, DPadUpSlot),
    // Face buttons, a cross around (0.2475, -0.0425).
    ControllerQuad(0.005f, 0.005f, 0.2425f, -0.045f, XSlot),
    ControllerQuad(0.005f, 0.005f, 0.2525f, -0.045f, BSlot),
    ControllerQuad(0.005f, 0.005f, 0.2475f, -0.05f, ASlot),
    ControllerQuad(0.005f, 0.005f, 0.2475f, -0.04f, YSlot),
    ControllerQuad(0.0075f, 0.0075f, 0.2125f, -0.0325f, LeftTriggerSlot),
    ControllerQuad(0.0075f, 0.0075f, 0.2475f, -0.0325f, RightTriggerSlot),
    ControllerQuad(0.01f, 0.0025f, 0.2125f, -0.0325f, LeftBumperSlot),
    ControllerQuad(0.01f, 0.0025f, 0.2475f, -0.0325f, RightBumperSlot),
};

// Stick wells and knobs, in screen-space pixels relative to the panel origin (not panel units).
constexpr double LeftWellOffsetX = 487.3;
constexpr double RightWellOffsetX = 524.7;
constexpr double WellOffsetY = -116.6;
constexpr float WellRadius = 15.4f;
constexpr float KnobRadius = 9.9f;
// How far a knob moves per unit of stick deflection.
constexpr double KnobTravel = 4.4;

// The disc is a fan of forty slices around its centre. One more rim vertex (at a full turn) is
// written than the fan refers to.
constexpr int DiscSlices = 40;
constexpr int DiscVertexCount = DiscSlices + 2;
constexpr int DiscIndexCount = DiscSlices * 3;
constexpr double Pi = 3.141592653589793;

// Disc centres are worked out in double precision from the float inputs, then rounded once.
float DiscCentre(float origin, double offset, double travel = 0.0)
{
    return static_cast<float>(static_cast<double>(origin) + offset + travel);
}

// The disc's unit circle and its fan of triangles never change: they are worked out once, and
// each draw only adds its colour.
struct DiscGeometry {
    float rimX[DiscSlices + 1];
    float rimY[DiscSlices + 1];
    uint32_t indices[DiscIndexCount];

    DiscGeometry()
    {
        for (int k = 0; k <= DiscSlices; ++k) {
            // k × π/20, rounded once to the nearest float.
            const float angle = static_cast<float>(k * Pi / (DiscSlices / 2.0));
            rimX[k] = static_cast<float>(std::cos(static_cast<double>(angle)));
            rimY[k] = static_cast<float>(std::sin(static_cast<double>(angle)));
        }
        size_t i = 0;
        for (uint32_t t = 0; t + 1 < DiscSlices; ++t) {
            indices[i++] = t + 1;
            indices[i++] = t + 2;
            indices[i++] = 0;
        }
        indices[DiscIndexCount - 3] = DiscSlices;
        indices[DiscIndexCount - 2] = 1;
        indices[DiscIndexCount - 1] = 0;
    }
};

const DiscGeometry Disc;

}  // namespace

void DrawDisc(DrawList& list, float radiusX, float radiusY, float centreX, float centreY,
              Color vertexColour, Color tint)
{
    ColorVertex vertices[DiscVertexCount];
    vertices[0] = ColorVertex{0.0f, 0.0f, 0.0f, vertexColour.x, vertexColour.y, vertexColour.z,
                              vertexColour.w};
    for (int k = 0; k <= DiscSlices; ++k)
        vertices[k + 1] = ColorVertex{Disc.rimX[k], Disc.rimY[k], 0.0f, vertexColour.x,
                                      vertexColour.y, vertexColour.z, vertexColour.w};

    // The fan runs counter-clockwise; mirroring x makes it clockwise, the front-facing winding.
    const Matrix world = ScaleTranslation(-radiusX, radiusY, centreX, centreY);
    list.AddElement(Topology::TriangleList, vertices, DiscVertexCount, Disc.indices,
                    DiscIndexCount, world, ScreenView, ScreenProjection, tint);
}

void DrawControllerPanel(DrawList& list, float x, float y)
{
    DrawPanelElements(list, ControllerElements, static_cast<int>(std::size(ControllerElements)), x,
                      y);

    const ControllerBlock& pad = Controllers[0];
    const float wellY = DiscCentre(y, WellOffsetY);
    DrawDisc(list, WellRadius, WellRadius, DiscCentre(x, LeftWellOffsetX), wellY, PanelGrey,
             White);
    DrawDisc(list, WellRadius, WellRadius, DiscCentre(x, RightWellOffsetX), wellY, PanelGrey,
             White);
    DrawDisc(list, KnobRadius, KnobRadius,
             DiscCentre(x, LeftWellOffsetX, KnobTravel * pad.leftStickX.change),
             DiscCentre(y, WellOffsetY, KnobTravel * pad.leftStickY.change),
             ControlStateColor(pad[LeftStickButtonSlot]), White);
    DrawDisc(list, KnobRadius, KnobRadius,
             DiscCentre(x, RightWellOffsetX, KnobTravel * pad.rightStickX.change),
             DiscCentre(y, WellOffsetY, KnobTravel * pad.rightStickY.change),
             ControlStateColor(pad[RightStickButtonSlot]), White);
}
