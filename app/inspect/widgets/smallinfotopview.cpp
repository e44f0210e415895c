#include "inspect/widgets/smallinfotopview.h"

#include "additions/drawingadditions.h"
#include "additions/notificationcenter.h"
#include "additions/widgets/cellsupport.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

SmallInfoTopView::SmallInfoTopView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(tr("Shown item"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_title.setFont(font());
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("labelColorChanged"),
                                                    [this](const QVariant &, const QVariantMap &) {
        if (!m_currentLabel)
            return;
        if (const std::optional<LabelColor> label = m_currentLabel())
            setLabelColor(*label);
    });
}

void SmallInfoTopView::setImage(const QImage &image, const LabelColor &labelColor, const QString &text)
{
    m_imageType = kNoLookup; // an image of its own, not one looked up by its name
    // The same face told again (its label, the list moving back to it) changes nothing.
    if (image.cacheKey() == m_image.cacheKey() && labelColor == m_color && text == m_title.text())
        return;
    m_image = image;
    m_color = labelColor;
    m_title.setText(text);
    // Each change is told to screen readers: not again for the same title of another face.
    if (accessibleDescription() != text)
        setAccessibleDescription(text);
    updateToolTip();
    update();
}

void SmallInfoTopView::updateToolTip()
{
    const QString tip = m_title.isCut(textRect().width()) ? m_title.text() : QString();
    if (tip != toolTip())
        setToolTip(tip);
}

void SmallInfoTopView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateToolTip();
}

void SmallInfoTopView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_title.setFont(font());
        updateToolTip();
    }
}

void SmallInfoTopView::setContent(const InfoHeader::Content &content)
{
    // The bundle's images are read from disk: an item like the last takes the last one's.
    QImage image = m_image;
    if (image.isNull() || content.sourceItemType != m_imageType || content.imageName != m_imageName) {
        image = {};
        if (content.sourceItemType >= 0)
            image = sourceItemImageForType(content.sourceItemType);
        if (image.isNull())
            image = CellSupport::rowIcon(content.imageName);
    }
    setImage(image, content.label, content.text);
    m_imageType = content.sourceItemType;
    m_imageName = content.imageName;
}

void SmallInfoTopView::setLabelColor(const LabelColor &labelColor)
{
    m_color = labelColor;
    updateToolTip(); // the mark of several labels takes room from the title
    update();
}

QRectF SmallInfoTopView::textRect() const
{
    return InfoHeader::textRect(size(), CellSupport::logicalSize(m_image), QFontMetricsF(font()).height(),
                                InfoHeader::labelKind(m_color) == InfoHeader::Label::Several);
}

QSize SmallInfoTopView::sizeHint() const
{
    return {200, minimumSizeHint().height()};
}

QSize SmallInfoTopView::minimumSizeHint() const
{
    // Room for the two rows of label dots and for a line of text with a point above and below.
    return {80, std::max(30, int(std::ceil(QFontMetricsF(font()).height())) + 12)};
}

void SmallInfoTopView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    const InfoHeader::Label kind = InfoHeader::labelKind(m_color);
    painter.fillRect(bounds, Qt::white);
    if (kind == InfoHeader::Label::One) {
        QLinearGradient band(0, 0, 0, bounds.height());
        band.setColorAt(0, InfoHeader::bandTopColor(m_color));
        band.setColorAt(1, InfoHeader::bandBottomColor(m_color));
        painter.fillRect(bounds, band);
    }
    // A crisp line: whole points, no smoothing.
    painter.fillRect(QRect(0, height() - 1, width(), 1), InfoHeader::baseLineColor(m_color));

    if (!m_image.isNull()) {
        if (kind == InfoHeader::Label::Several) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            for (int label = 1; label <= 8; ++label) {
                const QRectF dot = InfoHeader::dotRect(label, size());
                const LabelColor colour = defaultColorForLabelColorID(label);
                if (colour.isNull()) {
                    painter.setBrush(Qt::white);
                    painter.setPen(QPen(Qt::lightGray, 0));
                    painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
                } else {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(colour.color());
                    painter.drawEllipse(dot);
                }
            }
            painter.restore();
        }
        const QSizeF imageSize = CellSupport::logicalSize(m_image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(InfoHeader::imageOrigin(size(), imageSize), imageSize), m_image);
    }
    const QRectF text = textRect();
    if (text.width() <= 0)
        return;
    // The band is always light: dark text whatever the theme.
    painter.setPen(Qt::black);
    m_title.draw(painter, text);
}
