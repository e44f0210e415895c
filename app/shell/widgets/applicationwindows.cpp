#include "shell/widgets/applicationwindows.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace ApplicationWindows {

bool othersAreOpen(const QWidget *except)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // A minimized window is still open (in the task bar).
        if (window == except || !window->isVisible())
            continue;
        switch (window->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::Tool: // palettes go with the window they serve
        case Qt::SplashScreen:
        case Qt::Desktop:
            continue;
        default:
            break;
        }
        // A sheet of the closing window goes with it.
        if (except && window->parentWidget() && window->parentWidget()->window() == except
            && window->isModal())
            continue;
        return true;
    }
    return false;
}

} // namespace ApplicationWindows

LastWindowWatch::LastWindowWatch(QWidget *except, QObject *parent)
    : QObject(parent), m_except(except)
{
    qApp->installEventFilter(this);
}

bool LastWindowWatch::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Hide || event->type() == QEvent::Close) && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->isWindow() && !m_checkQueued) {
        // Judged once the window has really gone.
        m_checkQueued = true;
        QTimer::singleShot(0, this, &LastWindowWatch::check);
    }
    return false;
}

void LastWindowWatch::check()
{
    m_checkQueued = false;
    // The main window came back: its close starts a watch of its own.
    if (m_except && m_except->isVisible()) {
        deleteLater();
        return;
    }
    if (!ApplicationWindows::othersAreOpen(m_except))
        emit noneLeft();
}

FirstFrameWatch::FirstFrameWatch(QWidget *window, std::function<void()> work, QObject *parent)
    : QObject(parent), m_window(window), m_work(std::move(work))
{
    if (!window || !window->isVisible()) {
        runSoon();
        return;
    }
    window->installEventFilter(this);
    // A window destroyed before its frame runs the work all the same.
    connect(window, &QObject::destroyed, this, &FirstFrameWatch::runSoon);
}

bool FirstFrameWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Paint || event->type() == QEvent::Hide))
        runSoon();
    return false;
}

void FirstFrameWatch::runSoon()
{
    if (m_queued)
        return;
    m_queued = true;
    if (m_window)
        m_window->removeEventFilter(this);
    // Queued: the paint that is going on is flushed to the screen first.
    QTimer::singleShot(0, this, [this] {
        const std::function<void()> work = std::move(m_work);
        m_work = nullptr;
        deleteLater();
        if (work)
            work();
    });
}
