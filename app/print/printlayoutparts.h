#pragma once

// What the print modules' layouts share: drawing shaped text, fitting it, and the makers of the
// modules the layout composes. Only the layout's own files include this.

#include "print/printlayout.h"
#include "print/textengine.h"

#include <QPointF>
#include <QRawFont>

#include <memory>

class QPainter;

namespace PrintDrawing {

// The raw font of a face registered with the font database while a document is written.
QRawFont registeredRawFont(const TextEngine::FacePtr &face, double size);

double lineHeightWithLeading(const PrintFace &face, double size);

// The face's glyphs; characters it lacks come from the system face, dimmed to half.
void drawShaped(QPainter &painter, const TextEngine::ShapedText &shaped, double size, QPointF baseline,
                int from = 0, int to = -1);
void drawFallback(QPainter &painter, const TextEngine::ShapedText &shaped, double size, QPointF baseline,
                  int from, int to);

bool isHardBreak(QChar c);
// The last line of the text or of a paragraph keeps its natural width when justified.
bool endsParagraph(const TextEngine::TextLayout &layout, int lineIndex);
// A line spread over the width: the space left over goes into its word spaces.
void drawJustified(QPainter &painter, const TextEngine::ShapedText &shaped, double size, double baseline,
                   const TextEngine::TextLine &line, double width);
// The glyph count of the shaped text that fits in the width.
int glyphsFitting(const TextEngine::ShapedText &shaped, double size, double width);
// The end of glyphs [from, to) drawn on a line of the width: all of them when they fit, else
// the last whole word whose ink and advances stay inside (trailing spaces dropped), else, for
// one word wider than the line, the last whole glyph. Never past the width.
int lineEndInside(const TextEngine::ShapedText &shaped, double size, double width, int from = 0, int to = -1);
TextEngine::ShapeOptions noKerning();

} // namespace PrintDrawing

namespace PrintLayout {

std::unique_ptr<PrintModule> makeInfoModule(const PrintConfig::Component &component, const PrintFacePtr &face);
std::unique_ptr<PrintModule> makeWaterfallModule(const PrintConfig::Component &component, const PrintFacePtr &face);
std::unique_ptr<PrintModule> makeCustomTextModule(const PrintConfig::Component &component, const PrintFacePtr &face);
std::unique_ptr<PrintModule> makeCharactersModule(const PrintConfig::Component &component, const PrintFacePtr &face);

} // namespace PrintLayout
