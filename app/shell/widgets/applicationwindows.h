#pragma once

#include <QObject>
#include <QPointer>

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
