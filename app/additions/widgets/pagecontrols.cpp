/*
 * Provides a page counter that turns into an input field, and a scroll area with room for a page
 * selector beside its horizontal scroll bar. The field's read-only flag is its editing state:
 * startEditing() clears it, and Return, Escape, showState() and loss of focus lead to
 * endEditing(), which sets it and puts the stored counter text back. The scroll area installs a
 * bar of adjustable height, and setPageSelectView() wraps the selector in a painted holder and
 * fits the row to it.
 */
#include "additions/widgets/pagecontrols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

// --- VLDoubleclickTextField ---

VLDoubleclickTextField::VLDoubleclickTextField(QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setAccessibleName(tr("Page"));
    setToolTip(tr("Double-click to go to a page"));
    setContextMenuPolicy(Qt::NoContextMenu);
    QPalette flat = palette();
    flat.setColor(QPalette::Base, Qt::transparent);
    setPalette(flat);
}

void VLDoubleclickTextField::showState(const QString &text)
{
    // Stored first, because endEditing() shows m_state. Text being typed at that moment is dropped
    // without pageTyped.
    m_state = text;
    endEditing();
}

void VLDoubleclickTextField::startEditing()
{
    // A second start while editing would overwrite what has been typed.
    if (!isReadOnly() || !isVisible())
        return;
    setReadOnly(false);
    setFrame(true);
    // A default palette brings back the inherited colours, so the field has its normal ground
    // while it is edited.
    setPalette(QPalette());
    setText(m_pageString ? m_pageString() : QString());
    setFocus(Qt::MouseFocusReason);
    selectAll();
}

void VLDoubleclickTextField::endEditing()
{
    // Read before the flag changes. The clearFocus() below sends a focus-out event, and
    // focusOutEvent() then finds the field read-only and doesn't end editing a second time.
    const bool wasEditing = !isReadOnly();
    setReadOnly(true);
    setFrame(false);
    QPalette flat;
    flat.setColor(QPalette::Base, Qt::transparent);
    setPalette(flat);
    setText(m_state);
    deselect();
    if (wasEditing && hasFocus())
        clearFocus();
}

void VLDoubleclickTextField::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!isReadOnly() || !isVisible())
        return QLineEdit::mouseDoubleClickEvent(event);
    startEditing();
}

void VLDoubleclickTextField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReadOnly()) {
        if (enter || event->key() == Qt::Key_F2)
            return startEditing();
        return QLineEdit::keyPressEvent(event);
    }
    if (enter) {
        // Taken before endEditing() replaces the text with the counter. The signal goes last, so a
        // slot that calls showState() meets a field that is no longer being edited.
        const QString typed = text();
        endEditing();
        emit pageTyped(typed);
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return endEditing();
    QLineEdit::keyPressEvent(event);
}

void VLDoubleclickTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A popup such as a menu only borrows the focus, so editing goes on beneath it.
    if (!isReadOnly() && event->reason() != Qt::PopupFocusReason)
        endEditing();
}

// --- VLPageControllerScrollView ---

namespace {

// Holds the page selector in the scroll bar's row: grey ground and a darker line on top.
class PageSelectHolder : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int grey = VLPageControllerScrollView::kGrey;
        const int line = VLPageControllerScrollView::kSelectorLine;
        painter.fillRect(rect(), QColor(grey, grey, grey));
        painter.fillRect(QRect(0, 0, width(), 1), QColor(line, line, line));
    }
};

// Where the two scroll bars meet.
class CornerSquare : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int grey = VLPageControllerScrollView::kGrey;
        painter.fillRect(rect(), QColor(grey, grey, grey));
        // The last column and row stay grey: a 15 x 15 corner gets a white square of 14 x 14, a
        // larger one the full 15 x 15.
        painter.fillRect(QRect(0, 0, 15, 15).intersected(rect().adjusted(0, 0, -1, -1)), Qt::white);
    }
};

// A horizontal scroll bar whose row is at least as high as the page selector in it.
class SelectorRowScrollBar : public QScrollBar
{
public:
    SelectorRowScrollBar() : QScrollBar(Qt::Horizontal) {}
    void setRowHeight(int height)
    {
        m_rowHeight = height;
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        const QSize hint = QScrollBar::sizeHint();
        // A style height of 15 with a row height of 22 gives 22; a row height of 0 leaves the
        // style's own.
        return {hint.width(), std::max(hint.height(), m_rowHeight)};
    }

private:
    int m_rowHeight = 0;
};

} // namespace

VLPageControllerScrollView::VLPageControllerScrollView(QWidget *parent)
    : QScrollArea(parent)
{
    // The scroll area takes ownership of both widgets. setPageSelectView() finds this bar by
    // dynamic_cast, so with another bar in its place the row height would not be set.
    setHorizontalScrollBar(new SelectorRowScrollBar);
    setCornerWidget(new CornerSquare);
}

void VLPageControllerScrollView::setPageSelectView(QWidget *view)
{
    // The old selector is a child of the holder and is deleted with it once the event loop gets
    // there. If the same view is passed again, addWidget() moves it to the new holder before that
    // happens.
    if (m_holder) {
        m_holder->hide();
        m_holder->deleteLater();
        m_holder = nullptr;
    }
    m_pageSelect = view;
    if (!view) {
        if (auto *bar = dynamic_cast<SelectorRowScrollBar *>(horizontalScrollBar()))
            bar->setRowHeight(0);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return;
    }
    // The selector lives in the scroll bar's row, so the row is always there.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_holder = new PageSelectHolder;
    m_holder->setObjectName(QStringLiteral("pageSelectHolder"));
    auto *layout = new QHBoxLayout(m_holder);
    // One point of the selector lies on the line above it.
    layout->setContentsMargins(0, 1, 1, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    // The extra point makes up for the layout's margin: a selector of 60 x 20 gets a holder 61
    // wide and a row at least 21 high. The hint is read only here, so a selector that grows later
    // must be set again.
    m_holder->setFixedWidth(view->sizeHint().width() + 1);
    if (auto *bar = dynamic_cast<SelectorRowScrollBar *>(horizontalScrollBar()))
        bar->setRowHeight(view->sizeHint().height() + 1);
    addScrollBarWidget(m_holder, Qt::AlignLeft);
}
