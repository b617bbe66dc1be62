// What the three input panels share: the small shape their elements are cut from (a unit quad and
// a controller silhouette), the element record and its placement in panel units, the fixed grey,
// and the colour that shows a control's state. Portable: elements go to the frame's draw list.
#pragma once

#include "gfx/draw_list.h"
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

// Where a sub-shape lies in the panel shape: its index range, and the vertices those indices
// refer to.
struct PanelSubShapeRange {
    uint32_t indexCount;
    uint32_t startIndex;
    uint32_t firstVertex;
    uint32_t vertexCount;
};

// The geometry every panel element is cut from. Its vertices are white: an element's colour comes
// from the tint alone.
struct PanelShape {
    static constexpr int VertexCount = 12;
    static constexpr int IndexCount = 24;
    static const ColorVertex vertices[VertexCount];
    // Both sub-shapes wind clockwise with +y up, the front-facing winding.
    static constexpr uint32_t indices[IndexCount] = {
        0, 2, 1, 0, 3, 2,                                          // unit quad
        4, 5, 6, 4, 6, 7, 4, 7, 8, 4, 8, 11, 11, 8, 9, 11, 9, 10,  // controller silhouette
    };

    static constexpr PanelSubShapeRange Range(PanelSubShape shape)
    {
        return shape == PanelSubShape::UnitQuad ? PanelSubShapeRange{6, 0, 0, 4}
                                                : PanelSubShapeRange{18, 6, 4, 8};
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

// Scale(sx, sy, 1) x Translation(tx, ty, 0).
Matrix ScaleTranslation(float sx, float sy, float tx, float ty);

// The panel base matrix: panel units to screen-space pixels, panel origin (x, y) in pixels.
Matrix PanelBaseMatrix(float x, float y);

// The element's world matrix: its own placement in panel units followed by the base matrix.
Matrix ElementWorldMatrix(const PanelElement& element, const Matrix& base);

// Appends the element: its sub-shape of the panel shape, moved by its world matrix with the screen
// view and projection, coloured by its tint.
void DrawPanelElement(DrawList& list, const PanelElement& element, const Matrix& base);

// The common body of a panel: keep the base matrix in ObjectWorld, draw every element of the
// table in order.
void DrawPanelElements(DrawList& list, const PanelElement* elements, int count, float x, float y);
