#pragma once

#include <QWidget>

class CoreController;
class QMenuBar;
class QPlainTextEdit;

// The developer's debug window: the last store request (its secrets masked) and the last
// store reply.
class DebugWindow : public QWidget
{
    Q_OBJECT
public:
    explicit DebugWindow(QWidget *parent = nullptr);

    // An empty text clears the view.
    void setRequestText(const QString &text);
    void setResponseText(const QString &text);
    QPlainTextEdit *requestView() const { return m_request; }
    QPlainTextEdit *responseView() const { return m_response; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QPlainTextEdit *m_request;
    QPlainTextEdit *m_response;
};

// In developer or test mode: puts the "Debug" menu (tag 900) into the menu bar directly after
// the menu tagged 300, routes the store log into a debug window and keeps the menu's state at
// quit. Returns that window (a child of `parent`), or null without either mode.
DebugWindow *installDebugMenu(QMenuBar *bar, CoreController &core, QWidget *parent);
