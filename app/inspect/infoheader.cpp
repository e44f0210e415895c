/*
 * Works out the header's text, image and label for the selected item, and the colours and
 * rectangles to draw them with. Colours depend on whether there is no label, one or several;
 * positions depend only on the sizes passed in, so nothing is kept between calls.
 */
#include "inspect/infoheader.h"

#include "library/font.h"
#include "library/fontbasecontainer.h"
#include "sets/sourceitem.h"

#include <QCoreApplication>

#include <cmath>

namespace InfoHeader {

Content forFont(const Font &font)
{
    return {font.image(), -1, colorForLabelColorID(font.labelColorID()), font.fullName()};
}

Content forFile(const FontBaseContainer &file)
{
    return {file.image(), -1, colorForLabelColorID(file.labelColorID()), file.fullName()};
}

Content forSourceItem(const SourceItem &item)
{
    return {item.image(), item.type(), colorForLabelColorID(item.labelColorID()), item.title()};
}

Content forMultipleSelection()
{
    return {{}, -1, {}, QCoreApplication::translate("InformationPane", "Multiple Selection")};
}

Label labelKind(const LabelColor &label)
{
    if (label.isMixed())
        return Label::Several;
    return label.isNull() ? Label::None : Label::One;
}

QColor bandTopColor(const LabelColor &label)
{
    // Mixed labels have no single colour to blend, so they share the plain white of no label.
    return labelKind(label) == Label::One ? blendedColor(label.color(), 0.1, Qt::black) : QColor(Qt::white);
}

QColor bandBottomColor(const LabelColor &label)
{
    return labelKind(label) == Label::One ? blendedColor(label.color(), 0.5, Qt::white) : QColor(Qt::white);
}

QColor baseLineColor(const LabelColor &label)
{
    switch (labelKind(label)) {
    case Label::One:
        return blendedColor(label.color(), 0.5, Qt::black);
    case Label::Several:
        // The colour of label 7 stands for the mixture in the line.
        return blendedColor(colorForLabelColorID(7).color(), 0.5, Qt::black);
    case Label::None:
        break;
    }
    return QColor(Qt::lightGray);
}

namespace {

// The drawing measures y up from the bottom edge; the header's top from it.
qreal centredTop(qreal height, qreal inner)
{
    // Rounding is done on the distance from the bottom: height 40 and inner 16 give floor(12) + 1
    // = 13, so the top is 40 - 13 - 16 = 11.
    const qreal fromBottom = std::floor(height / 2 - inner / 2) + 1;
    return height - fromBottom - inner;
}

} // namespace

QRectF textRect(QSizeF bounds, QSizeF image, qreal textHeight, bool severalMark)
{
    const qreal top = centredTop(bounds.height(), textHeight);
    if (image.isEmpty())
        return {9, top, bounds.width() - 20, textHeight};
    const qreal mark = severalMark ? kSeveralMarkWidth : 0;
    // A 32-wide image in a 300-wide header puts the text at 46 with width 243, leaving 11 free at
    // the right; the mark takes its room from that end.
    return {image.width() + 14, top, bounds.width() - (image.width() + 25 + mark), textHeight};
}

QPointF imageOrigin(QSizeF bounds, QSizeF image)
{
    return {9, centredTop(bounds.height(), image.height())};
}

QRectF dotRect(int label, QSizeF bounds)
{
    // Label 6 falls in column 1 of the lower row: x is the width less 30, y the height less 16.5.
    const int column = (label - 1) % 4;
    const qreal bottom = label <= 4 ? 17.5 : 10.5;
    return {bounds.width() - 37 + column * 7, bounds.height() - bottom - 6, 6, 6};
}

} // namespace InfoHeader
