#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Points HOME and the XDG folders into a private folder, so that a benchmark never touches
// the real user's fonts, library or settings. Call before anything reads them.
inline void usePrivateHome(const QString &folder)
{
    const QByteArray root = folder.toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_STATE_HOME", root + "/state");
}
