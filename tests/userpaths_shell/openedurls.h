#pragma once

#include <QList>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

// What the desktop was asked to open (without a file manager on a bus to ask), in place of
// the programs that would, while it lives: the application's own opening of addresses, and
// xdg-open (a stand-in first on the PATH that notes what it is given), which opens a folder
// when no file manager answers.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    OpenedUrls();
    ~OpenedUrls() override;
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }

private:
    // Takes in what the stand-in noted since the last look.
    void readNoted();

    QTemporaryDir m_programs;
    QByteArray m_savedPath;
    QTimer m_look;
    qint64 m_read = 0;
};
