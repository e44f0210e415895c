/*
 * Turns the name of a source-list item into a small icon. The name picks a shape from a fixed
 * table, and the shape is painted into a transparent image in coordinates that run from 0 to 16.
 * Each result, including the null image of an unknown name, goes into a static hash, so a name is
 * resolved and drawn once. The hash has no lock, so calls have to stay on one thread.
 */
#include "browser/widgets/sourceicons.h"

#include "additions/drawingadditions.h"
#include "additions/widgets/cellsupport.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace SourceIcons {

namespace {

// None stands for a name without an icon. A new shape needs a value here, a name in the table
// below and a case in draw.
enum class Shape { None, Page, Warning, Import, Check, Bag, Star, List, Cloud, Globe, Bubble, Server };

// Names must match exactly, including case and spaces. Several names may share a shape; each still
// gets an image of its own in drawnIcon's hash.
Shape shapeFor(const QString &name)
{
    static const QHash<QString, Shape> shapes{
        {QStringLiteral("library"), Shape::Page},
        {QStringLiteral("systemFonts"), Shape::Page},
        {QStringLiteral("systemSet"), Shape::Page},
        {QStringLiteral("serverLibrary"), Shape::Page},
        {QStringLiteral("serverLibraryDisconnected"), Shape::Page},
        {QStringLiteral("serverOrphanedFonts"), Shape::Page},
        {QStringLiteral("conflict"), Shape::Warning},
        {QStringLiteral("lastImport"), Shape::Import},
        {QStringLiteral("Activated Fonts Folder"), Shape::Check},
        {QStringLiteral("Activate permanently"), Shape::Check},
        {QStringLiteral("Activate until Logout"), Shape::Check},
        {QStringLiteral("Activate until Quit"), Shape::Check},
        {QStringLiteral("store"), Shape::Bag},
        {QStringLiteral("storeCart"), Shape::Bag},
        {QStringLiteral("storeFavorites"), Shape::Star},
        {QStringLiteral("storeOrders"), Shape::List},
        {QStringLiteral("serverAccountManagement"), Shape::List},
        {QStringLiteral("nimbrelSource"), Shape::Cloud},
        {QStringLiteral("webfont"), Shape::Globe},
        {QStringLiteral("Font Requests Folder"), Shape::Bubble},
        {QStringLiteral("Font Requests Global"), Shape::Bubble},
        {QStringLiteral("Font Requests Plugin"), Shape::Bubble},
        {QStringLiteral("serverDisconnected"), Shape::Server},
        {QStringLiteral("serverConnected"), Shape::Server},
        {QStringLiteral("serverLoggedIn"), Shape::Server},
    };
    return shapes.value(name, Shape::None);
}

// Expects a fresh painter on a 16-point image. The cases change pen and brush without putting them
// back, which works because each painter draws a single shape.
void draw(QPainter &p, Shape shape)
{
    const QColor ink(84, 96, 112);
    // The round cap also matters for drawPoint: a point becomes a dot as wide as the pen, which
    // the list and server shapes use.
    const QPen line(ink, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    switch (shape) {
    case Shape::None:
        break;
    case Shape::Page:
        CellSupport::drawFontPage(p, QRectF(2.5, 1.5, 11, 13), QStringLiteral("A"), 10);
        break;
    case Shape::Warning: {
        QPainterPath triangle;
        triangle.moveTo(8, 1.5);
        triangle.lineTo(14.8, 14);
        triangle.lineTo(1.2, 14);
        triangle.closeSubpath();
        p.setPen(QPen(QColor(196, 120, 20), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(250, 196, 60));
        p.drawPath(triangle);
        // The exclamation mark goes over the filled triangle: a stroke from 6 to 9.5 and, below
        // it, a dot at 12 made by the round cap.
        p.setPen(QPen(QColor(90, 60, 10), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 6), QPointF(8, 9.5));
        p.drawPoint(QPointF(8, 12));
        break;
    }
    case Shape::Import:
        // An arrow pointing down into an open tray: shaft, head, then the tray's three sides.
        p.drawLine(QPointF(8, 1.5), QPointF(8, 9.5));
        p.drawPolyline(QPolygonF({QPointF(4.5, 6.5), QPointF(8, 10), QPointF(11.5, 6.5)}));
        p.drawPolyline(QPolygonF({QPointF(2, 10), QPointF(2, 14), QPointF(14, 14), QPointF(14, 10)}));
        break;
    case Shape::Check:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(76, 160, 80));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        // The green brush is still set, but a polyline is never filled, so only the white tick is
        // added.
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4.8, 8.2), QPointF(7, 10.5), QPointF(11.2, 5.5)}));
        break;
    case Shape::Bag:
        p.setBrush(QColor(236, 240, 245));
        p.drawRoundedRect(QRectF(2.5, 5.5, 11, 9), 1.5, 1.5);
        // Angles are in sixteenths of a degree, so this is the upper half of the ellipse. Its ends
        // lie at half height, 2 + 3.5 = 5.5, exactly on the top edge of the bag.
        p.drawArc(QRectF(5, 2, 6, 7), 0, 180 * 16);
        break;
    case Shape::Star: {
        QPolygonF star;
        // Ten corners, 36 degrees apart, alternate between the outer radius 6.8 and the inner 2.8.
        // Since y grows downwards, starting at -90 degrees puts the first tip at the top, at (8,
        // 1.7); the next corner is an inner one near (9.6, 6.2). The centre lies at 8.5 because
        // the lower tips reach down only to about 14.
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 ? 2.8 : 6.8;
            const double angle = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(8 + radius * std::cos(angle), 8.5 + radius * std::sin(angle));
        }
        p.setBrush(QColor(246, 200, 70));
        p.setPen(QPen(QColor(190, 140, 30), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolygon(star);
        break;
    }
    case Shape::List:
        for (const double y : {4.0, 8.0, 12.0}) {
            p.drawPoint(QPointF(3, y));
            p.drawLine(QPointF(6, y), QPointF(14, y));
        }
        break;
    case Shape::Cloud: {
        QPainterPath cloud;
        cloud.addEllipse(QRectF(1.5, 6.5, 6, 6));
        cloud.addEllipse(QRectF(4.5, 3.5, 7, 7));
        cloud.addEllipse(QRectF(8.5, 6.5, 6, 6));
        // Fills the gap between the outer circles and gives the cloud a flat base at 12.5, where
        // both circles end too.
        cloud.addRect(QRectF(4.5, 9.5, 7, 3));
        p.setBrush(QColor(120, 170, 225));
        p.setPen(Qt::NoPen);
        // The parts overlap, and a path is filled by the odd-even rule by default, which would
        // leave holes there; simplified merges them into one outline.
        p.drawPath(cloud.simplified());
        break;
    }
    case Shape::Globe:
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        // The narrow ellipse gives the meridians and the line after it the equator. No brush is
        // set, so the background shows through.
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        break;
    case Shape::Bubble: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(1.5, 2.5, 13, 9), 3, 3);
        QPainterPath tail;
        // The tail starts at 10, inside the body that ends at 11.5, so that united joins the two
        // and no line is drawn between them.
        tail.moveTo(4.5, 10);
        tail.lineTo(4, 14.5);
        tail.lineTo(8, 10.5);
        p.setBrush(QColor(236, 240, 245));
        p.drawPath(bubble.united(tail));
        break;
    }
    case Shape::Server:
        p.setBrush(QColor(226, 230, 236));
        p.drawRoundedRect(QRectF(2.5, 1.5, 11, 6), 1, 1);
        p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6), 1, 1);
        // Each dot sits at half the height of its box: 1.5 + 3 and 8.5 + 3.
        p.drawPoint(QPointF(5, 4.5));
        p.drawPoint(QPointF(5, 11.5));
        break;
    }
}

} // namespace

QImage drawnIcon(const QString &name)
{
    static QHash<QString, QImage> made;
    // Tests for the entry and not for a null image, because null is a valid stored answer.
    const auto it = made.constFind(name);
    if (it != made.cend())
        return *it;
    const Shape shape = shapeFor(name);
    QImage image;
    if (shape != Shape::None) {
        image = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2.0);
        // A new QImage holds uninitialised pixels, so it has to be cleared before anything is
        // drawn.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, shape);
    }
    // The painter has gone out of scope by now, so the image is finished before the hash takes its
    // copy.
    made.insert(name, image);
    return image;
}

} // namespace SourceIcons
