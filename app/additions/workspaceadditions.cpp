/*
 * Answers questions about running applications from what Workspace reports and hands reveal
 * requests on to it. A lookup by process id falls back in steps, while the list of visible
 * applications is filtered and freed of duplicates. No state is kept, so each call asks Workspace
 * afresh.
 */
#include "additions/workspaceadditions.h"

#include "platform/workspace.h"

#include <QSet>

namespace {

// As stringadditions' fourCharCode: first character in the highest byte, 0 unless 4 long.
quint32 signatureCode(const QString &text)
{
    if (text.size() != 4)
        return 0;
    quint32 code = 0;
    // "ART5" becomes 0x41525435: each step shifts the earlier characters up by one byte.
    for (const QChar c : text)
        code = (code << 8) | (c.unicode() & 0xFF);
    return code;
}

// Being constexpr, it can serve as a case label; the array of five admits four characters and the
// terminator.
constexpr quint32 code(const char (&s)[5])
{
    return quint32(uchar(s[0])) << 24 | quint32(uchar(s[1])) << 16 | quint32(uchar(s[2])) << 8
           | quint32(uchar(s[3]));
}

QString hostNameForSignature(const QString &signature)
{
    switch (signatureCode(signature)) {
    case code("8BIM"): return QStringLiteral("Photoshop");
    case code("ART5"): return QStringLiteral("Illustrator");
    case code("InCp"): return QStringLiteral("InCopy");
    case code("InDn"): return QStringLiteral("InDesign");
    case code("XPR3"): return QStringLiteral("XPress");
    default: return QString();
    }
}

} // namespace

QString pathOfRunningApplicationWithPid(const QVariant &pid, const QString &signature)
{
    bool ok = false;
    const qint64 id = pid.toLongLong(&ok);
    // Text that is no number, zero and negative ids skip the process lookup and go on to the
    // signature.
    if (ok && id > 0) {
        const QString path = Workspace::programPathOfProcess(id);
        if (!path.isEmpty())
            return path;
    }
    const QString name = hostNameForSignature(signature);
    if (!name.isEmpty()) {
        for (const Workspace::RunningApplication &app : Workspace::runningApplications()) {
            // The match is case-sensitive and covers the whole path, folders included.
            if (app.path.contains(name))
                return app.path;
        }
    }
    return Workspace::activeApplicationPath();
}

QStringList pathsForRunningApplicationsExceptFinderAndTPX()
{
    QStringList paths;
    QSet<QString> seen;
    for (const Workspace::RunningApplication &app : Workspace::runningApplications()) {
        if (!app.userVisible || app.path.isEmpty())
            continue;
        if (app.desktopId == QLatin1String("com.velmora.Typarium")
            || app.categories.contains(QLatin1String("FileManager")))
            continue;
        // Several processes may run one program file; the set drops the repeats while the list
        // keeps the order.
        if (seen.contains(app.path))
            continue;
        seen.insert(app.path);
        paths << app.path;
    }
    return paths;
}

void revealFilesInFinder(const QStringList &paths, const QDBusConnection &bus)
{
    Workspace::showItemsInFileManager(paths, bus);
}
