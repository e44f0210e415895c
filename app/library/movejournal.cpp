/*
 * Keeps pending moves and copies as lines of a text file, mirrored in two lists under one mutex.
 * `record` appends an entry's line; the entry then leaves through `forget`, or goes to `followed`
 * and waits there for `libraryCommitted` to run its removal callback. A followed entry's line
 * outlasts that callback, so a leftover line tells `recover` what was not settled. `recover` has
 * to run before anything new is recorded, because it empties both lists and deletes the file.
 */
#include "library/movejournal.h"

#include "additions/characterlisting.h"
#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "platform/paths.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line per entry: "M" or "C", the number of files, then each source and each target as
// base64 of its bytes, separated by tabs.
QByteArray lineOf(const MoveJournal::Entry &entry)
{
    QByteArray line = entry.move ? "M" : "C";
    line += '\t' + QByteArray::number(entry.sources.size());
    // Base64 contains neither tab nor newline, so any file name survives the splitting. A move of
    // one file gives four fields: M, 1, source, target.
    for (const QStringList *paths : {&entry.sources, &entry.targets})
        for (const QString &path : *paths)
            line += '\t' + QFile::encodeName(path).toBase64();
    return line + '\n';
}

// Appends to the lists of `entry`, so the caller passes a fresh one. It is untouched when the line
// is refused.
bool entryOf(const QByteArray &line, MoveJournal::Entry *entry)
{
    const QList<QByteArray> fields = line.trimmed().split('\t');
    if (fields.size() < 2 || (fields[0] != "M" && fields[0] != "C"))
        return false;
    bool numeric = false;
    const int count = fields[1].toInt(&numeric);
    // With a count of 2 there must be 6 fields: sources at 2 and 3, targets at 4 and 5. Refusing
    // counts below 1 is what lets `recover` call `targets.first()`.
    if (!numeric || count < 1 || fields.size() != 2 + 2 * count)
        return false;
    entry->move = fields[0] == "M";
    for (int i = 0; i < count; ++i) {
        entry->sources << QFile::decodeName(QByteArray::fromBase64(fields[2 + i]));
        entry->targets << QFile::decodeName(QByteArray::fromBase64(fields[2 + count + i]));
    }
    return true;
}

bool sameEntry(const MoveJournal::Entry &a, const MoveJournal::Entry &b)
{
    return a.move == b.move && a.sources == b.sources && a.targets == b.targets;
}

bool exists(const QString &path)
{
    // lstat does not follow links, so a symbolic link whose destination is gone still counts as
    // existing.
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The same file under two names (a hard link), or two files with the same bytes.
bool sameContents(const QString &a, const QString &b)
{
    struct stat first, second;
    if (::lstat(QFile::encodeName(a).constData(), &first) != 0
        || ::lstat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    // Equal device and inode mean one file under two names, which needs no reading. Otherwise both
    // must be regular files of equal size before their bytes are compared.
    if (first.st_dev == second.st_dev && first.st_ino == second.st_ino)
        return true;
    if (!S_ISREG(first.st_mode) || !S_ISREG(second.st_mode) || first.st_size != second.st_size)
        return false;
    return FileManager::compareFile(a, b);
}

// A source without a matching target stays: `value(i)` then yields an empty path, which
// `sameContents` cannot stat. A failed removal is only logged, and the loop goes on.
void removeMovedOriginals(const MoveJournal::Entry &entry)
{
    for (qsizetype i = 0; i < entry.sources.size(); ++i) {
        QString error;
        // Only what reached its target goes.
        if (exists(entry.sources[i]) && sameContents(entry.sources[i], entry.targets.value(i))
            && !FileManager::removeItemAtPath(entry.sources[i], &error))
            qWarning() << "Could not remove the moved original" << error;
    }
}

} // namespace

MoveJournal &MoveJournal::shared()
{
    static MoveJournal journal{QString()};
    return journal;
}

MoveJournal::MoveJournal(QString path) : m_path(std::move(path)) {}

QString MoveJournal::path() const
{
    // Beside the library, wherever the library is this session.
    return m_path.isEmpty() ? Paths::applicationSupportDirectory() + QStringLiteral("/Moves.journal") : m_path;
}

bool MoveJournal::isEmpty() const
{
    // A file left by an earlier session counts too, even while both lists are still empty.
    std::lock_guard guard(m_lock);
    return m_recorded.isEmpty() && m_followed.isEmpty() && !exists(path());
}

bool MoveJournal::record(const Entry &entry, QString *error)
{
    std::lock_guard guard(m_lock);
    const QByteArray line = lineOf(entry);
    const int fd = ::open(QFile::encodeName(path()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        // The whole line goes out in one appending write, and a short write counts as failure. The
        // entry joins `m_recorded` only after the write and the close succeeded.
        const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
        ok = written == line.size();
        ok = ::close(fd) == 0 && ok;
    }
    if (!ok) {
        if (error)
            *error = fillPlaceholders(localizedString("The move cannot be written down in \u201C%@\u201D (%@)."),
                                      {path(), QString::fromLocal8Bit(strerror(errno))});
        return false;
    }
    m_recorded.append(entry);
    return true;
}

void MoveJournal::forget(const Entry &entry)
{
    std::lock_guard guard(m_lock);
    // Drops all equal entries, so a duplicate recorded twice goes with the first call.
    m_recorded.removeIf([&](const Entry &e) { return sameEntry(e, entry); });
    writeLocked();
}

void MoveJournal::followed(const Entry &entry, bool committed, std::function<void()> removeOriginals)
{
    std::lock_guard guard(m_lock);
    m_recorded.removeIf([&](const Entry &e) { return sameEntry(e, entry); });
    if (!committed) {
        // The file is not rewritten here: the line from `record` has to stay until the commit, in
        // case the program ends before it.
        m_followed.append({entry, std::move(removeOriginals)});
        return;
    }
    // Runs with `m_lock` held, so the callback must not call back into the journal. Rewriting the
    // file afterwards means an interruption in between leaves the line for `recover` to finish.
    if (entry.move && removeOriginals)
        removeOriginals();
    writeLocked();
}

void MoveJournal::libraryCommitted()
{
    std::lock_guard guard(m_lock);
    if (m_followed.isEmpty())
        return;
    for (const Followed &followed : std::as_const(m_followed))
        if (followed.entry.move && followed.removeOriginals)
            followed.removeOriginals();
    m_followed.clear();
    writeLocked();
}

void MoveJournal::libraryCommitFailed()
{
    // The callbacks are dropped, but the entries return to `m_recorded` so that a later
    // `writeLocked` keeps their lines. The file already has them and needs no rewrite now.
    std::lock_guard guard(m_lock);
    // What the library wrote may be gone: the next start decides by what it holds.
    for (const Followed &followed : std::as_const(m_followed))
        m_recorded.append(followed.entry);
    m_followed.clear();
}

// The caller holds `m_lock`. With nothing pending the file is removed, and one that was already
// absent counts as success.
bool MoveJournal::writeLocked()
{
    if (m_recorded.isEmpty() && m_followed.isEmpty())
        return QFile::remove(path()) || !exists(path());
    // QSaveFile replaces the old journal only at `commit`, so an interrupted rewrite leaves the
    // previous lines whole.
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const Entry &entry : std::as_const(m_recorded))
        file.write(lineOf(entry));
    for (const Followed &followed : std::as_const(m_followed))
        file.write(lineOf(followed.entry));
    return file.commit();
}

MoveJournal::Recovery MoveJournal::recover(const std::function<bool(const QString &)> &libraryHolds,
                                           const QString &managedRoot)
{
    std::lock_guard guard(m_lock);
    Recovery recovery;
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return recovery;
    QList<Entry> entries;
    while (!file.atEnd()) {
        Entry entry;
        // A line cut short by the end of the program was never acted on.
        if (entryOf(file.readLine(), &entry))
            entries.append(entry);
    }
    file.close();
    for (const Entry &entry : std::as_const(entries)) {
        // The main target alone decides for all files of the entry.
        if (libraryHolds(entry.targets.first())) {
            if (entry.move)
                removeMovedOriginals(entry);
            ++recovery.finished;
            continue;
        }
        // If a copy of three files stopped after two, the third target is missing and skipped, the
        // first two match their sources and are removed, and `undone` grows by one.
        for (qsizetype i = 0; i < entry.targets.size(); ++i) {
            const QString &source = entry.sources[i];
            const QString &target = entry.targets[i];
            if (!exists(target))
                continue;
            QString error;
            if (!exists(source)) {
                // Only the library's folder held it: it goes back where the user had it.
                if (!entry.move || !FileManager::moveItemAtPath(target, source, &error))
                    recovery.failures << fillPlaceholders(localizedString("\u201C%@\u201D could not be put back to \u201C%@\u201D: %@"),
                                                          {target, source, error});
            } else if (sameContents(source, target)) {
                FileManager::removeItemAtPath(target, &error);
            } else {
                // With both files present and different, neither is deleted, since either could
                // hold the only copy of its bytes.
                recovery.failures << fillPlaceholders(localizedString("\u201C%@\u201D differs from \u201C%@\u201D and was left as it is"),
                                                      {target, source});
            }
            if (!managedRoot.isEmpty() && FileManager::pathIsInsideFolder(target, managedRoot))
                FileManager::deleteFolderIfEmpty(QFileInfo(target).path(), managedRoot);
        }
        ++recovery.undone;
    }
    m_recorded.clear();
    m_followed.clear();
    // The journal goes even when failures were reported, so those entries are not tried again at
    // the next start.
    QFile::remove(path());
    return recovery;
}
