#pragma once

#include <QString>
#include <QStringList>

// The programs the desktop starts at log-in: XDG autostart entries in
// "$XDG_CONFIG_HOME/autostart". Each call reads the folder anew.
class LoginItemsController
{
public:
    static LoginItemsController &sharedController();

    // An entry whose program exists and whose path ends with the name.
    bool isApplicationWithNameInLoginItems(const QString &name) const;
    // Removes every entry whose program path ends with the name, and entries whose program
    // no longer exists when their name is the name, with or without its extension.
    void removeApplicationWithNameFromLoginItems(const QString &name) const;
    // Adds an entry that starts the program at the path. Autostart entries have no order, so
    // `first` has no effect; `hide` asks the program to start without showing its windows.
    bool addApplicationWithPath(const QString &path, bool first, bool hide) const;

    static QString autostartDirectory();
    // Exec's program: the first word, unquoted as desktop entries quote it.
    static QString programOfExec(const QString &exec);
    // An argument quoted for Exec.
    static QString quotedExecArgument(const QString &argument);

private:
    LoginItemsController() = default;
};
