/*
 * Draws the strip above or below a page's content: an optional picture, then custom text and a
 * page number over it. A band exists only for an enabled component with a positive height, and
 * draw() reads that stored component again for picture, texts and positions. Picture and texts
 * share one rule for their horizontal place, which may depend on whether the page number is even
 * or odd.
 */
#include "print/printlayoutparts.h"

#include "print/captionfonts.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

using namespace PrintConfig;
using namespace TextEngine;
using namespace PrintDrawing;

namespace PrintLayout {

std::optional<HeaderFooterBand> HeaderFooterBand::create(const Component &component)
{
    const double height = double(intValue(component, QStringLiteral("height")));
    if (!boolValue(component, QStringLiteral("enabled")) || height <= 0)
        return std::nullopt;
    HeaderFooterBand band;
    band.m_config = component;
    band.m_height = height;
    // A component of another type than Header counts as a footer, which decides the baseline in
    // draw().
    band.m_header = componentType(component) == Header;
    return band;
}

// Position 1 centres, 2 goes right, 3 goes right on even pages, 4 on odd ones; the rest stay left.
// An object 100 wide in a width of 500 gets 200 for position 1 and 399 for position 2, while
// position 3 gives 399 on page 2 and 0 on page 3.
double HeaderFooterBand::xOffset(double objectWidth, int position, int pageNumber, double totalWidth)
{
    const bool even = pageNumber % 2 == 0;
    if (position == 1)
        return (totalWidth - objectWidth) / 2;
    if (position == 2 || (position == 3 && even) || (position == 4 && !even))
        return totalWidth - objectWidth - 1;
    return 0;
}

QString HeaderFooterBand::pageNumberText(int pageNumber, int totalPages, bool showTotal)
{
    if (showTotal)
        return QCoreApplication::translate("Print", "%1 of %2").arg(pageNumber).arg(totalPages);
    return QString::number(pageNumber);
}

void HeaderFooterBand::draw(QPainter &painter, const QRectF &rect, int pageNumber, int totalPages) const
{
    if (totalPages <= 0)
        return;
    painter.save();
    painter.translate(rect.topLeft());
    const double W = rect.width();
    if (boolValue(m_config, QStringLiteral("showBackgroundImage"))) {
        const QString path = stringValue(m_config, QStringLiteral("backgroundImageValue"));
        QImageReader reader(path);
        const QImage image = path.isEmpty() ? QImage() : reader.read();
        if (!image.isNull()) {
            QSizeF size = image.size();
            const QSizeF band(W, m_height);
            // Mode 0 only shrinks, 1 stretches, 3 fits up or down, others keep the pixel size. In
            // a band of 500 by 50, a picture of 100 by 20 stays as it is under 0 and becomes 250
            // by 50 under 3.
            switch (intValue(m_config, QStringLiteral("backgroundImageScaling"))) {
            case 0:
                if (size.width() > W || size.height() > m_height)
                    size.scale(band, Qt::KeepAspectRatio);
                break;
            case 1:
                size = band;
                break;
            case 3:
                size.scale(band, Qt::KeepAspectRatio);
                break;
            default:
                break;
            }
            const double x = xOffset(size.width(), int(intValue(m_config, QStringLiteral("backgroundImagePosition"))),
                                     pageNumber, W);
            const qint64 vertical = intValue(m_config, QStringLiteral("backgroundImageVerticalPosition"));
            const double y = vertical == 0 ? 0 : vertical == 2 ? m_height - size.height() : (m_height - size.height()) / 2;
            painter.drawImage(QRectF(QPointF(x, y), size), image);
        }
    }
    const bool showText = boolValue(m_config, QStringLiteral("showCustomText"));
    const bool showNumbers = boolValue(m_config, QStringLiteral("showPageNumbers"));
    if (showText || showNumbers) {
        // Clamped while still signed, because a negative number cast to unsigned first would
        // become huge.
        const unsigned size = unsigned(std::clamp<qint64>(intValue(m_config, QStringLiteral("textSize")), 0, 500));
        CaptionInfo &info = CaptionFonts::shared().infoWithSize(size);
        // Header text hangs from the band's top, footer text stands on its bottom: height 40 and
        // descender 3 give a baseline of 36.
        const double baseline = m_header ? info.ascender() : m_height - info.descender() - 1;
        auto place = [&](const QString &text, const QString &positionKey) {
            const ShapedText &line = info.lineWithString(text);
            // Glyphs beyond the band's width are dropped, and the width of the kept ones decides
            // the alignment.
            const int keep = lineEndInside(line, info.size(), W);
            const double width = line.width(0, keep, info.size());
            drawShaped(painter, line, info.size(),
                       QPointF(xOffset(width, int(intValue(m_config, positionKey)), pageNumber, W), baseline), 0, keep);
        };
        if (showText)
            place(stringValue(m_config, QStringLiteral("customTextValue")), QStringLiteral("customTextPosition"));
        if (showNumbers)
            place(pageNumberText(pageNumber, totalPages, boolValue(m_config, QStringLiteral("showTotalPageNumbers"))),
                  QStringLiteral("pageNumbersPosition"));
    }
    painter.restore();
}

} // namespace PrintLayout
