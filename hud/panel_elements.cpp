// Shared pieces of the input panels: the panel shape, element placement and drawing, and the
// colour of a control's state. Portable: elements go to the frame's draw list.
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

static_assert(sizeof(PanelShape::vertices) == 336);
static_assert(sizeof(PanelShape::indices) == 96);

namespace {

// Each sub-shape's indices counted from its own first vertex, as an element carries them.
struct SubShapeIndices {
    uint32_t quad[6];
    uint32_t silhouette[18];
    constexpr SubShapeIndices() : quad{}, silhouette{}
    {
        constexpr PanelSubShapeRange q = PanelShape::Range(PanelSubShape::UnitQuad);
        constexpr PanelSubShapeRange s = PanelShape::Range(PanelSubShape::ControllerSilhouette);
        for (uint32_t i = 0; i < q.indexCount; ++i)
            quad[i] = PanelShape::indices[q.startIndex + i] - q.firstVertex;
        for (uint32_t i = 0; i < s.indexCount; ++i)
            silhouette[i] = PanelShape::indices[s.startIndex + i] - s.firstVertex;
    }
};
constexpr SubShapeIndices OwnIndices;

}  // namespace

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

void DrawPanelElement(DrawList& list, const PanelElement& element, const Matrix& base)
{
    const Matrix world = ElementWorldMatrix(element, base);
    const PanelSubShapeRange range = PanelShape::Range(element.shape);
    const uint32_t* indices =
        element.shape == PanelSubShape::UnitQuad ? OwnIndices.quad : OwnIndices.silhouette;
    list.AddElement(Topology::TriangleList, PanelShape::vertices + range.firstVertex,
                    range.vertexCount, indices, range.indexCount, world, ScreenView,
                    ScreenProjection, ElementTint(element));
}

void DrawPanelElements(DrawList& list, const PanelElement* elements, int count, float x, float y)
{
    ObjectWorld = PanelBaseMatrix(x, y);
    for (int i = 0; i < count; ++i) DrawPanelElement(list, elements[i], ObjectWorld);
}
