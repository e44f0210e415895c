#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// What the desktop's file manager was asked to open (without a bus to ask it), in place of
// one, while it lives.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    OpenedUrls();
    ~OpenedUrls() override;
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};
