#pragma once

#include <QObject>
#include <QString>

// The application's request method as an application without reply files serves it: counts
// calls and answers in the message with a fixed text.
class FakeApplication : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velmora.Typarium")

public:
    QString answer;
    int calls = 0;

public slots:
    QString HandleEvent(const QString &, const QString &, const QString &)
    {
        ++calls;
        return answer;
    }
};
