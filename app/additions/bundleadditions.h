#pragma once

#include <QString>

// Where the application's helper programs and plug-ins lie. The helpers lie in
// <prefix>/libexec/typarium for an executable in <prefix>/bin (the build lays them out the
// same way); the plug-ins lie in "plugins" beside it in the build and in a copy unpacked in
// the user's folders, and in the private library folder (<prefix>/lib/typarium/plugins) of an
// installed copy.
class Bundle
{
public:
    // The bundle of the running executable.
    static Bundle mainBundle();
    explicit Bundle(const QString &executableDirectory);

    QString executableDirectory() const { return m_directory; }
    // <prefix>/lib/typarium for an executable in <prefix>/bin; no existence check.
    QString privateLibraryDirectory() const;
    // The helper program of that name; no existence check.
    QString pathForHelper(const QString &name, const QString &extension = QString()) const;
    // Beside the executable where its "plugins" folder exists, else in the private library
    // folder.
    QString pathForPlugin(const QString &name, const QString &extension = QString()) const;

private:
    QString m_directory;
};
