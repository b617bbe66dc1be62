// Shared pieces of the input panels: the panel shape, element placement and drawing, and the
// colour of a control's state. Portable: draws through the seam.
#include "hud/panel_elements.h"

#include "gfx/colors.h"
#include "gfx/scene_matrices.h"

namespace {

constexpr Color PressedGreen{0.0f, 1.0f, 0.0f, 1.0f};
constexpr Color HeldBlue{0.0f, 0.0f, 1.0f, 1.0f};
constexpr Color ReleasedRed{1.0f, 0.0f, 0.0f, 1.0f};

constexpr ColorVertex WhiteVertex(float x, float y)
{
    return ColorVertex{x, y, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
}

}  // namespace

const ColorVertex PanelShape::vertices[PanelShape::VertexCount] = {
    // Unit quad: x -0.5 to 0.5, y 0 to 1.
    WhiteVertex(-0.5f, 0.0f),
    WhiteVertex(0.5f, 0.0f),
    WhiteVertex(0.5f, 1.0f),
    WhiteVertex(-0.5f, 1.0f),
    // Controller silhouette: bottom edge, widening sides, top edge notched between the grips.
    WhiteVertex(-1.44f, -1.0f),
    WhiteVertex(-1.75f, 1.0f),
    WhiteVertex(-0.8f, 1.0f),
    WhiteVertex(-0.56f, 0.25f),
    WhiteVertex(0.56f, 0.25f),
    WhiteVertex(0.8f, 1.0f),
    WhiteVertex(1.75f, 1.0f),
    WhiteVertex(1.44f, -1.0f),
};

// Both sub-shapes wind clockwise with +y up, the front-facing winding.
const uint32_t PanelShape::indices[PanelShape::IndexCount] = {
    0, 2, 1, 0, 3, 2,                                                    // unit quad
    4, 5, 6, 4, 6, 7, 4, 7, 8, 4, 8, 11, 11, 8, 9, 11, 9, 10,            // controller silhouette
};

static_assert(sizeof(PanelShape::vertices) == 336);
static_assert(sizeof(PanelShape::indices) == 96);

Color ControlStateColor(ControlState state)
{
    switch (state) {
    case ControlState::Idle: return White;
    case ControlState::Pressed: return PressedGreen;
    case ControlState::Held: return HeldBlue;
    case ControlState::Released: return ReleasedRed;
    }
    return White;
}

Color ControlStateColor(const InputControl& control)
{
    return ControlStateColor(control.state);
}

Color ElementTint(const PanelElement& element)
{
    switch (element.tintSource) {
    case TintSource::MouseKeyboardControl:
        if (element.controlSlot >= 0 && element.controlSlot < MouseKeyboardControlCount)
            return ControlStateColor(MouseKeyboardControls[element.controlSlot]);
        break;
    case TintSource::Controller0Control:
        if (element.controlSlot >= 0 && element.controlSlot < ControllerControlCount)
            return ControlStateColor(Controllers[0][element.controlSlot]);
        break;
    case TintSource::Fixed:
        break;
    }
    return element.fixedTint;
}

void UploadPanelShape(DrawTarget& target)
{
    // A failed upload leaves the buffer as it was; the panel draws on regardless.
    target.Upload(SharedBuffer::Vertex, PanelShape::vertices, sizeof(PanelShape::vertices));
    target.Upload(SharedBuffer::Index, PanelShape::indices, sizeof(PanelShape::indices));
    target.SetTopology(Topology::TriangleList);
}

Matrix ScaleTranslation(float sx, float sy, float tx, float ty)
{
    Matrix scale = MatrixIdentity();
    scale.r[0].x = sx;
    scale.r[1].y = sy;
    return MatrixMultiply(scale, MatrixTranslation(tx, ty, 0.0f));
}

Matrix PanelBaseMatrix(float x, float y)
{
    return ScaleTranslation(PanelScale, PanelScale, x, y);
}

Matrix ElementWorldMatrix(const PanelElement& element, const Matrix& base)
{
    Matrix local = ScaleTranslation(element.sx, element.sy, element.px, element.py);
    if (element.turn != 0.0f) local = MatrixMultiply(MatrixRotationZ(element.turn), local);
    return MatrixMultiply(local, base);
}

void DrawPanelElement(const PanelElement& element, const Matrix& base, DrawTarget& target)
{
    const Matrix world = ElementWorldMatrix(element, base);
    // A failed constant upload is not reported: the draw goes on with the previous constants.
    SetObjectConstants(world, ScreenView, ScreenProjection, target, ElementTint(element));
    const PanelSubShapeRange range = PanelShape::Range(element.shape);
    target.DrawIndexed(range.indexCount, range.startIndex, 0);
}

void DrawPanelElements(const PanelElement* elements, int count, float x, float y,
                       DrawTarget& target)
{
    UploadPanelShape(target);
    ObjectWorld = PanelBaseMatrix(x, y);
    for (int i = 0; i < count; ++i) DrawPanelElement(elements[i], ObjectWorld, target);
}
