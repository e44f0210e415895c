/*
 * Builds a row of four arrow buttons around a page counter and derives their enabled states from a
 * page index and a count. Clicks and typed text leave as signals and change nothing here; the
 * receiver picks the page and answers through setState, which stores m_index and refreshes the
 * row. The constructor sets font and palette before it makes the children, because the counter's
 * width and the arrows' colour are taken from them.
 */
#include "print/widgets/pageselector.h"

#include "additions/widgets/cellsupport.h"
#include "additions/widgets/pagecontrols.h"
#include "print/pagenavigation.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// A triangle pointing left or right, with a bar before it for the first and last page; drawn
// at both pixel ratios so that it stays sharp.
QIcon arrowIcon(bool right, bool bar, const QColor &colour)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        // At ratio 2 the pixmap has 24 by 24 pixels, yet the painter still works in 12 by 12
        // units.
        QPixmap pixmap(QSize(12, 12) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Mirrors x to 12 - x, so the shapes below are written once, pointing left: a tip at 3
        // lands at 9, and the bar from 2.5 to 4 becomes 8 to 9.5.
        if (right)
            painter.translate(12, 0), painter.scale(-1, 1);
        QPainterPath triangle;
        const qreal left = bar ? 4.5 : 3;
        triangle.moveTo(left, 6);
        triangle.lineTo(left + 5.5, 2.5);
        triangle.lineTo(left + 5.5, 9.5);
        triangle.closeSubpath();
        painter.fillPath(triangle, colour);
        if (bar)
            painter.fillRect(QRectF(2.5, 2.5, 1.5, 7), colour);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QToolButton *navigationButton(const QString &name, bool right, bool bar, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    // The colour is fixed when the icon is drawn; a later change of palette does not reach it.
    button->setIcon(arrowIcon(right, bar, parent->palette().color(QPalette::WindowText)));
    button->setIconSize(QSize(12, 12));
    button->setAccessibleName(name);
    button->setToolTip(name);
    // A click leaves the keyboard focus where it was; Tab still reaches the button.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

PageSelectView::PageSelectView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pageSelector"));
    setAccessibleName(tr("Pages"));
    setFont(CellSupport::smallSystemFont());
    // The ground of the scroll bar's row: dark text whatever the theme.
    QPalette ground = palette();
    ground.setColor(QPalette::WindowText, Qt::black);
    ground.setColor(QPalette::Text, Qt::black);
    ground.setColor(QPalette::ButtonText, Qt::black);
    setPalette(ground);

    m_first = navigationButton(tr("First Page"), false, true, this);
    m_previous = navigationButton(tr("Previous Page"), false, false, this);
    m_counter = new VLDoubleclickTextField(this);
    m_counter->setObjectName(QStringLiteral("pageCounter"));
    // Reads m_index when called, so the counter gets the page of the latest setState.
    m_counter->setCurrentPageString([this] { return PageNavigation::currentPageString(m_index); });
    // Room for "9999 / 9999".
    m_counter->setFixedWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("9999 / 9999")) + 12);
    m_next = navigationButton(tr("Next Page"), true, false, this);
    m_last = navigationButton(tr("Last Page"), true, true, this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    layout->addWidget(m_first);
    layout->addWidget(m_previous);
    layout->addWidget(m_counter);
    layout->addWidget(m_next);
    layout->addWidget(m_last);
    setTabOrder(m_first, m_previous);
    setTabOrder(m_previous, m_counter);
    setTabOrder(m_counter, m_next);
    setTabOrder(m_next, m_last);

    connect(m_first, &QToolButton::clicked, this, &PageSelectView::firstPage);
    connect(m_previous, &QToolButton::clicked, this, &PageSelectView::previousPage);
    connect(m_next, &QToolButton::clicked, this, &PageSelectView::nextPage);
    connect(m_last, &QToolButton::clicked, this, &PageSelectView::lastPage);
    connect(m_counter, &VLDoubleclickTextField::pageTyped, this, &PageSelectView::pageTyped);
    setState(0, 0);
}

void PageSelectView::setState(int index, int count)
{
    // The buttons below test the validated index: 2 of 3 pages (from 0) enables first and
    // previous, while 2 < 2 leaves next and last off.
    m_index = PageNavigation::validIndex(index, count);
    m_counter->showState(PageNavigation::stateText(m_index, count));
    m_counter->setAccessibleDescription(count > 0 ? tr("Page %1 of %2").arg(m_index + 1).arg(count)
                                                  : tr("No pages"));
    m_counter->setEnabled(count > 0);
    m_first->setEnabled(m_index != 0);
    m_previous->setEnabled(m_index != 0);
    m_next->setEnabled(m_index < count - 1);
    m_last->setEnabled(m_index < count - 1);
}
