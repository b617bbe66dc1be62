// The font objects of the program: the text library's factory and the "Arial" and "Courier"
// fonts, created by the LoadFonts start-up stage and released at exit. Only "Courier" draws (the
// performance overlay's text). Windows-only.
#pragma once

#include "base/result_code.h"
#include "gfx/draw_target.h"
#include "textlib/textlib_win32.h"

#include <cstdint>
#include <memory>

struct FontObjectsRecord {
    std::unique_ptr<textlib::TextFactory> factory;
    std::unique_ptr<textlib::GlyphFont> arial;
    std::unique_ptr<textlib::GlyphFont> courier;
};

extern FontObjectsRecord FontObjects;

// Creates the factory and the two fonts on GraphicsDevice's device. 0, or the failing call's code
// after its failure has been reported (console error line and "Error" box).
ResultCode LoadFonts();

// Releases the factory, then "Arial", then "Courier", each only if present.
void ReleaseFonts();

// Draws the lines with the "Courier" font on the immediate context, all of them in one draw:
// pixel (x, y) from the viewport's top-left corner, +y down, colour 0xAABBGGRR. Does nothing (and
// returns 0) before LoadFonts succeeded or after ReleaseFonts. Leaves the text library's pipeline
// state bound. Returns the map's result of the font's vertex buffer: on failure nothing is drawn.
HRESULT DrawOverlayLines(const TextLine* lines, uint32_t count);
