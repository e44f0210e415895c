#pragma once

// The pieces the administration console's tabs share: field makers, list filters and the
// selection helpers. Only the console's own files include this.

#include "server/admin/vladminrecords.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace AdminConsoleParts {

constexpr int kIdRole = Qt::UserRole + 1;

QLineEdit *lineField(QWidget *parent, const char *name, const QString &accessibleName, bool secret = false);

QPlainTextEdit *commentField(QWidget *parent, const char *name, const QString &accessibleName);

QPushButton *button(QWidget *parent, const char *name, const QString &title);

QLabel *infoLabel(QWidget *parent, const QString &accessibleName);

QListWidget *recordList(QWidget *parent, const char *name, const QString &accessibleName);

QWidget *scrolled(QWidget *pane);

QString createdText(const VLMapObject &record);

QLabel *buddyLabel(const QString &title, QWidget *buddy);

// The delete key of a list runs the tab's remove command.
class DeleteKeyFilter : public QObject
{
public:
    DeleteKeyFilter(QObject *parent, std::function<void()> remove) : QObject(parent), m_remove(std::move(remove)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
                m_remove();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> m_remove;
};

// The list's context menu: the same commands as its buttons.
QAction *menuCommand(QWidget *list, const QString &title, QPushButton *button);

void menuSeparator(QWidget *list);

// While a request waits for its reply the window keeps painting, but takes no input: a second
// click would start a second operation on records the first is still changing.
class InputWhileBusyFilter : public QObject
{
public:
    InputWhileBusyFilter(QWidget *window, const int *busy) : QObject(window), m_window(window), m_busy(busy) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (*m_busy <= 0 || !watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Drop:
            return static_cast<QWidget *>(watched)->window() == m_window;
        default:
            return false;
        }
    }

private:
    QWidget *m_window;
    const int *m_busy;
};

// Puts the previous selection back without the list noticing.
void reselect(QListWidget *list, const QSet<QString> &ids);

QSet<QString> selectedIds(QListWidget *list);

} // namespace AdminConsoleParts
