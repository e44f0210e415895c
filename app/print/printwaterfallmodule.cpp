/*
 * Prints one sample text at a list of sizes, one row per size with the size as its label.
 * Measuring decides how many rows fit and how wide the label column is; drawing relies on both, so
 * it must come after measuring. Sizes that do not fit move on in a continuation component.
 */
#include "print/printlayoutparts.h"

#include "print/captionfonts.h"

#include <QPainter>

#include <algorithm>

using namespace PrintConfig;
using namespace TextEngine;
using namespace PrintDrawing;

namespace PrintLayout {

namespace {

class WaterfallModule : public PrintModule
{
public:
    using PrintModule::PrintModule;
    int type() const override { return 3; }

    // The label height is the minimum, so tiny sizes do not make labels overlap; without a face it
    // is the whole height.
    double rowHeight(double size, double labelHeight) const
    {
        if (!m_face || !m_face->face)
            return labelHeight;
        const FaceMetrics metrics = m_face->face->metrics(size);
        return std::max(metrics.ascent + metrics.descent, labelHeight);
    }

    // The row count and label width build up from zero, so measure a module once.
    std::optional<Component> adjustHeightAndSetFrame(QRectF &frame) override
    {
        CaptionInfo &label = CaptionFonts::shared().infoWithSize(0);
        const double L = label.lineHeight();
        const QStringList sizes = stringList(m_configuration, QStringLiteral("waterfallSizes"));
        double y = 0;
        for (int i = 0; i < sizes.size(); ++i) {
            const double gap = i > 0 ? 5 : 0;
            const double h = rowHeight(sizes[i].toDouble(), L);
            // The gap belongs to the row below it, so none trails the last row. With 40 points
            // free and rows of 12, 20 and 30, the second ends at 12 + 5 + 20 = 37; the third would
            // need 72, so the height becomes 37 and the third size is carried on.
            if (y + gap + h > frame.height()) {
                frame.setHeight(y);
                m_frame = frame;
                Component next = m_configuration;
                next.insert(QStringLiteral("waterfallSizes"), QVariant(sizes.mid(i)));
                return next;
            }
            y += gap;
            m_maxLabelWidth = std::max(m_maxLabelWidth, label.lineWithString(sizes[i]).width(label.size()));
            ++m_linesToDraw;
            y += h;
        }
        frame.setHeight(y);
        m_frame = frame;
        return std::nullopt;
    }

    void draw(QPainter &painter) const override
    {
        CaptionInfo &label = CaptionFonts::shared().infoWithSize(0);
        const double L = label.lineHeight();
        const QStringList sizes = stringList(m_configuration, QStringLiteral("waterfallSizes"));
        const QString text = stringValue(m_configuration, QStringLiteral("waterfallText"));
        ShapedText sample;
        if (m_face && m_face->face)
            sample = shape(m_face->face, text);
        double y = 0;
        // The configuration still lists the sizes passed on to the continuation, so the measured
        // count ends the loop.
        for (int i = 0; i < m_linesToDraw && i < sizes.size(); ++i) {
            const double s = sizes[i].toDouble();
            const double d = m_face && m_face->face ? m_face->face->metrics(s).descent : 0;
            const double h = rowHeight(s, L);
            // The descent is kept free at the row's bottom; label and sample share this baseline.
            const double baseline = y + h - d;
            const ShapedText &labelLine = label.lineWithString(sizes[i]);
            drawShaped(painter, labelLine, label.size(),
                       QPointF(m_maxLabelWidth - labelLine.width(label.size()), baseline));
            if (!sample.isEmpty()) {
                // The sample starts 10 points right of the label column: with a frame of 500 and
                // labels 20 wide, it begins at 30 and has 470. Text beyond that is cut, not
                // wrapped.
                const int keep = lineEndInside(sample, s, m_frame.width() - m_maxLabelWidth - 10);
                drawShaped(painter, sample, s, QPointF(m_maxLabelWidth + 10, baseline), 0, keep);
            }
            y += h + 5;
        }
    }

private:
    int m_linesToDraw = 0;
    double m_maxLabelWidth = 0;
};

} // namespace

std::unique_ptr<PrintModule> makeWaterfallModule(const Component &component, const PrintFacePtr &face)
{
    return std::make_unique<WaterfallModule>(component, face);
}

} // namespace PrintLayout
