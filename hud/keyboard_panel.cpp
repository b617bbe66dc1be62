// The keyboard diagram: a constant table of 86 keys in six rows, drawn in table order. The seven
// keys where a QWERTY keyboard has W, A, S, D, E, left Shift and the space bar show the keyboard
// controls of those names, whatever keys they are bound to. Portable: appends to the frame's
// draw list.
#include "hud/keyboard_panel.h"

#include "hud/panel_elements.h"

#include <iterator>

namespace {

// Sizes and positions in panel units; (px, py) is the middle of a key's bottom edge. Rows are
// 0.015 apart; keys of the main rows are 0.015 apart centre to centre.
constexpr PanelElement KeyboardElements[] = {
    // Top row: one key, then twelve smaller keys in groups of four.
    GreyQuad(0.01f, 0.009f, 0.107775f, -0.09f),   // 0
    GreyQuad(0.009f, 0.009f, 0.124775f, -0.09f),  // 1
    GreyQuad(0.009f, 0.009f, 0.137775f, -0.09f),  // 2
    GreyQuad(0.009f, 0.009f, 0.150775f, -0.09f),  // 3
    GreyQuad(0.009f, 0.009f, 0.163775f, -0.09f),  // 4
    GreyQuad(0.009f, 0.009f, 0.179775f, -0.09f),  // 5
    GreyQuad(0.009f, 0.009f, 0.192775f, -0.09f),  // 6
    GreyQuad(0.009f, 0.009f, 0.205775f, -0.09f),  // 7
    GreyQuad(0.009f, 0.009f, 0.217775f, -0.09f),  // 8
    GreyQuad(0.009f, 0.009f, 0.234775f, -0.09f),  // 9
    GreyQuad(0.009f, 0.009f, 0.247775f, -0.09f),  // 10
    GreyQuad(0.009f, 0.009f, 0.260775f, -0.09f),  // 11
    GreyQuad(0.009f, 0.009f, 0.273775f, -0.09f),  // 12
    // Block of three by two to the right of the top row, the upper three rising above it.
    GreyQuad(0.009f, 0.008f, 0.28875f, -0.078f),  // 13
    GreyQuad(0.009f, 0.008f, 0.30275f, -0.078f),  // 14
    GreyQuad(0.009f, 0.008f, 0.31675f, -0.078f),  // 15
    GreyQuad(0.009f, 0.008f, 0.28875f, -0.09f),   // 16
    GreyQuad(0.009f, 0.008f, 0.30275f, -0.09f),   // 17
    GreyQuad(0.009f, 0.008f, 0.31675f, -0.09f),   // 18
    // Row of thirteen keys and a wide key.
    GreyQuad(0.01f, 0.01f, 0.107775f, -0.105f),  // 19
    GreyQuad(0.01f, 0.01f, 0.122775f, -0.105f),  // 20
    GreyQuad(0.01f, 0.01f, 0.137775f, -0.105f),  // 21
    GreyQuad(0.01f, 0.01f, 0.152775f, -0.105f),  // 22
    GreyQuad(0.01f, 0.01f, 0.167775f, -0.105f),  // 23
    GreyQuad(0.01f, 0.01f, 0.182775f, -0.105f),  // 24
    GreyQuad(0.01f, 0.01f, 0.197775f, -0.105f),  // 25
    GreyQuad(0.01f, 0.01f, 0.212775f, -0.105f),  // 26
    GreyQuad(0.01f, 0.01f, 0.227775f, -0.105f),  // 27
    GreyQuad(0.01f, 0.01f, 0.242775f, -0.105f),  // 28
    GreyQuad(0.01f, 0.01f, 0.257775f, -0.105f),  // 29
    GreyQuad(0.01f, 0.01f, 0.272775f, -0.105f),  // 30
    GreyQuad(0.01f, 0.01f, 0.287775f, -0.105f),  // 31
    GreyQuad(0.026f, 0.01f, 0.3105f, -0.105f),   // 32
    // Row with a key of 0.0195 and thirteen keys, "W" and "E" second and third.
    GreyQuad(0.0195f, 0.01f, 0.11275f, -0.12f),                     // 33
    GreyQuad(0.01f, 0.01f, 0.1325f, -0.12f),                        // 34
    MouseKeyboardQuad(0.01f, 0.01f, 0.1475f, -0.12f, ForwardSlot),  // 35
    MouseKeyboardQuad(0.01f, 0.01f, 0.1625f, -0.12f, ActionSlot),   // 36
    GreyQuad(0.01f, 0.01f, 0.1775f, -0.12f),                        // 37
    GreyQuad(0.01f, 0.01f, 0.1925f, -0.12f),                        // 38
    GreyQuad(0.01f, 0.01f, 0.2075f, -0.12f),                        // 39
    GreyQuad(0.01f, 0.01f, 0.2225f, -0.12f),                        // 40
    GreyQuad(0.01f, 0.01f, 0.2375f, -0.12f),                        // 41
    GreyQuad(0.01f, 0.01f, 0.2525f, -0.12f),                        // 42
    GreyQuad(0.01f, 0.01f, 0.2675f, -0.12f),                        // 43
    GreyQuad(0.01f, 0.01f, 0.2825f, -0.12f),                        // 44
    GreyQuad(0.01f, 0.01f, 0.2975f, -0.12f),                        // 45
    GreyQuad(0.01f, 0.01f, 0.3125f, -0.12f),                        // 46
    // Row with a key of 0.022, twelve keys ("A", "S", "D" first) and a key two and a half rows
    // tall whose top covers the right end of the row above; both are grey, so they read as one.
    GreyQuad(0.022f, 0.01f, 0.114f, -0.135f),                           // 47
    MouseKeyboardQuad(0.01f, 0.01f, 0.135f, -0.135f, StrafeLeftSlot),   // 48
    MouseKeyboardQuad(0.01f, 0.01f, 0.15f, -0.135f, BackwardSlot),      // 49
    MouseKeyboardQuad(0.01f, 0.01f, 0.165f, -0.135f, StrafeRightSlot),  // 50
    GreyQuad(0.01f, 0.01f, 0.18f, -0.135f),                             // 51
    GreyQuad(0.01f, 0.01f, 0.195f, -0.135f),                            // 52
    GreyQuad(0.01f, 0.01f, 0.21f, -0.135f),                             // 53
    GreyQuad(0.01f, 0.01f, 0.225f, -0.135f),                            // 54
    GreyQuad(0.01f, 0.01f, 0.24f, -0.135f),                             // 55
    GreyQuad(0.01f, 0.01f, 0.255f, -0.135f),                            // 56
    GreyQuad(0.01f, 0.01f, 0.27f, -0.135f),                             // 57
    GreyQuad(0.01f, 0.01f, 0.285f, -0.135f),                            // 58
    GreyQuad(0.01f, 0.01f, 0.3f, -0.135f),                              // 59
    GreyQuad(0.014f, 0.025f, 0.317f, -0.135f),                          // 60
    // Row with "Shift", eleven keys and a wide key.
    MouseKeyboardQuad(0.014f, 0.01f, 0.11f, -0.15f, SprintSlot),  // 61
    GreyQuad(0.01f, 0.01f, 0.1275f, -0.15f),                      // 62
    GreyQuad(0.01f, 0.01f, 0.1425f, -0.15f),                      // 63
    GreyQuad(0.01f, 0.01f, 0.1575f, -0.15f),                      // 64
    GreyQuad(0.01f, 0.01f, 0.1725f, -0.15f),                      // 65
    GreyQuad(0.01f, 0.01f, 0.1875f, -0.15f),                      // 66
    GreyQuad(0.01f, 0.01f, 0.2025f, -0.15f),                      // 67
    GreyQuad(0.01f, 0.01f, 0.2175f, -0.15f),                      // 68
    GreyQuad(0.01f, 0.01f, 0.2325f, -0.15f),                      // 69
    GreyQuad(0.01f, 0.01f, 0.2475f, -0.15f),                      // 70
    GreyQuad(0.01f, 0.01f, 0.2625f, -0.15f),                      // 71
    GreyQuad(0.01f, 0.01f, 0.2775f, -0.15f),                      // 72
    GreyQuad(0.036f, 0.01f, 0.3055f, -0.15f),                     // 73
    // Bottom row: four keys, the "Space" bar and three keys.
    GreyQuad(0.01f, 0.01f, 0.10775f, -0.165f),                     // 74
    GreyQuad(0.01f, 0.01f, 0.12275f, -0.165f),                     // 75
    GreyQuad(0.01f, 0.01f, 0.13775f, -0.165f),                     // 76
    GreyQuad(0.01f, 0.01f, 0.15275f, -0.165f),                     // 77
    MouseKeyboardQuad(0.07f, 0.01f, 0.19775f, -0.165f, JumpSlot),  // 78
    GreyQuad(0.01f, 0.01f, 0.24275f, -0.165f),                     // 79
    GreyQuad(0.01f, 0.01f, 0.25775f, -0.165f),                     // 80
    GreyQuad(0.01f, 0.01f, 0.27275f, -0.165f),                     // 81
    // Four short keys at the bottom right, one above three.
    GreyQuad(0.01f, 0.008f, 0.30275f, -0.163f),  // 82
    GreyQuad(0.01f, 0.008f, 0.28875f, -0.175f),  // 83
    GreyQuad(0.01f, 0.008f, 0.30275f, -0.175f),  // 84
    GreyQuad(0.01f, 0.008f, 0.31675f, -0.175f),  // 85
};
static_assert(std::size(KeyboardElements) == 86);

}  // namespace

void DrawKeyboardPanel(DrawList& list, float x, float y)
{
    DrawPanelElements(list, KeyboardElements, static_cast<int>(std::size(KeyboardElements)), x, y);
}
