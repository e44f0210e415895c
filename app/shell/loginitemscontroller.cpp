/*
 * Manages the autostart folder's .desktop files. Queries, removals and the search for a free file
 * name go through readEntries, which parses the folder and resolves each Exec to a program file.
 * Adding writes Exec with quotedExecArgument and reading takes it apart with programOfExec, so the
 * two must stay in step for an added entry to be recognised later.
 */
#include "shell/loginitemscontroller.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

struct AutostartEntry
{
    QString file;
    QString name;
    QString program;  // as the entry names it
    QString resolved; // the existing program file, empty when there is none
};

QList<AutostartEntry> readEntries()
{
    QList<AutostartEntry> entries;
    const QDir dir(LoginItemsController::autostartDirectory());
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.desktop")}, QDir::Files)) {
        QFile file(info.filePath());
        // A file that can't be opened or exceeds 64 KiB is passed over, so it is neither matched
        // nor removed.
        if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
            continue;
        AutostartEntry entry;
        entry.file = info.filePath();
        bool inMain = false;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(u'[')) {
                // Keys count only inside this group. Other groups, such as desktop actions, have
                // their own Name and Exec, which would overwrite the main ones.
                inMain = line == QLatin1String("[Desktop Entry]");
                continue;
            }
            if (!inMain)
                continue;
            if (line.startsWith(QLatin1String("Name=")))
                entry.name = line.mid(5);
            else if (line.startsWith(QLatin1String("Exec=")))
                entry.program = LoginItemsController::programOfExec(line.mid(5));
        }
        if (!entry.program.isEmpty()) {
            // A program with a slash is taken as a path; a bare name is looked up in PATH.
            const QString found = entry.program.contains(u'/')
                                      ? entry.program
                                      : QStandardPaths::findExecutable(entry.program);
            if (!found.isEmpty() && QFileInfo::exists(found))
                entry.resolved = QFileInfo(found).absoluteFilePath();
        }
        // Entries without a program are kept too, because removal can still match them by name.
        entries.append(entry);
    }
    return entries;
}

} // namespace

LoginItemsController &LoginItemsController::sharedController()
{
    static LoginItemsController instance;
    return instance;
}

QString LoginItemsController::autostartDirectory()
{
    return Paths::configHome() + QStringLiteral("/autostart");
}

// Walks the characters with one state, inside or outside double quotes, and stops at the first
// space outside them once the word has begun. For "/opt/My App/run" --hidden, with the quotes as
// shown, the result is /opt/My App/run.
QString LoginItemsController::programOfExec(const QString &exec)
{
    QString word;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else if (c == u'"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c.isSpace()) {
            if (!word.isEmpty())
                break;
        } else {
            word += c;
        }
    }
    // Undoes the doubling of percent signs that quotedExecArgument applies.
    return word.replace(QLatin1String("%%"), QLatin1String("%"));
}

// Puts a backslash before the four characters that are special inside quotes, doubles percent
// signs, which would otherwise start a field code, and adds the quotes: a$b% becomes "a\$b%%".
QString LoginItemsController::quotedExecArgument(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return u'"' + quoted + u'"';
}

bool LoginItemsController::isApplicationWithNameInLoginItems(const QString &name) const
{
    for (const AutostartEntry &entry : readEntries()) {
        if (!entry.resolved.isEmpty() && entry.resolved.endsWith(name))
            return true;
    }
    return false;
}

void LoginItemsController::removeApplicationWithNameFromLoginItems(const QString &name) const
{
    const QString bare = QFileInfo(name).completeBaseName();
    for (const AutostartEntry &entry : readEntries()) {
        // A resolved program is matched by its path alone; the entry's Name counts only when there
        // is no program file left to compare.
        const bool matches = entry.resolved.isEmpty()
                                 ? (entry.name == name || entry.name == bare)
                                 : entry.resolved.endsWith(name);
        if (matches)
            QFile::remove(entry.file);
    }
}

bool LoginItemsController::addApplicationWithPath(const QString &path, bool first, bool hide) const
{
    Q_UNUSED(first);
    const QFileInfo program(path);
    if (!program.exists() || !Paths::ensureDirectory(autostartDirectory()))
        return false;
    // The canonical path, with symbolic links followed, is what gets written to Exec, so comparing
    // it with the resolved path read back finds an entry added earlier.
    const QString standardized = program.canonicalFilePath();
    // A name such as ".tool" has an empty base name, so the whole file name is used instead.
    QString base = program.completeBaseName().isEmpty() ? program.fileName()
                                                        : program.completeBaseName();
    // A line break would end the Name line early and turn the rest into a line of its own.
    base.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'/', u'_');
    // One entry per program: an older entry of the same program is replaced.
    QString fileName = autostartDirectory() + u'/' + base + QStringLiteral(".desktop");
    // Tries tool.desktop, then tool-2.desktop, tool-3.desktop and so on, until a name is free or
    // its file already starts this program and can be overwritten.
    for (int n = 2; QFileInfo::exists(fileName); ++n) {
        const QList<AutostartEntry> entries = readEntries();
        const bool same = std::any_of(entries.begin(), entries.end(), [&](const AutostartEntry &e) {
            return e.file == fileName && e.resolved == standardized;
        });
        if (same)
            break;
        fileName = autostartDirectory() + u'/' + base + QStringLiteral("-%1.desktop").arg(n);
    }
    QString exec = quotedExecArgument(standardized);
    if (hide)
        exec += QStringLiteral(" --hidden");
    // Both values go in through one arg call, which substitutes in a single pass; with chained
    // calls a "%2" inside the name would be taken for a placeholder.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(base, exec);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    // QSaveFile writes to a temporary file and puts it in place here. A failed write makes commit
    // return false and leaves the old entry untouched, so the write above needs no check.
    return file.commit();
}
