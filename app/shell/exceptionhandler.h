#pragma once

#include <QObject>
#include <QString>

// The question for an unexpected exception that reached the event loop: the harmless ones
// are logged and passed; for the others a report is written and the user chooses to submit
// it, continue or restart. One question at a time.
class ExceptionHandler : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void handleException(const QString &name, const QString &reason);
    // Clears the flag once the report window has closed.
    void exceptionHandled() { m_handlingExceptionAlready = false; }
    bool handlingExceptionAlready() const { return m_handlingExceptionAlready; }

signals:
    // "Restart" was chosen and the restart helper runs: the application must quit.
    void restartRequested();

private:
    bool m_handlingExceptionAlready = false;
};
