// The mouse diagram: left, middle and right buttons tinted by the mouse-button controls, and a
// grey body below them. Wheel and motion are not shown. Portable: appends to the frame's draw
// list.
#include "hud/mouse_panel.h"

#include "hud/panel_elements.h"

#include <iterator>

namespace {

// Sizes and positions in panel units; (px, py) is the middle of an element's bottom edge.
constexpr PanelElement MouseElements[] = {
    MouseKeyboardQuad(0.0075f, 0.01f, 0.1f, -0.05f, LeftMouseButtonSlot),
    MouseKeyboardQuad(0.0035f, 0.01f, 0.11f, -0.05f, MiddleMouseButtonSlot),
    MouseKeyboardQuad(0.0075f, 0.01f, 0.12f, -0.05f, RightMouseButtonSlot),
    GreyQuad(0.028f, 0.0235f, 0.11f, -0.0775f),  // body
};

}  // namespace

void DrawMousePanel(DrawList& list, float x, float y)
{
    DrawPanelElements(list, MouseElements, static_cast<int>(std::size(MouseElements)), x, y);
}
