/*
 * Lays out and paints a table of a face's characters, split over as many frames as it takes.
 * adjustHeightAndSetFrame runs first: it reads the configuration, fixes the cell sizes, collects
 * what fits into the available height and answers a configuration for the rest, if there is one.
 * draw then replays the collected lists, range by range, each as a title band with a grid of cells
 * below. Both depend on the same fixed measures, 20 for the title band and 20 for the gap after a
 * range, so these must change together.
 */
#include "print/printlayoutparts.h"

#include "print/componentediting.h"
#include "print/captionfonts.h"

#include <QRawFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace PrintConfig;
using namespace TextEngine;
using namespace PrintDrawing;

namespace PrintLayout {

namespace {

class CharactersModule : public PrintModule
{
public:
    using PrintModule::PrintModule;
    int type() const override { return 2; }

    // On entry the frame's height is the space available; on return it is the height used, 0 when
    // nothing was placed. The draw lists are appended to and not cleared, so this is meant to run
    // once per module.
    std::optional<Component> adjustHeightAndSetFrame(QRectF &frame) override
    {
        const double A = frame.height();
        frame.setHeight(0);
        m_frame = frame;
        if (!m_face || !m_face->face)
            return std::nullopt;
        const std::vector<char32_t> &characters = m_face->characters();
        m_showHtml = boolValue(m_configuration, QStringLiteral("showHtml"));
        m_showUnicode = boolValue(m_configuration, QStringLiteral("showUnicode"));
        m_showKeystroke = boolValue(m_configuration, QStringLiteral("showKeystroke"));
        m_infoLines = int(m_showHtml) + int(m_showUnicode) + int(m_showKeystroke);
        const qint64 firstSkip = std::max<qint64>(0, intValue(m_configuration, QStringLiteral("ignoreNumberOfCharacters")));
        qint64 skip = firstSkip;
        // A missing value reads as 0 and becomes 3, so the divisions by m_cellsPerRow cannot hit
        // zero.
        m_cellsPerRow = int(std::clamp<qint64>(intValue(m_configuration, QStringLiteral("cellsPerRow")), 3, 1000));
        m_cellWidth = frame.width() / m_cellsPerRow;
        m_infoFontSize = m_cellWidth >= 32 ? 5 : 4;
        if (m_infoLines >= 2 && m_cellWidth / m_infoLines > 40)
            m_infoLines = 1;
        m_infoHeight = m_infoLines * m_infoFontSize + 2;
        // A square for the glyph with the info band below it. A frame 500 wide with 20 cells per
        // row gives a cell width of 25, font size 4 and, with one info line, a height of 25 + 6 =
        // 31.
        m_cellHeight = m_cellWidth + m_infoHeight;

        // An empty entry stands for the face's glyph variants. Duplicates collapse into one at the
        // end, so the variants are listed once and after the character ranges.
        QStringList ranges = stringList(m_configuration, QStringLiteral("selectedUnicodeRanges"));
        if (ranges.removeAll(QString()) > 0)
            ranges.append(QString());
        double used = 0;
        std::optional<Component> next;
        for (int index = 0; index < ranges.size(); ++index) {
            const QString &range = ranges[index];
            // The rest of the job as a configuration of its own: the ranges from this one on, and
            // how many entries of the first to pass over.
            auto continuation = [&](qint64 ignore) {
                Component component = m_configuration;
                component.insert(QStringLiteral("selectedUnicodeRanges"), QVariant(ranges.mid(index)));
                component.insert(QStringLiteral("ignoreNumberOfCharacters"), ignore);
                return component;
            };
            // A range is started only with room for its title band and one full row, so the cut
            // further down keeps at least one row.
            if (A - used < m_cellHeight + 20) {
                next = continuation(0);
                break;
            }
            const size_t charsBefore = m_charsToDraw.size();
            const size_t glyphsBefore = m_glyphVariantsToDraw.size();
            qint64 count = 0;
            if (!range.isEmpty()) {
                qint64 location = 0;
                qint64 length = 0;
                if (parseRange(range, &location, &length)) {
                    const qint64 first = std::max<qint64>(location, 1);
                    // The end is inclusive: {65, 25} covers 65 to 90. parseRange allows 18 digits
                    // at most, so the sum cannot overflow.
                    const qint64 last = std::min<qint64>(location + length, 0x10FFFF);
                    // Only the face's characters are visited, so a range of any size is cheap.
                    for (auto it = std::lower_bound(characters.begin(), characters.end(), char32_t(first));
                         it != characters.end() && qint64(*it) <= last; ++it) {
                        // Control characters are passed over before skip is counted down, so skip
                        // and count refer to the same entries.
                        if (*it < 32 || *it == 127)
                            continue;
                        if (skip > 0) {
                            --skip;
                            continue;
                        }
                        m_charsToDraw.push_back(*it);
                        ++count;
                    }
                }
            } else {
                const std::vector<uint32_t> &variants = m_face->glyphVariants();
                if (qint64(variants.size()) > skip) {
                    m_glyphVariantsToDraw.insert(m_glyphVariantsToDraw.end(), variants.begin() + skip, variants.end());
                    count = qint64(variants.size()) - skip;
                }
            }
            if (count == 0)
                continue;
            qint64 rows = (count + m_cellsPerRow - 1) / m_cellsPerRow;
            double need = rows * m_cellHeight;
            if (A - (used + 20) < need) {
                // Only whole rows are kept. The entries beyond them are cut from the list again
                // and collected anew by the continuation.
                rows = qint64(std::floor((A - (used + 20)) / m_cellHeight));
                count = rows * m_cellsPerRow;
                need = rows * m_cellHeight;
                m_charsToDraw.resize(range.isEmpty() ? m_charsToDraw.size() : charsBefore + count);
                if (range.isEmpty())
                    m_glyphVariantsToDraw.resize(glyphsBefore + count);
                // The number to pass over counts from the start of the range, so what this part
                // already passed over is added: 40 before and 3 rows of 20 here give 100.
                next = continuation(m_cellsPerRow * rows + (index == 0 ? firstSkip : 0));
            }
            m_rangesToDraw.push_back(RangeEntry{range, int(rows), count});
            used += 20 + need + 20;
            if (next)
                break;
            skip = 0;
        }
        // Takes off the gap after the last range; with nothing placed, the result is held at 0.
        frame.setHeight(std::max(0.0, std::ceil(used - 20)));
        m_frame = frame;
        return next;
    }

    void draw(QPainter &painter) const override
    {
        if (!m_face || !m_face->face || m_rangesToDraw.empty())
            return;
        CaptionInfo &title = CaptionFonts::shared().infoWithSize(0);
        CaptionInfo &caption = CaptionFonts::shared().infoWithSize(m_infoFontSize);
        const FaceMetrics unit = m_face->face->metrics(1);
        if (unit.lineHeight() <= 0)
            return;
        // The cell without its info band is a square, and the line height fills 70 percent of it:
        // a square of 24 and a unit line height of 1.2 give size 14.
        const double g = (m_cellHeight - m_infoHeight) * 0.7 / unit.lineHeight();
        const double glyphBaseline = unit.ascent * g * 1.3;
        const double B = m_frame.width();
        QPainterPath rules;
        double y0 = 0;
        // The lists run on across the ranges, so these positions are not reset per range; they
        // must advance for a glyph even if it cannot be drawn.
        size_t nextChar = 0;
        size_t nextGlyph = 0;
        for (const RangeEntry &entry : m_rangesToDraw) {
            const ShapedText &rangeName = title.lineWithString(nameForRange(entry.range));
            drawShaped(painter, rangeName, title.size(), QPointF(5, y0 + 14), 0,
                       lineEndInside(rangeName, title.size(), B - 5));
            rules.addRect(QRectF(0, y0, B, 20));
            for (int r = 1; r <= entry.rows; ++r) {
                const double y = y0 + 20 + r * m_cellHeight;
                rules.moveTo(0, y);
                rules.lineTo(B, y);
                if (m_infoLines > 0) {
                    rules.moveTo(0, y - m_infoHeight);
                    rules.lineTo(B, y - m_infoHeight);
                }
            }
            for (int k = 0; k <= m_cellsPerRow; ++k) {
                rules.moveTo(k * m_cellWidth, y0 + 20);
                rules.lineTo(k * m_cellWidth, y0 + 20 + entry.rows * m_cellHeight);
            }
            for (qint64 cell = 0; cell < entry.chars; ++cell) {
                const int row = int(cell / m_cellsPerRow);
                const int col = int(cell % m_cellsPerRow);
                const double left = col * m_cellWidth;
                const double top = y0 + 20 + row * m_cellHeight;
                if (entry.range.isEmpty()) {
                    if (nextGlyph >= m_glyphVariantsToDraw.size())
                        break;
                    const uint32_t glyph = m_glyphVariantsToDraw[nextGlyph++];
                    const QRawFont raw = m_face->face->rawFont(g);
                    if (!raw.isValid())
                        continue;
                    const double advance = m_face->face->advanceOfGlyph(glyph, g);
                    QGlyphRun run;
                    run.setRawFont(raw);
                    run.setGlyphIndexes({quint32(glyph)});
                    run.setPositions({QPointF(left + (m_cellWidth - advance) / 2, top + glyphBaseline)});
                    painter.drawGlyphRun(QPointF(0, 0), run);
                    continue;
                }
                if (nextChar >= m_charsToDraw.size())
                    break;
                const char32_t c = m_charsToDraw[nextChar++];
                const ShapedText shaped = shape(m_face->face, characterString(c));
                drawShaped(painter, shaped, g, QPointF(left + (m_cellWidth - shaped.width(g)) / 2, top + glyphBaseline));
                if (m_infoLines == 0)
                    continue;
                // Info lines stack upwards from the cell's bottom: keystroke, then HTML, then
                // Unicode. A missing text still takes its line, so the same kind of text stays at
                // the same height in each cell.
                double yc = y0 + 20 + (row + 1) * m_cellHeight - 2;
                auto drawInfo = [&](const QString &text) {
                    if (!text.isEmpty()) {
                        const ShapedText &line = caption.lineWithString(text);
                        drawShaped(painter, line, caption.size(),
                                   QPointF(left + (m_cellWidth - line.width(caption.size())) / 2, yc));
                    }
                    yc -= m_infoFontSize;
                };
                if (m_showKeystroke)
                    drawInfo(keystrokeStringForCharacter(c));
                if (m_showHtml)
                    drawInfo(htmlStringForCharacter(c));
                if (m_showUnicode)
                    drawInfo(unicodeStringForCharacter(c));
            }
            y0 += 20 + entry.rows * m_cellHeight + 20;
        }
        // The rules were gathered in one path and are stroked once, above the glyphs; NoBrush
        // keeps the title boxes from being filled.
        painter.save();
        painter.setPen(QPen(Qt::black, 0.1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rules);
        painter.restore();
    }

private:
    struct RangeEntry
    {
        QString range;
        int rows = 0;
        qint64 chars = 0;
    };
    int m_cellsPerRow = 3;
    int m_infoLines = 0;
    unsigned m_infoFontSize = 4;
    double m_cellWidth = 0;
    double m_cellHeight = 0;
    double m_infoHeight = 0;
    bool m_showHtml = false;
    bool m_showUnicode = false;
    bool m_showKeystroke = false;
    std::vector<RangeEntry> m_rangesToDraw;
    std::vector<uint32_t> m_glyphVariantsToDraw;
    std::vector<char32_t> m_charsToDraw;
};

} // namespace

std::unique_ptr<PrintModule> makeCharactersModule(const Component &component, const PrintFacePtr &face)
{
    return std::make_unique<CharactersModule>(component, face);
}

} // namespace PrintLayout
