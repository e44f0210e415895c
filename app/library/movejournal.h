#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

// Moves and copies of a container's files that the library follows, written down before they
// happen. An original is removed only once the library has committed the container's new
// path, so that whatever ends the program (a kill, a crash, a power cut) the next start finds
// every file in the library or where it was: `recover` finishes the moves the library holds
// and undoes the others.
class MoveJournal
{
public:
    struct Entry
    {
        QStringList sources;
        QStringList targets; // the first is the container's main file
        bool move = true;    // else a copy: the sources stay
    };
    struct Recovery
    {
        int finished = 0;  // moves the library held: their originals were removed
        int undone = 0;    // moves and copies it did not hold: the files are where they were
        QStringList failures; // what could not be put right, in the user's words
    };

    static MoveJournal &shared();
    // The journal at `path`; empty: beside the library.
    explicit MoveJournal(QString path);
    QString path() const;

    // Written down before the files are placed; false (with nothing placed) when the journal
    // cannot be written.
    bool record(const Entry &entry, QString *error);
    // The entry will not happen after all (its files could not be placed).
    void forget(const Entry &entry);
    // The library follows the entry's target: `removeOriginals` runs once that is committed,
    // or at once when `committed` (the path was written outside a transaction).
    void followed(const Entry &entry, bool committed, std::function<void()> removeOriginals);
    // The library committed what was written: the originals of the entries it follows go.
    void libraryCommitted();
    // A commit failed: what it held may be lost, so no original goes this session.
    void libraryCommitFailed();

    // At start, before the library is read: each entry whose target the library holds
    // (`libraryHolds` of the main target) is finished, every other one undone. The journal
    // is empty afterwards. `managedRoot` bounds the folders that are removed once emptied.
    Recovery recover(const std::function<bool(const QString &path)> &libraryHolds,
                     const QString &managedRoot);

    bool isEmpty() const;

private:
    bool writeLocked();

    QString m_path;
    mutable std::mutex m_lock;
    struct Followed
    {
        Entry entry;
        std::function<void()> removeOriginals;
    };
    QList<Entry> m_recorded;     // placed or being placed, not yet followed
    QList<Followed> m_followed;  // the library follows them; originals go at the next commit
};
