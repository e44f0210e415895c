#pragma once

#include "widgetrenders.h"

#include "inspect/widgets/smallinfotopview.h"

#include <QFontMetricsF>
#include <QPainter>

// The information pane's header as a plain painter draws it: the band and image of a header
// with no title, and the title over them as QPainter::drawText draws a line of text in the
// header's text room, cut to it by QFontMetricsF::elidedText where it is too wide.
inline QImage plainHeader(const SmallInfoTopView &header, qreal ratio)
{
    SmallInfoTopView blank;
    blank.setFont(header.font());
    blank.resize(header.size());
    blank.setImage(header.image(), header.labelColor(), QString());
    QImage image = render(blank, ratio);
    const QRectF room = header.textRect();
    if (room.width() <= 0)
        return image;
    const QString title = header.text();
    const QFontMetricsF metrics(header.font());
    const bool whole = metrics.horizontalAdvance(title) <= room.width() && !title.contains(QChar(0x9c));
    QPainter painter(&image);
    painter.setFont(header.font());
    painter.setPen(Qt::black);
    painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     whole ? title : metrics.elidedText(title, Qt::ElideRight, room.width()));
    painter.end();
    return image;
}
