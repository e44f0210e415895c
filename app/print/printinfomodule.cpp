/*
 * Lays out and draws a two-column table of font information, with right-aligned bold titles and
 * wrapped values beside them. Measuring shapes the titles, breaks the values into lines and stores
 * both; drawing walks the stored vectors with the same line height and gaps, so the two must
 * change together. When the frame is too low, measuring hands back a copy of the component holding
 * the titles still to be placed, which the paginator lays out as a new module.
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

namespace PrintLayout {

namespace {

class InfoModule : public PrintModule
{
public:
    using PrintModule::PrintModule;
    int type() const override { return 1; }

    // Has to run before draw(), and once per module, since the vectors are only appended to.
    // Returns the component for the rest, or nothing when all values are done.
    std::optional<Component> adjustHeightAndSetFrame(QRectF &frame) override
    {
        const qint64 maxLines = std::max<qint64>(0, intValue(m_configuration, QStringLiteral("maxLines")));
        m_size = unsigned(std::clamp<qint64>(intValue(m_configuration, QStringLiteral("textSize")), 0, 500));
        CaptionInfo &regular = CaptionFonts::shared().infoWithSize(m_size);
        CaptionInfo &bold = CaptionFonts::shared().boldInfoWithSize(m_size);
        const double T = regular.size();
        const QStringList infos = stringList(m_configuration, QStringLiteral("infos"));
        QStringList values;
        for (const QString &title : infos) {
            const QString getter = getterForInformationTitle(title);
            const QString value = getter.isEmpty() || !m_face ? QString() : m_face->info(getter);
            values.append(value);
            // Empty values get no title line either, so m_titleLines and m_valueFrames keep
            // matching indexes.
            if (value.isEmpty())
                continue;
            const ShapedText &line = bold.lineWithString(QCoreApplication::translate("LocalizableSpecial", title.toUtf8().constData()));
            m_titleLines.push_back(line);
            m_titleWidths.push_back(line.width(bold.size()));
            m_maxTitleWidth = std::max(m_maxTitleWidth, m_titleWidths.back());
        }
        const double W = std::max(1.0, frame.width() - m_maxTitleWidth - 5);
        const double P = T + 1;
        const double available = frame.height();
        double used = 0;
        int skipped = 0;
        for (const QString &value : values) {
            if (value.isEmpty()) {
                ++skipped;
                continue;
            }
            TextLayout layout = layoutText(shape(regular.face(), value), T, W);
            const qint64 n = layout.lines.size();
            // Lines that still fit, with 5 kept for the gap below. With a line height of 11, a
            // height of 100 and 60 used, floor(35 / 11) gives 3.
            qint64 fit = qint64(std::floor((available - used - 5) / P));
            fit = std::max<qint64>(fit, 0);
            // Tells running out of room from reaching maxLines; only the first leads to a
            // continuation. With 5 lines, room for 3 and maxLines 10, space is the limit and 3
            // lines are allowed.
            const bool spaceIsLimit = fit < n && fit < maxLines;
            const qint64 allowed = spaceIsLimit ? fit : maxLines;
            if (allowed > 0) {
                ValueFrame valueFrame;
                valueFrame.layout = layout;
                if (n > allowed) {
                    // The last allowed line is taken out of the layout and shaped anew with an
                    // ellipsis: 3 allowed lines become 2 normal ones and the marked one.
                    valueFrame.layout.lines = layout.lines.mid(0, allowed - 1);
                    const TextLine &cut = layout.lines.at(allowed - 1);
                    valueFrame.lastLine = shape(regular.face(), value.mid(cut.textStart, cut.textLength).trimmed() + QChar(0x2026));
                    valueFrame.lastLineGlyphs = glyphsFitting(valueFrame.lastLine, T, W);
                    valueFrame.truncationToken = regular.truncationToken();
                    valueFrame.hasLastLine = true;
                    used += allowed * P + 5;
                } else {
                    used += n * P + 5;
                }
                m_valueFrames.push_back(std::move(valueFrame));
            }
            if (spaceIsLimit) {
                Component next = m_configuration;
                // Titles already dealt with are the placed ones plus the empty ones. A value cut
                // for space counts as placed, so its remaining lines are not carried over; one
                // with no room for a single line is tried again.
                next.insert(QStringLiteral("infos"),
                            QVariant(infos.mid(int(m_valueFrames.size()) + skipped)));
                // The frame keeps its full height here, which makes the paginator turn the page.
                m_frame = frame;
                return next;
            }
        }
        frame.setHeight(used);
        m_frame = frame;
        return std::nullopt;
    }

    void draw(QPainter &painter) const override
    {
        CaptionInfo &regular = CaptionFonts::shared().infoWithSize(m_size);
        CaptionInfo &bold = CaptionFonts::shared().boldInfoWithSize(m_size);
        const double T = regular.size();
        const double W = std::max(1.0, m_frame.width() - m_maxTitleWidth - 5);
        double y = 0;
        // Titles were shaped for all values before the room was known, so there can be more of
        // them than value frames.
        for (size_t i = 0; i < m_valueFrames.size() && i < m_titleLines.size(); ++i) {
            drawShaped(painter, m_titleLines[i], bold.size(),
                       QPointF(m_maxTitleWidth - m_titleWidths[i], y + T + 1));
            const ValueFrame &frame = m_valueFrames[i];
            for (const TextLine &line : frame.layout.lines) {
                y += T + 1;
                drawShaped(painter, frame.layout.shaped, T, QPointF(m_maxTitleWidth + 5, y), line.firstGlyph,
                           lineEndInside(frame.layout.shaped, T, W, line.firstGlyph, line.endGlyph));
            }
            if (frame.hasLastLine) {
                y += T + 1;
                const int all = frame.lastLine.glyphs().size();
                // If the line with its ellipsis fits, it is drawn whole. Otherwise glyphs are
                // dropped until the truncation token fits behind them.
                if (frame.lastLineGlyphs >= all) {
                    drawShaped(painter, frame.lastLine, T, QPointF(m_maxTitleWidth + 5, y));
                } else {
                    // Cut at the end: as much as fits before the truncation token.
                    const double token = frame.truncationToken.width(T);
                    const int keep = glyphsFitting(frame.lastLine, T, W - token);
                    drawShaped(painter, frame.lastLine, T, QPointF(m_maxTitleWidth + 5, y), 0, keep);
                    drawShaped(painter, frame.truncationToken, T,
                               QPointF(m_maxTitleWidth + 5 + frame.lastLine.width(0, keep, T), y));
                }
            }
            y += 5;
        }
    }

private:
    struct ValueFrame
    {
        TextLayout layout;
        ShapedText lastLine;
        ShapedText truncationToken;
        int lastLineGlyphs = 0;
        bool hasLastLine = false;
    };
    // Kept from measuring, so that draw() fetches fonts of the same size.
    unsigned m_size = 0;
    double m_maxTitleWidth = 0;
    std::vector<ShapedText> m_titleLines;
    std::vector<double> m_titleWidths;
    std::vector<ValueFrame> m_valueFrames;
};

} // namespace

std::unique_ptr<PrintModule> makeInfoModule(const Component &component, const PrintFacePtr &face)
{
    return std::make_unique<InfoModule>(component, face);
}

} // namespace PrintLayout
