#pragma once

#include <QStringList>

// "Show in File Manager": the file manager shows the files selected. When no file manager can
// (none installed, none set up for folders), the user is told why instead of nothing happening.
void showInFileManager(const QStringList &paths);
