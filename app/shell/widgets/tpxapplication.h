#pragma once

#include "shell/exceptionhandler.h"

#include <QApplication>

// The application object: exceptions that reach the event loop go to the error question
// instead of ending the process.
class TPXApplication : public QApplication
{
    Q_OBJECT
public:
    TPXApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
    ExceptionHandler &exceptionHandler() { return m_exceptions; }

private:
    ExceptionHandler m_exceptions;
};
