#pragma once

#include "print/textengine.h"

#include <QPainterPath>

// Glyph outlines and sizes for the inspection views, from the text engine's faces.
namespace GlyphDrawing {

// Largest point size a view draws at, so that a huge size cannot exhaust memory.
constexpr double kLargestSize = 1000;
double clampedSize(double size);

// The glyph's outline at the pixel size with its origin on the baseline, y downwards; empty
// without a platform font (no GUI application) or for a blank.
QPainterPath glyphPath(const TextEngine::Face &face, uint32_t glyph, double pixelSize);
// The size at which the face's line box (ascent + descent) fills factor × height, floored.
double fontSizeForHeight(const TextEngine::Face &face, double height, double factor);
// The x-height: the face's own value, else the top of its "x", else the engine's guess.
double xHeight(const TextEngine::Face &face, double pixelSize);
// A face that has the character, as fontconfig's fallback finds it; null when none.
TextEngine::FacePtr substituteFaceFor(char32_t character);

} // namespace GlyphDrawing
