/*
 * Renders a badge of icon and text once into an image, which paintEvent() then only copies to the
 * middle of the widget. createBadgeFor() words the text through textFor() and passes it to
 * createBadgeWithString(), which does the drawing and also sets the accessible description. Until
 * one of them has run, m_badge is null and nothing is painted.
 */
#include "browser/widgets/conflictviews.h"

#include "additions/localization.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

FontActionStatusView::FontActionStatusView(QWidget *parent) : QWidget(parent)
{
    // Clicks and scrolling go to what lies under the badge.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(tr("Activity"));
}

QString FontActionStatusView::textFor(qint64 count, int type)
{
    const bool activating = type == 0;
    // Only a count of 1 has its own wording; 0 takes the plural, and 3 with type 0 gives
    // "Activating 3 Fonts..." before translation.
    if (count == 1)
        return activating ? localizedString("Activating one Font...") : localizedString("Deactivating one Font...");
    const QString format = activating ? localizedString("Activating %d Fonts...")
                                      : localizedString("Deactivating %d Fonts...");
    return QString(format).replace(QLatin1String("%d"), QString::number(count));
}

void FontActionStatusView::createBadgeFor(qint64 count, int type)
{
    createBadgeWithString(textFor(count, type));
}

void FontActionStatusView::createBadgeWithString(const QString &text)
{
    QFont font = QApplication::font();
    font.setPixelSize(20);
    font.setBold(true);
    const QFontMetricsF metrics(font);
    const qreal tw = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    const qreal th = metrics.height();
    // The text starts at 52, so 100 of text makes a badge 167 by 52 and leaves 15 free at its
    // right.
    const QSizeF size(32 + tw + 35, 32 + 20);
    const qreal ratio = 2.0;
    QImage badge((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so the drawing below uses logical units while the image
    // holds twice as many pixels each way.
    badge.setDevicePixelRatio(ratio);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.fillPath([&] {
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), size), 10, 10);
        return path;
    }(), QColor(0, 0, 0, int(0.45 * 255)));
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("preferences-desktop-font"));
    icon.paint(&painter, QRect(10, 10, 32, 32));
    const QRectF textRect(32 + 20, std::floor(size.height() / 2) - std::floor(th / 2), size.width() - 32 - 20, th);
    painter.setFont(font);
    // The shadow below the white text.
    painter.setPen(QColor(0, 0, 0, 160));
    painter.drawText(textRect.translated(0, 2), Qt::AlignLeft | Qt::AlignTop, text);
    painter.setPen(Qt::white);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
    painter.end();
    m_badge = badge;
    setAccessibleDescription(text);
}

QPointF FontActionStatusView::badgeOrigin() const
{
    // The image's size is in pixels; dividing by its ratio gives the logical size. The origin is
    // negative when the badge is larger than the widget.
    const QSizeF size = QSizeF(m_badge.size()) / m_badge.devicePixelRatio();
    return {width() / 2.0 - size.width() / 2, height() / 2.0 - size.height() / 2};
}

void FontActionStatusView::paintEvent(QPaintEvent *)
{
    if (m_badge.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(badgeOrigin(), m_badge);
}
