#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

// The desktop's file manager, played on its own connection to the private bus: keeps the
// items it was last asked to show.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FakeFileManager(const QString &address);
    ~FakeFileManager() override;

    bool registered = false;
    QStringList shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &) { shown = uris; }

private:
    QDBusConnection m_bus;
};
