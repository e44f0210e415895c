#pragma once

#include <QString>

// Where the application's helper programs and plug-ins lie. Installed and built alike, the
// helpers sit beside the executable and the plug-ins in "plugins" beside it. No existence
// check is made.
class Bundle
{
public:
    // The bundle of the running executable.
    static Bundle mainBundle();
    explicit Bundle(const QString &executableDirectory);

    QString executableDirectory() const { return m_directory; }
    QString pathForHelper(const QString &name, const QString &extension = QString()) const;
    QString pathForPlugin(const QString &name, const QString &extension = QString()) const;

private:
    QString m_directory;
};
