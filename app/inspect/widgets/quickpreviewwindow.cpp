#include "inspect/widgets/quickpreviewwindow.h"

#include "inspect/quickpreview.h"
#include "inspect/widgets/textpreviewview.h"
#include "print/textengine.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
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
    m_message->hide();
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_message, 1);

    connect(m_prev, &QToolButton::clicked, this, [this] { showIndex(m_index - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showIndex(m_index + 1); });
    connect(&m_controller, &QuickPreviewController::pathsChanged, this, [this] {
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
    if (paths.isEmpty()) {
        m_index = -1;
        m_preview->setFont(nullptr, QString(), false, {});
        return;
    }
    index = std::clamp(index, 0, int(paths.size()) - 1);
    m_index = index;
    const QString &path = paths.at(index);
    setWindowTitle(QuickPreviewController::titleForPath(path));
    m_prev->setEnabled(index > 0);
    m_next->setEnabled(index + 1 < paths.size());
    m_counter->setText(paths.size() > 1 ? tr("%1 of %2").arg(index + 1).arg(paths.size())
                                        : QString());
    QString error;
    const TextEngine::FacePtr face = TextEngine::Face::fromFile(path, 0, &error);
    m_preview->setVisible(bool(face));
    m_message->setVisible(!face);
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
    if (m_controller.isVisible())
        m_controller.hide();
}
