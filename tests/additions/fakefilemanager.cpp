/*
 * Plays the desktop's file manager service on a bus connection of its own.
 */
#include "fakefilemanager.h"

FakeFileManager::FakeFileManager(const QString &address)
    : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("fake-file-manager")))
{
    // The object is exported before the name is claimed, so whoever finds the name can already
    // call ShowItems.
    registered = m_bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this,
                                      QDBusConnection::ExportAllSlots)
                 && m_bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
}

FakeFileManager::~FakeFileManager()
{
    m_bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
}
