#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// The application's windows beside the main window: whether any is still open, and a watch
// that tells when the last of them has gone.
namespace ApplicationWindows {
// A visible window of ours other than `except` (menus, tool tips, palettes and the splash do
// not count).
bool othersAreOpen(const QWidget *except);
}

// Tells once when no window of ours but `except` is open any more.
class LastWindowWatch : public QObject
{
    Q_OBJECT
public:
    explicit LastWindowWatch(QWidget *except, QObject *parent = nullptr);

signals:
    void noneLeft();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();

    QPointer<QWidget> m_except;
    bool m_checkQueued = false;
};

// Runs work once `window` has painted its first frame (on the turn of the event loop after
// it, so that the frame is flushed first): start-up work the user need not wait for. A window
// that is not shown, or hides or goes before it paints, runs the work on the next turn.
class FirstFrameWatch : public QObject
{
    Q_OBJECT
public:
    FirstFrameWatch(QWidget *window, std::function<void()> work, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runSoon();

    QPointer<QWidget> m_window;
    std::function<void()> m_work;
    bool m_queued = false;
};
