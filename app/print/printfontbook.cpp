/*
 * Prints a family's entry in the font book: a ruled heading, large title lines, running text and a
 * row for each font. measure goes through these blocks from the top, counts what fits and returns
 * a configuration for the rest, or null when everything found room. draw then walks down the frame
 * with those counts, so measure has to come first. Pages also need drawing in order, since draw
 * writes into nextConfig where the running text goes on.
 */
#include "print/printlayoutparts.h"

#include "print/captionfonts.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace PrintConfig;
using namespace TextEngine;
using namespace PrintDrawing;

namespace {

const QString kSampleLine = QStringLiteral(
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ&€1234567890");
const QString kRunningText = QStringLiteral(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ?&!abcdefghijklmnopqrstuvwxyz 0123456789 $12.34 €5,67 £8.90 "
    "Quattro são provençal jutro Kranz révènement Über the Joaquim groß niektóre Right vista "
    "dan førende wedstrijd vero merhaba ilmoituksia päcat beröra bandjesplakker bagger bau "
    "fenster tor fing mutter Horn berger Orange insert Outfit garbage amour number target Ovid "
    "rumour foot feet taste venture boat Hair ignore gamma eager storage Haus unfair vision "
    "numeration evergreen avenue Oversea button fruit gustation mountain rotate");

} // namespace

namespace PrintLayout {

// Compares what is still to be printed; characterOffset, continued and nextConfig may differ. When
// nothing fits, measure can hand on a configuration with the same content, and this comparison
// shows that no progress was made.
bool FontbookConfig::sameContent(const FontbookConfig &other) const
{
    return fonts == other.fonts && family == other.family && numTitleLines == other.numTitleLines
           && numRunningLines == other.numRunningLines;
}

FontbookModule::FontbookModule(std::shared_ptr<FontbookConfig> configuration)
    : PrintModule({}, nullptr), m_book(std::move(configuration))
{
}

// Only the frame is of use here: the configuration measure returns for the rest is dropped, so a
// caller that wants to continue the book needs measure itself.
std::optional<Component> FontbookModule::adjustHeightAndSetFrame(QRectF &frame)
{
    measure(frame);
    return std::nullopt;
}

std::shared_ptr<FontbookConfig> FontbookModule::measure(QRectF &frame)
{
    const double A = frame.height();
    auto next = std::make_shared<FontbookConfig>(*m_book);
    // The copy describes what follows this module, so it must not inherit this module's own
    // successor.
    next->nextConfig.reset();
    next->continued = false;
    // Content starts at 21, below the rule that draw puts at 16. The later tests for y > 21 ask
    // whether anything has been placed yet, and only then add a gap of 5.
    double y = 21;
    // On every way out the frame shrinks to the height used and is stored for draw.
    auto finish = [&](double height) {
        frame.setHeight(height);
        m_frame = frame;
    };
    const int n = std::min<int>(m_book->numTitleLines, m_book->fonts.size());
    for (int i = 0; i < n; ++i) {
        const double y2 = y + lineHeightWithLeading(*m_book->fonts[i], 24) * double(1.1f);
        if (y2 > A) {
            next->numTitleLines = n - m_drawTitleLines;
            finish(y);
            return next;
        }
        ++m_drawTitleLines;
        y = y2;
    }
    next->numTitleLines = 0;
    const int m = m_book->numRunningLines;
    if (m > 0 && !m_book->fonts.isEmpty()) {
        if (y > 21)
            y += 5;
        const double L = lineHeightWithLeading(*m_book->fonts.first(), 12) * double(1.1f);
        // With A = 200, y = 100 and L = 16 there is room for 6 lines; of 10 wanted, 4 go to the
        // next configuration. A line height of 0 gives no lines instead of a division by zero.
        const int fit = L > 0 ? std::max(0, int(std::floor((A - y) / L))) : 0;
        m_drawRunningLines = std::min(m, fit);
        if (m_drawRunningLines > 0) {
            y += L * m_drawRunningLines;
            next->numRunningLines = m - m_drawRunningLines;
        }
        // The font rows wait until the running text is complete, so the frame ends here even if a
        // row would still fit.
        if (next->numRunningLines > 0) {
            finish(y);
            return next;
        }
    }
    for (int k = 0; k < m_book->fonts.size(); ++k) {
        if (y > 21)
            y += 5;
        const double y2 = y + lineHeightWithLeading(*m_book->fonts[k], 14) * double(1.1f);
        if (y2 > A) {
            // Title and running lines are used up by now, so the next configuration begins with
            // the first font that found no room.
            next->fonts = m_book->fonts.mid(m_drawFonts);
            finish(y);
            return next;
        }
        y = y2;
        ++m_drawFonts;
    }
    finish(y);
    return nullptr;
}

void FontbookModule::draw(QPainter &painter) const
{
    const double B = m_frame.width();
    painter.save();
    painter.setPen(QPen(Qt::black, 0.2));
    painter.drawLine(QPointF(0, 1), QPointF(B, 1));
    painter.drawLine(QPointF(0, 16), QPointF(B, 16));
    CaptionInfo &title = CaptionFonts::shared().boldInfoWithSize(11);
    const ShapedText &familyLine = title.lineWithString(m_book->family);
    drawShaped(painter, familyLine, title.size(), QPointF(0, 12), 0, lineEndInside(familyLine, title.size(), B));
    if (m_book->continued) {
        CaptionInfo &bold8 = CaptionFonts::shared().boldInfoWithSize(8);
        drawShaped(painter, bold8.lineWithString(QCoreApplication::translate("Print", "Continued")),
                   bold8.size(), QPointF(200, 12));
    } else {
        // Yields the value all fonts share, "-" as soon as two differ, and an empty text when
        // there are no fonts.
        auto common = [this](const QString &getter) {
            std::optional<QString> value;
            for (const PrintFacePtr &face : m_book->fonts) {
                const QString own = face->info(getter);
                if (!value)
                    value = own;
                else if (*value != own)
                    return QStringLiteral("-");
            }
            return value.value_or(QString());
        };
        CaptionInfo &small = CaptionFonts::shared().infoWithSize(8);
        const QString designer = common(QStringLiteral("designer"));
        if (!designer.isEmpty()) {
            const ShapedText &line = small.lineWithString(designer);
            drawShaped(painter, line, small.size(), QPointF(200, 12), 0, lineEndInside(line, small.size(), B - 200));
        }
        const QString vendor = common(QStringLiteral("vendorName"));
        if (!vendor.isEmpty() && vendor != QCoreApplication::translate("Print", "Unknown")) {
            const ShapedText &line = small.lineWithString(vendor);
            // The start is worked out from the width of the kept glyphs, so a shortened vendor
            // name still ends at the right edge.
            const int keep = lineEndInside(line, small.size(), B);
            drawShaped(painter, line, small.size(), QPointF(B - line.width(0, keep, small.size()), 12), 0, keep);
        }
    }
    double y = 21;
    for (int i = 0; i < m_drawTitleLines && i < m_book->fonts.size(); ++i) {
        const PrintFace &face = *m_book->fonts[i];
        const double y2 = y + lineHeightWithLeading(face, 24) * double(1.1f);
        if (face.face) {
            const ShapedText sample = shape(face.face, kSampleLine, noKerning());
            // y2 is the bottom of the row; the baseline lies one descent above it to leave room
            // for the descenders.
            drawShaped(painter, sample, 24, QPointF(0, y2 - face.face->metrics(24).descent), 0,
                       lineEndInside(sample, 24, B));
        }
        y = y2;
    }
    if (m_drawRunningLines > 0 && !m_book->fonts.isEmpty()) {
        if (y > 21)
            y += 5;
        const PrintFace &face = *m_book->fonts.first();
        const double L = lineHeightWithLeading(face, 12) * double(1.1f);
        if (!face.face) {
            y += L * m_drawRunningLines;
        } else {
            int offset = m_book->characterOffset;
            // An offset within the last 10 characters would leave next to nothing to print, so the
            // text starts over.
            if (offset <= 0 || offset >= kRunningText.size() - 10)
                offset = 0;
            const TextLayout layout = layoutText(shape(face.face, kRunningText.mid(offset), noKerning()), 12, B);
            const double descent = face.face->metrics(12).descent;
            for (int i = 0; i < m_drawRunningLines; ++i) {
                // y moves on even when the layout has run out of lines, because measure has
                // already reserved the room.
                y += L;
                if (i < layout.lines.size()) {
                    const TextLine &line = layout.lines[i];
                    drawShaped(painter, layout.shaped, 12, QPointF(0, y - descent), line.firstGlyph,
                               lineEndInside(layout.shaped, 12, B, line.firstGlyph, line.endGlyph));
                }
            }
            // textStart counts from the shortened text, so the offset is added back: starting at
            // 100, a first undrawn line at 180 makes the next page begin at 280. This works only
            // while nextConfig has not been drawn itself.
            if (layout.lines.size() > m_drawRunningLines && m_book->nextConfig)
                m_book->nextConfig->characterOffset = offset + layout.lines[m_drawRunningLines].textStart;
        }
    }
    if (m_drawFonts > 0) {
        if (y > 21)
            y += 5;
        CaptionInfo &caption = CaptionFonts::shared().infoWithSize(7);
        for (int i = 0; i < m_drawFonts && i < m_book->fonts.size(); ++i) {
            const PrintFace &face = *m_book->fonts[i];
            y += lineHeightWithLeading(face, 14) * double(1.1f);
            const double baseline = y - (face.face ? face.face->metrics(14).descent : 0);
            drawShaped(painter, caption.lineWithString(face.style), caption.size(), QPointF(0, baseline));
            drawShaped(painter, caption.lineWithString(face.formatShort), caption.size(), QPointF(140, baseline));
            if (face.face) {
                // The sample column starts at 200, after the style at 0 and the format at 140, and
                // so has B - 200 to fit into.
                const ShapedText sample = shape(face.face, kSampleLine, noKerning());
                drawShaped(painter, sample, 14, QPointF(200, baseline), 0,
                           lineEndInside(sample, 14, B - 200));
            }
        }
    }
    painter.restore();
}

} // namespace PrintLayout
