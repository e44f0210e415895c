#include "browser/widgets/scrollviews.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>

// --- PreviewScrollView ---

PreviewScrollView::PreviewScrollView(QWidget *parent) : QScrollArea(parent)
{
    makeNonOpaque(this);
}

void PreviewScrollView::makeNonOpaque(QAbstractScrollArea *area)
{
    area->setAttribute(Qt::WA_OpaquePaintEvent, false);
    area->setAutoFillBackground(false);
    area->viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    area->viewport()->setAutoFillBackground(false);
    QPalette palette = area->viewport()->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    area->viewport()->setPalette(palette);
    area->setPalette(palette);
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
        painter.fillRect(rect(), QColor(VLPageControllerScrollView::kGrey, VLPageControllerScrollView::kGrey,
                                        VLPageControllerScrollView::kGrey));
        const int line = VLPageControllerScrollView::kSelectorLine;
        painter.fillRect(QRect(0, 0, width(), 1), QColor(line, line, line));
    }
};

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
        painter.fillRect(QRect(0, 0, 15, 15).intersected(rect().adjusted(0, 0, -1, -1)), Qt::white);
    }
};

} // namespace

VLPageControllerScrollView::VLPageControllerScrollView(QWidget *parent) : QScrollArea(parent)
{
    QPalette ground = palette();
    ground.setColor(QPalette::Window, QColor(kGrey, kGrey, kGrey));
    setPalette(ground);
    setAutoFillBackground(true);
    setCornerWidget(new CornerSquare);
}

void VLPageControllerScrollView::setPageSelectView(QWidget *view)
{
    if (m_holder) {
        m_holder->hide();
        m_holder->deleteLater();
        m_holder = nullptr;
    }
    m_pageSelect = view;
    if (!view)
        return;
    m_holder = new PageSelectHolder;
    m_holder->setObjectName(QStringLiteral("pageSelectHolder"));
    auto *layout = new QHBoxLayout(m_holder);
    // One point of the selector lies on the line above it.
    layout->setContentsMargins(0, 1, 1, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    m_holder->setFixedWidth(view->sizeHint().width() + 1);
    addScrollBarWidget(m_holder, Qt::AlignLeft);
}
