#pragma once

#include <QString>

// The desktop's trash (freedesktop.org Trash specification): the home trash for files on
// the home volume, "$topdir/.Trash-$uid" on other volumes. Unlike QFile::moveToTrash, a
// trash that cannot be set up is an error, never a move somewhere else.
namespace Trash {

// Moves the file or folder into the trash; false with the reason when it stays.
bool moveToTrash(const QString &path, QString *error = nullptr);
// The home trash folder ("$XDG_DATA_HOME/Trash").
QString homeTrash();

} // namespace Trash
