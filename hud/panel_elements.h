// What the three input panels share: the small shape every panel streams into the shared buffers
// (a unit quad and a controller silhouette), the element record and its placement in panel units,
// the fixed grey, and the colour that shows a control's state. Portable: draws through the seam.
#pragma once

#include "gfx/draw_target.h"
#include "gfx/primitives.h"
#include "gfx/vector_math.h"
#include "input/controls.h"

#include <cstdint>

// Pixels per panel unit, in x and in y.
constexpr float PanelScale = 2200.0f;

// The colour of every element that shows no control.
constexpr Color PanelGrey{0.4f, 0.4f, 0.4f, 1.0f};

// The two index ranges of the shared panel shape.
enum class PanelSubShape : uint8_t {
    UnitQuad,              // one unit square anchored at the middle of its bottom edge
    ControllerSilhouette,  // a controller outline centred on its origin, notch at the top
};

struct PanelSubShapeRange {
    uint32_t indexCount;
    uint32_t startIndex;
};

// The geometry written into the shared vertex and index buffers before a panel draws. Its
// vertices are white: an element's colour comes from the tint alone.
struct PanelShape {
    static constexpr int VertexCount = 12;
    static constexpr int IndexCount = 24;
    static const ColorVertex vertices[VertexCount];
    static const uint32_t indices[IndexCount];

    static constexpr PanelSubShapeRange Range(PanelSubShape shape)
    {
        return shape == PanelSubShape::UnitQuad ? PanelSubShapeRange{6, 0}
                                                : PanelSubShapeRange{18, 6};
    }
};

// Where an element's tint comes from: a fixed colour, or the state of one control read at the
// moment the element is drawn.
enum class TintSource : uint8_t {
    Fixed,
    MouseKeyboardControl,  // controlSlot is a MouseKeyboardSlot
    Controller0Control,    // controlSlot is a ControllerSlot of controller 0
};

// One element of a panel table. Sizes and positions are in panel units; for a UnitQuad (px, py)
// is the middle of the bottom edge, for the silhouette where its centre lands.
struct PanelElement {
    PanelSubShape shape = PanelSubShape::UnitQuad;
    float sx = 0, sy = 0;
    float px = 0, py = 0;
    TintSource tintSource = TintSource::Fixed;
    int controlSlot = 0;
    Color fixedTint = PanelGrey;
    float turn = 0;  // rotation about z (radians) applied before scaling; 0 for none
};

constexpr PanelElement GreyQuad(float sx, float sy, float px, float py)
{
    return PanelElement{PanelSubShape::UnitQuad, sx, sy, px, py, TintSource::Fixed, 0, PanelGrey,
                        0};
}

constexpr PanelElement MouseKeyboardQuad(float sx, float sy, float px, float py,
                                         MouseKeyboardSlot slot)
{
    return PanelElement{PanelSubShape::UnitQuad, sx, sy, px, py,
                        TintSource::MouseKeyboardControl, slot, PanelGrey, 0};
}

constexpr PanelElement ControllerQuad(float sx, float sy, float px, float py, ControllerSlot slot)
{
    return PanelElement{PanelSubShape::UnitQuad, sx, sy, px, py,
                        TintSource::Controller0Control, slot, PanelGrey, 0};
}

// White for Idle and for any value outside the four states, green for Pressed, blue for Held,
// red for Released. Takes the raw state, so a corrupted value still gets a defined colour.
Color ControlStateColor(ControlState state);
// The control is read, not copied: a copy would duplicate its name for every element every frame.
Color ControlStateColor(const InputControl& control);

// The element's tint as it stands now.
Color ElementTint(const PanelElement& element);

// Streams the panel shape into the shared vertex and index buffers and selects a triangle list.
// A failed upload is skipped: the panel still draws, with whatever the buffer holds.
void UploadPanelShape(DrawTarget& target);

// Scale(sx, sy, 1) x Translation(tx, ty, 0).
Matrix ScaleTranslation(float sx, float sy, float tx, float ty);

// The panel base matrix: panel units to screen-space pixels, panel origin (x, y) in pixels.
Matrix PanelBaseMatrix(float x, float y);

// The element's world matrix: its own placement in panel units followed by the base matrix.
Matrix ElementWorldMatrix(const PanelElement& element, const Matrix& base);

// Sets the element's constants (screen view and projection, its tint) and draws its index range
// from the panel shape that must be the latest upload.
void DrawPanelElement(const PanelElement& element, const Matrix& base, DrawTarget& target);

// The common body of a panel: upload the shape, keep the base matrix in ObjectWorld, draw every
// element of the table in order.
void DrawPanelElements(const PanelElement* elements, int count, float x, float y,
                       DrawTarget& target);
