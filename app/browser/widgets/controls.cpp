#include "browser/widgets/controls.h"

#include "additions/widgets/cellsupport.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

#include <cmath>

// --- LinkButton ---

LinkButton::LinkButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
}

void LinkButton::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize LinkButton::sizeHint() const
{
    const QFontMetricsF metrics(CellSupport::smallSystemFont());
    return QSizeF(metrics.horizontalAdvance(text()) + 2, metrics.height() + 2).toSize();
}

QRectF LinkButton::linkExtent() const
{
    const qreal w = QFontMetricsF(CellSupport::smallSystemFont()).horizontalAdvance(text());
    qreal x = 0;
    if (m_alignment & Qt::AlignRight)
        x = width() - w;
    else if (m_alignment & Qt::AlignHCenter)
        x = (width() - w) / 2;
    return {x, 0, w, qreal(height())};
}

bool LinkButton::hitButton(const QPoint &pos) const
{
    return linkExtent().contains(pos);
}

void LinkButton::mouseMoveEvent(QMouseEvent *event)
{
    setCursor(isEnabled() && linkExtent().contains(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractButton::mouseMoveEvent(event);
}

void LinkButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        unsetCursor();
    QAbstractButton::changeEvent(event);
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(CellSupport::smallSystemFont());
    painter.setPen(isEnabled() ? QColor(0, 0, 238) : palette().color(QPalette::Disabled, QPalette::WindowText));
    const QRectF extent = linkExtent();
    painter.drawText(extent, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = extent.toAlignedRect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

// --- PagerButton ---

PagerButton::PagerButton(Kind kind, const QString &title, QWidget *parent) : QAbstractButton(parent), m_kind(kind)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
}

QSize PagerButton::sizeHint() const
{
    const QFontMetricsF metrics(CellSupport::smallSystemFont(true));
    return QSizeF(metrics.horizontalAdvance(text()) + 4, metrics.height() + 2).toSize();
}

void PagerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFont font = CellSupport::smallSystemFont(true);
    painter.setFont(font);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QFontMetricsF metrics(font);
    if (m_kind == Pager) {
        const qreal w = metrics.horizontalAdvance(text());
        painter.drawText(QRectF(std::round((width() - w) / 2), 0, w, metrics.height()), Qt::AlignLeft, text());
    } else {
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter,
                         metrics.elidedText(text(), Qt::ElideRight, width()));
    }
}

// --- TabButton ---

TabButton::TabButton(const QString &title, QWidget *parent)
    : QAbstractButton(parent),
      m_active(QColor::fromRgbF(0.52, 0.81, 0.97), QColor::fromRgbF(0.3, 0.53, 0.87)),
      m_inactive(QColor::fromRgbF(0.9, 0.9, 0.9), QColor::fromRgbF(0.77, 0.77, 0.77))
{
    setText(title);
    setCheckable(true);
}

bool TabButton::looksActive() const
{
    return isChecked() || (isEnabled() && isDown());
}

QSize TabButton::sizeHint() const
{
    const QFontMetricsF metrics(CellSupport::smallSystemFont(true));
    return QSizeF(metrics.horizontalAdvance(text()) + 24, 22).toSize();
}

void TabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool active = looksActive();
    // Light at the top, the darker colour toward the bottom.
    (active ? m_active : m_inactive).drawInClippedRect(painter, rect());
    const QFont font = CellSupport::smallSystemFont(active);
    painter.setFont(font);
    const qreal th = QFontMetricsF(font).height();
    const QRectF text(0, (height() - th) / 2 + 0.5, width(), th);
    painter.setPen(active ? QColor(0, 0, 0, 64) : QColor(255, 255, 255, 128));
    painter.drawText(text.translated(0, 1), Qt::AlignHCenter, this->text());
    painter.setPen(active ? QColor(Qt::white)
                          : (isEnabled() ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::ButtonText)));
    painter.drawText(text, Qt::AlignHCenter, this->text());
}

// --- VLPopUpButton, SpecialSwitchButton ---

VLPopUpButton::VLPopUpButton(QWidget *parent) : QPushButton(parent) {}

void VLPopUpButton::mousePressEvent(QMouseEvent *event)
{
    if (!m_provider || event->button() != Qt::LeftButton)
        return QPushButton::mousePressEvent(event);
    setDown(true);
    if (QMenu *menu = m_provider(this)) {
        menu->exec(mapToGlobal(QPoint(0, height() + 1)));
        menu->deleteLater();
    }
    setDown(false);
}

SpecialSwitchButton::SpecialSwitchButton(const QString &title, QWidget *parent) : QPushButton(title, parent)
{
    setCheckable(true);
}

void SpecialSwitchButton::mousePressEvent(QMouseEvent *event)
{
    if (isChecked())
        QPushButton::mousePressEvent(event);
}

void SpecialSwitchButton::keyPressEvent(QKeyEvent *event)
{
    if (isChecked())
        QPushButton::keyPressEvent(event);
}

// --- DragAndDropTextField ---

DragAndDropTextField::DragAndDropTextField(QWidget *parent) : QLineEdit(parent)
{
    setAcceptDrops(true);
}

namespace {

// A folder the file manager shows as one item: an application or other bundle.
bool isBundle(const QFileInfo &info)
{
    static const QStringList suffixes{QStringLiteral("app"), QStringLiteral("bundle"), QStringLiteral("framework"),
                                      QStringLiteral("plugin"), QStringLiteral("rtfd")};
    return info.isDir() && suffixes.contains(info.suffix(), Qt::CaseInsensitive);
}

QStringList localPaths(const QMimeData *data)
{
    QStringList paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace

bool DragAndDropTextField::acceptsPaths(const QStringList &paths) const
{
    if (paths.isEmpty() || !isVisible() || !isEnabled())
        return false;
    const QFileInfo info(paths.first());
    if (m_onlyImages)
        return info.isFile() && !QImageReader::imageFormat(info.filePath()).isEmpty();
    if (isBundle(info))
        return m_bundles;
    if (info.isDir())
        return m_folders;
    return m_files;
}

void DragAndDropTextField::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsPaths(localPaths(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragAndDropTextField::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsPaths(localPaths(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragAndDropTextField::dropEvent(QDropEvent *event)
{
    const QStringList paths = localPaths(event->mimeData());
    event->acceptProposedAction();
    if (!paths.isEmpty())
        emit fileWasDragged(paths.first());
}

// --- VLDoubleclickTextField ---

VLDoubleclickTextField::VLDoubleclickTextField(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setFrame(false);
}

void VLDoubleclickTextField::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!isReadOnly() || !isVisible())
        return QLineEdit::mouseDoubleClickEvent(event);
    setReadOnly(false);
    setFrame(true);
    if (m_pageString)
        setText(m_pageString());
    setFocus(Qt::MouseFocusReason);
    selectAll();
}

// --- LinkTextField ---

LinkTextField::LinkTextField(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setMouseTracking(true);
    restyle();
}

void LinkTextField::restyle()
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, isEnabled() ? QColor(0, 0, 238)
                                                       : palette().color(QPalette::Disabled, QPalette::WindowText));
    setPalette(colours);
}

QRectF LinkTextField::linkExtent() const
{
    const qreal w = QFontMetricsF(font()).horizontalAdvance(text());
    qreal x = 0;
    if (alignment() & Qt::AlignRight)
        x = width() - w;
    else if (alignment() & Qt::AlignHCenter)
        x = (width() - w) / 2;
    return {x, 0, w, qreal(height())};
}

void LinkTextField::mouseMoveEvent(QMouseEvent *event)
{
    setCursor(isEnabled() && linkExtent().contains(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QLabel::mouseMoveEvent(event);
}

void LinkTextField::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (isEnabled() && event->button() == Qt::LeftButton && linkExtent().contains(event->position()))
        emit clickedOnLinkTextField(this);
}

void LinkTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        restyle();
    QLabel::changeEvent(event);
}

// --- PagerImageView ---

PagerImageView::PagerImageView(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
}

void PagerImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isEnabled())
        emit clicked();
}

// --- LabelColorWell ---

LabelColorWell::LabelColorWell(QWidget *parent) : QPushButton(parent)
{
    setAccessibleName(tr("Colour"));
}

void LabelColorWell::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void LabelColorWell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    const QRectF inside = QRectF(rect()).adjusted(6, 5, -6, -5);
    VLGradient::gradientWithBlendedColor(m_color).drawInClippedRect(painter, inside);
    painter.setPen(QColor(0, 0, 0, 90));
    painter.drawRect(inside.adjusted(0.5, 0.5, -0.5, -0.5));
}
