/*
 * Shows the controller's files one at a time, as a font sample, a document's first page or a
 * message. The controller owns the list and the visibility: its signals fill, show and hide the
 * window, and keys and closing go back through it so that both agree. showIndex tries a file as a
 * font first, then starts a page rendering whose result comes later through the finished signal.
 */
#include "inspect/widgets/quickpreviewwindow.h"

#include "documents/documentpagepreview.h"
#include "inspect/quickpreview.h"
#include "inspect/widgets/textpreviewview.h"
#include "print/textengine.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString sampleText()
{
    return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnopqrstuvwxyz\n"
                          "0123456789 !?&@\nThe quick brown fox jumps over the lazy dog");
}
} // namespace

QuickPreviewWindow::QuickPreviewWindow(QuickPreviewController &controller, QWidget *parent)
    : QWidget(parent, Qt::Window), m_controller(controller)
{
    setMinimumSize(480, 360);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    m_prev = new QToolButton(this);
    m_prev->setArrowType(Qt::LeftArrow);
    m_next = new QToolButton(this);
    m_next->setArrowType(Qt::RightArrow);
    m_counter = new QLabel(this);
    bar->addWidget(m_prev);
    bar->addWidget(m_next);
    bar->addWidget(m_counter);
    bar->addStretch(1);
    layout->addLayout(bar);
    m_preview = new TextPreviewView(this);
    m_preview->layout().setFontSize(36);
    m_message = new QLabel(this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // Sample, page and message share the same place in the layout, and hidden widgets take no room
    // there.
    m_message->hide();
    m_pageScroll = new QScrollArea(this);
    m_pageScroll->setAlignment(Qt::AlignCenter);
    m_page = new QLabel(m_pageScroll);
    m_pageScroll->setWidget(m_page);
    m_pageScroll->hide();
    m_pages = new DocumentPagePreview(this);
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_pageScroll, 1);
    layout->addWidget(m_message, 1);
    connect(m_pages, &DocumentPagePreview::finished, this,
            [this](const QString &path, const QImage &page, const QString &error) {
                // A rendering may end after the user has moved on, so only the result for the file
                // on show is taken. With an index past the end of a shortened list, value returns
                // an empty string, which doesn't match the path either.
                if (m_index < 0 || m_controller.paths().value(m_index) != path)
                    return;
                if (page.isNull()) {
                    // The message label is still visible from the rendering notice, so changing
                    // its text is enough.
                    m_message->setText(tr("“%1” can't be previewed.\n%2")
                                           .arg(QuickPreviewController::titleForPath(path), error));
                    return;
                }
                // Rendered for the screen's ratio: one point of the page per point.
                m_page->setPixmap(QPixmap::fromImage(page));
                // The scroll area doesn't resize its widget, so the label gets its size here: a
                // page of 1200 × 1600 pixels at ratio 2 becomes 600 × 800.
                m_page->resize((QSizeF(page.size()) / page.devicePixelRatio()).toSize());
                m_message->hide();
                m_pageScroll->show();
            });

    connect(m_prev, &QToolButton::clicked, this, [this] { showIndex(m_index - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showIndex(m_index + 1); });
    connect(&m_controller, &QuickPreviewController::pathsChanged, this, [this] {
        // Marks no file as shown until showIndex has looked at the new list.
        m_index = -1;
        showIndex(0);
    });
    connect(&m_controller, &QuickPreviewController::visibilityChanged, this, [this](bool shown) {
        if (shown) {
            show();
            raise();
        } else {
            hide();
        }
    });
    resize(720, 480);
}

void QuickPreviewWindow::showIndex(int index)
{
    const QStringList &paths = m_controller.paths();
    // Must come before the clamping, whose upper bound would be -1 here. The index of -1 also
    // makes the finished handler ignore a rendering still under way.
    if (paths.isEmpty()) {
        m_index = -1;
        m_preview->setFont(nullptr, QString(), false, {});
        return;
    }
    // Callers may step one too far: with three files, -1 becomes 0 and 3 becomes 2.
    index = std::clamp(index, 0, int(paths.size()) - 1);
    m_index = index;
    const QString &path = paths.at(index);
    setWindowTitle(QuickPreviewController::titleForPath(path));
    m_prev->setEnabled(index > 0);
    m_next->setEnabled(index + 1 < paths.size());
    m_counter->setText(paths.size() > 1 ? tr("%1 of %2").arg(index + 1).arg(paths.size())
                                        : QString());
    // The former file's rendering and page go first, whatever the new file turns out to be.
    m_pages->cancel();
    m_pageScroll->hide();
    QString error;
    const TextEngine::FacePtr face = TextEngine::Face::fromFile(path, 0, &error);
    // Without a face the message takes the sample's place at once, and a page replaces it once
    // rendered.
    m_preview->setVisible(bool(face));
    m_message->setVisible(!face);
    // A document shows its first page.
    if (!face && m_pages->start(path, DocumentPagePreview::kTimeoutMs, devicePixelRatioF())) {
        m_message->setText(tr("Rendering “%1”…").arg(QuickPreviewController::titleForPath(path)));
        return;
    }
    // Neither a font nor a document that could be started: the reason shown is the one from
    // loading the face.
    if (!face) {
        m_message->setText(tr("“%1” can't be previewed.\n%2")
                               .arg(QuickPreviewController::titleForPath(path), error));
        return;
    }
    m_preview->setFont(face, sampleText(), false, {});
}

void QuickPreviewWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Escape:
        // The window isn't hidden directly: the controller's visibilityChanged does that, which
        // keeps its state true for the next toggle.
        m_controller.hide();
        return;
    case Qt::Key_Left:
        showIndex(m_index - 1);
        return;
    case Qt::Key_Right:
        showIndex(m_index + 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void QuickPreviewWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Closing by the window's frame bypasses the controller, so it is told here, unless it already
    // counts as hidden.
    if (m_controller.isVisible())
        m_controller.hide();
}
