/*
 * Stacks collapsible sections from top to bottom and keeps their heights in step with their
 * headers. A header's toggle flips its state, stores it if a preference key is set, and has the
 * container two parents up arrange its sections again, after which the container resizes itself.
 * For this the header must sit directly in a TabViewSubview, and that directly in an
 * OrderdSubviewsView; elsewhere no layout follows the toggle.
 */
#include "browser/widgets/sections.h"

#include "additions/widgets/cellsupport.h"
#include "additions/userdefaults.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

// --- HeaderBackgroundView ---

HeaderBackgroundView::HeaderBackgroundView(const QString &title, QWidget *parent)
    : QWidget(parent), m_button(new QToolButton(this)), m_title(new QLabel(title, this)),
      m_gradient(QColor::fromRgbF(0.957, 0.957, 0.957), QColor::fromRgbF(0.902, 0.902, 0.902))
{
    m_button->setAutoRaise(true);
    m_button->setCheckable(true);
    m_button->setChecked(true);
    m_button->setAccessibleName(tr("Show or hide %1").arg(title));
    m_button->setGeometry(4, 3, 16, 16);
    m_title->move(22, 3);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    updateArrow();
    // The click has already flipped the button's own check state; toggleCollapse() sets it again
    // from m_isCollapsed, which is the state that counts.
    connect(m_button, &QToolButton::clicked, this, [this] { toggleCollapse(); });
    setFixedHeight(22);
}

void HeaderBackgroundView::updateArrow()
{
    m_button->setArrowType(m_isCollapsed ? Qt::RightArrow : Qt::DownArrow);
}

void HeaderBackgroundView::setCollapsedPreferenceName(const QString &key)
{
    m_collapsedPrefName = key;
    // Needs an open section, since toggleCollapse() flips the state instead of setting it.
    if (!key.isEmpty() && UserDefaults::standardUserDefaults().boolForKey(key)) {
        m_button->setChecked(false);
        toggleCollapse();
    }
}

void HeaderBackgroundView::toggleCollapse()
{
    m_isCollapsed = !m_isCollapsed;
    m_button->setChecked(!m_isCollapsed);
    updateArrow();
    if (!m_collapsedPrefName.isEmpty())
        UserDefaults::standardUserDefaults().setBool(m_isCollapsed, m_collapsedPrefName);
    // The section's container arranges its sections again.
    if (QWidget *section = parentWidget())
        if (auto *container = qobject_cast<OrderdSubviewsView *>(section->parentWidget()))
            container->arrangeSubviews();
    // Emitted after the arrangement, so a receiver can already read the sections' new sizes.
    emit collapsedChanged(m_isCollapsed);
    if (window())
        window()->update();
}

void HeaderBackgroundView::collapse()
{
    if (!m_isCollapsed)
        toggleCollapse();
}

void HeaderBackgroundView::expand()
{
    if (m_isCollapsed)
        toggleCollapse();
}

void HeaderBackgroundView::setIsCollapsed(bool collapsed)
{
    m_isCollapsed = collapsed;
    m_button->setChecked(!collapsed);
    updateArrow();
}

void HeaderBackgroundView::setHeaderEnabled(bool enabled)
{
    m_button->setEnabled(enabled);
    m_title->setEnabled(enabled);
}

void HeaderBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor line = QColor::fromRgbF(0.831, 0.831, 0.831);
    // At a height of 22, rows 0 and 21 are lines and the gradient fills the 20 rows between them.
    painter.fillRect(QRect(0, 0, width(), 1), line);
    painter.fillRect(QRect(0, height() - 1, width(), 1), line);
    m_gradient.drawInClippedRect(painter, QRectF(0, 1, width(), height() - 2));
}

void HeaderBackgroundView::mousePressEvent(QMouseEvent *event)
{
    // Single clicks are swallowed.
    event->accept();
}

void HeaderBackgroundView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    toggleCollapse();
}

// --- TabViewSubview ---

TabViewSubview::TabViewSubview(HeaderBackgroundView *header, QWidget *content, int originalHeight, QWidget *parent)
    : QWidget(parent), m_header(header), m_content(content), m_originalHeight(originalHeight)
{
    // Reparenting makes the section the owner of header and content, which are deleted with it.
    header->setParent(this);
    if (content)
        content->setParent(this);
    resize(width(), originalHeight);
}

int TabViewSubview::neededHeightIsLast(bool last) const
{
    // With a header of 22 and an original height of 120, an open section needs 120, a collapsed
    // one 21, or 22 as the last. At 21 the header's lower line is cut off and the next header's
    // upper line stands in its place.
    if (m_header->isCollapsed())
        return m_header->height() - (last ? 0 : 1);
    return m_originalHeight;
}

void TabViewSubview::hideOrUnhideSubviews()
{
    if (m_content)
        m_content->setVisible(!m_header->isCollapsed());
}

void TabViewSubview::resizeEvent(QResizeEvent *)
{
    m_header->setGeometry(0, 0, width(), m_header->height());
    // A collapsed section can be one lower than its header: 21 - 22 gives -1, which becomes a
    // content height of 0.
    if (m_content)
        m_content->setGeometry(0, m_header->height(), width(), std::max(0, height() - m_header->height()));
}

void TabViewSubview::paintEvent(QPaintEvent *event)
{
    QPainter(this).fillRect(event->rect(), Qt::white);
}

// --- OrderdSubviewsView ---

OrderdSubviewsView::OrderdSubviewsView(QWidget *parent) : QWidget(parent) {}

void OrderdSubviewsView::addSection(TabViewSubview *section)
{
    section->setParent(this);
    // setParent() hides a widget, so the section has to be shown again.
    section->show();
    m_sections.append(section);
}

void OrderdSubviewsView::arrangeSubviews()
{
    // The geometry changes below can cause resize events that lead back here; the flag ends such a
    // nested call.
    if (m_arranging)
        return;
    m_arranging = true;
    const int w = width(), h = height();
    int y = -1; // the first header's upper line stays hidden
    int total = 0;
    bool allSized = true;
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        TabViewSubview *section = m_sections.at(i);
        int sectionHeight;
        if (section->hideInsteatOfResize()) {
            section->hideOrUnhideSubviews();
            // Takes what is left of the container's height from before this call. With h at 400
            // and one open section of 121 above, y is 120 and this section gets 280; one after it
            // would start at 400.
            sectionHeight = h - y;
            allSized = false;
        } else {
            sectionHeight = section->neededHeightIsLast(i == m_sections.size() - 1);
            total += sectionHeight;
        }
        section->setGeometry(0, y, w, sectionHeight);
        y += sectionHeight;
    }
    int height = total;
    if (!allSized) {
        auto *scroll = CellSupport::enclosingScrollArea(this);
        // A section that fills the rest has no height of its own to add up, so the container takes
        // the height of the visible area instead of the total.
        height = scroll ? scroll->viewport()->height() : 0;
    }
    resize(w, height);
    m_arranging = false;
}

void OrderdSubviewsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only a new width calls for an arrangement; the height is a result of arrangeSubviews()
    // itself.
    if (event->oldSize().width() != width())
        arrangeSubviews();
}

void OrderdSubviewsView::removeAllSubviews()
{
    // Deletes at once, not through deleteLater(), so this must not run from a signal or event
    // handler of one of these sections.
    qDeleteAll(m_sections);
    m_sections.clear();
}

void OrderdSubviewsView::saveVerticalScrollPosition()
{
    if (auto *scroll = CellSupport::enclosingScrollArea(this))
        m_savedVerticalScrollPosition = scroll->verticalScrollBar()->value();
}

void OrderdSubviewsView::restoreVerticalScrollPosition()
{
    // A scroll bar limits the value to its current range, so arrange rebuilt sections first;
    // otherwise a range that is still short cuts the position off.
    if (auto *scroll = CellSupport::enclosingScrollArea(this))
        scroll->verticalScrollBar()->setValue(m_savedVerticalScrollPosition);
}
