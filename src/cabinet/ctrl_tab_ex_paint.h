#pragma once

// The glyphs of the tab window's scroll buttons, drawn by its painters.

#include "platform/drawing.h"

// Colour types of the glyphs: 0 black (the button-text colour), 1 gray, 2 light gray,
// 4 dark gray, any other white.
COLORREF TabGlyphColour(int colour_type);
// Draws glyph `glyph` (20-23 and 29-32 exist) with its top-left at `at`, scaled to `size`
// (0 = 9 x 9). Unknown glyphs draw nothing; returns whether something was drawn.
bool DrawTabGlyph(Canvas& dc, int glyph, Point at, int colour_type, int size = 0);
