#pragma once

#include <QApplication>

#include <functional>

// The application object: catches exceptions that reach the event loop and turns the
// unexpected ones into the error-report question (report, continue or restart).
class TPXApplication : public QApplication
{
    Q_OBJECT
public:
    TPXApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
    // The question for one exception; harmless ones are logged and passed.
    void handleException(const QString &name, const QString &reason);
    // Clears the flag once the report window has closed.
    void exceptionHandled() { m_handlingExceptionAlready = false; }
    bool handlingExceptionAlready() const { return m_handlingExceptionAlready; }

signals:
    // "Restart" was chosen: the restart helper runs; the application must quit.
    void restartRequested();

private:
    bool m_handlingExceptionAlready = false;
};
