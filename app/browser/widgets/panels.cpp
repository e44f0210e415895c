#include "browser/widgets/panels.h"

#include "additions/coloradditions.h"
#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "additions/widgets/cellsupport.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QSplitterHandle>
#include <QStyle>
#include <QStyleOption>

#include <cmath>

// --- ExtendedSplitView ---

namespace {

class ExtendedSplitterHandle : public QSplitterHandle
{
public:
    ExtendedSplitterHandle(Qt::Orientation orientation, ExtendedSplitView *parent)
        : QSplitterHandle(orientation, parent), m_view(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_view->drawDividerInRect(painter, rect(), this);
    }

private:
    ExtendedSplitView *m_view;
};

} // namespace

ExtendedSplitView::ExtendedSplitView(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent)
{
    setChildrenCollapsible(false);
}

QSplitterHandle *ExtendedSplitView::createHandle()
{
    return new ExtendedSplitterHandle(orientation(), this);
}

double ExtendedSplitView::dividerThickness() const
{
    return m_thickness >= 0 ? m_thickness : style()->pixelMetric(QStyle::PM_SplitterWidth, nullptr, this);
}

void ExtendedSplitView::setDividerThickness(double thickness)
{
    m_thickness = thickness;
    setHandleWidth(int(std::lround(thickness)));
}

QColor ExtendedSplitView::dividerColor() const
{
    return m_dividerColor.isValid() ? m_dividerColor : palette().color(QPalette::Mid);
}

void ExtendedSplitView::setDividerColor(const QColor &color)
{
    m_dividerColor = color;
    update();
}

void ExtendedSplitView::setDrawOwnDivider(bool draw)
{
    m_drawOwnDivider = draw;
    update();
}

void ExtendedSplitView::setHideDraggers(bool hide)
{
    m_hideDraggers = hide;
    update();
}

void ExtendedSplitView::drawDividerInRect(QPainter &painter, const QRect &rect, QWidget *handle) const
{
    const bool sideBySide = orientation() == Qt::Horizontal;
    if (m_drawOwnDivider) {
        VLGradient(QColor::fromRgbF(0.99, 0.99, 0.99), QColor::fromRgbF(0.87, 0.87, 0.87))
            .drawInClippedRect(painter, rect, sideBySide);
        // The dimple: a small shaded dot in the middle.
        const QPointF centre = QRectF(rect).center();
        const QRectF dimple(std::round(centre.x() - 2), std::round(centre.y() - 2), 4, 4);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(150, 150, 150));
        painter.drawEllipse(dimple);
        painter.setBrush(QColor(255, 255, 255, 200));
        painter.drawEllipse(dimple.adjusted(1, 1, -1.5, -1.5));
        painter.restore();
        const QColor edge = QColor::fromRgbF(0.5, 0.5, 0.5);
        if (sideBySide) {
            painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), edge);
            painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), edge);
        } else {
            painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), edge);
            painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), edge);
        }
    } else if (!m_hideDraggers) {
        QStyleOption option;
        option.initFrom(handle);
        option.rect = rect;
        if (sideBySide)
            option.state |= QStyle::State_Horizontal;
        style()->drawControl(QStyle::CE_Splitter, &option, &painter, handle);
    } else if (m_dividerColor.isValid()) {
        // Hidden draggers leave a plain line of the divider colour.
        painter.fillRect(rect, m_dividerColor);
    }
}

void ExtendedSplitView::collapseSubView(QWidget *view)
{
    view->hide();
    refresh();
}

void ExtendedSplitView::expandSubView(QWidget *view)
{
    view->show();
    refresh();
}

void ExtendedSplitView::prepareForHorizontalTabButtons()
{
    setDividerColor(QColor::fromRgbF(0.67, 0.67, 0.67));
    setDividerThickness(1.0);
    setHideDraggers(true);
    const int n = count();
    if (n == 0)
        return;
    const int width = int(std::floor(double(this->width()) / n - dividerThickness()));
    QList<int> sizes(n, width);
    setSizes(sizes);
    for (int i = 0; i < n; ++i)
        if (QWidget *pane = widget(i); pane && !pane->children().isEmpty())
            if (auto *button = qobject_cast<QWidget *>(pane->children().first()))
                button->setGeometry(0, 0, width, pane->height());
}

double ExtendedSplitView::currentLeftWidth() const
{
    if (orientation() != Qt::Horizontal || count() != 2)
        return 0.0;
    return widget(0)->width();
}

double ExtendedSplitView::currentRightWidth() const
{
    if (orientation() != Qt::Horizontal || count() != 2)
        return 0.0;
    return widget(1)->width();
}

// --- SmallInfoTopView ---

SmallInfoTopView::SmallInfoTopView(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(tr("Selected item"));
}

SmallInfoTopView::~SmallInfoTopView() = default;

void SmallInfoTopView::setImage(const QImage &image, const QColor &labelColor, const QString &text, bool several)
{
    m_image = image;
    m_text = text;
    setAccessibleDescription(text);
    setLabelColor(labelColor, several);
}

void SmallInfoTopView::setLabelColor(const QColor &color, bool several)
{
    m_color = color;
    m_label = several ? Label::Several : (color.isValid() ? Label::One : Label::None);
    update();
}

QRectF SmallInfoTopView::textRect() const
{
    const qreal w = width(), h = height();
    const qreal th = QFontMetricsF(QApplication::font()).height();
    const qreal y = std::floor(h / 2 - th / 2) + 1;
    if (m_image.isNull())
        return {9, y, w - 20, th};
    const qreal iw = m_image.width() / m_image.devicePixelRatio();
    const qreal mark = m_label == Label::Several ? 32 : 0;
    return {iw + 14, y, w - (iw + 25 + mark), th};
}

void SmallInfoTopView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal w = width(), h = height();
    painter.fillRect(rect(), Qt::white);
    if (m_label == Label::One)
        VLGradient::gradientWithBlendedColor(m_color).drawInClippedRect(painter, rect());
    QColor line = Qt::lightGray;
    if (m_label == Label::One)
        line = blendedColor(m_color, 0.5, Qt::black);
    else if (m_label == Label::Several)
        line = blendedColor(colorForLabelColorID(7).color(), 0.5, Qt::black);
    painter.fillRect(QRect(0, height() - 1, width(), 1), line);

    if (!m_image.isNull()) {
        if (m_label == Label::Several) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            for (int label = 1; label <= 8; ++label) {
                const int column = (label - 1) % 4;
                const qreal top = label <= 4 ? h - 17.5 - 6 : h - 10.5 - 6;
                const QRectF dot(w - 37 + column * 7, top, 6, 6);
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
        const qreal ih = m_image.height() / m_image.devicePixelRatio();
        painter.drawImage(QPointF(9, std::floor(h / 2 - ih / 2) + 1), m_image);
    }
    painter.setFont(QApplication::font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRectF text = textRect();
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QFontMetricsF(painter.font()).elidedText(m_text, Qt::ElideRight, text.width()));
}

// --- InfoView ---

InfoView::InfoView(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(tr("Status"));
}

void InfoView::setStringValue(const QString &text)
{
    m_title = text;
    setAccessibleDescription(text);
    update();
}

QRectF InfoView::textRect() const
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    const QFontMetricsF metrics(font);
    const qreal sw = metrics.horizontalAdvance(m_title), sh = metrics.height();
    QRectF text(0, (height() - sh) / 2 + 0.5, sw, sh);
    text.moveLeft(m_alignment & Qt::AlignHCenter ? (width() - sw) / 2 : -0.5);
    if (text.left() < 0) {
        text.moveLeft(0);
        text.setWidth(width());
    }
    return text;
}

void InfoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont font = QApplication::font();
    font.setPixelSize(11);
    painter.setFont(font);
    QColor colour = palette().color(QPalette::WindowText);
    colour.setAlphaF(0.75);
    painter.setPen(colour);
    const QRectF text = textRect();
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(m_title, Qt::ElideRight, text.width()));
}

// --- DragAndDropImageView ---

DragAndDropImageView::DragAndDropImageView(QWidget *parent) : QLabel(parent)
{
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
    setAccessibleName(tr("Picture"));
}

void DragAndDropImageView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void DragAndDropImageView::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    emit fileWasDragged(urls.first().toLocalFile());
}
