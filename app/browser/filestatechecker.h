#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Answers whether files are there, on a thread of its own: a file server that stops answering
// (NFS, a mount gone away) holds that thread, never the window's. Paths are asked for in
// batches, answered in the order asked.
class FileStateChecker
{
public:
    // Whether the file is there; called on the checker's thread. The default asks the system.
    using Exists = std::function<bool(const QString &path)>;

    explicit FileStateChecker(Exists exists = {});
    // Never waits for the thread: its stat may never return. What it answers later is dropped.
    ~FileStateChecker();
    FileStateChecker(const FileStateChecker &) = delete;
    FileStateChecker &operator=(const FileStateChecker &) = delete;

    // Called on the checker's thread after each batch (the owner posts itself a call).
    void setAnswered(std::function<void()> answered);
    // Queues the paths; answers the batch's number (0 without paths). Without a thread the
    // paths are checked here, now.
    quint64 check(const QStringList &paths);
    // Waits at most the time for the batches up to `batch` to be answered; true when they are.
    bool waitFor(quint64 batch, qint64 nanoseconds) const;
    // The answers come in since the last call, path to "is there".
    QHash<QString, bool> takeAnswers();
    // The answers of batches asked for before are dropped; those not begun are not checked.
    void forget();
    // The last batch answered (or dropped).
    quint64 answered() const;
    // Checks at once on the calling thread (a caller that needs the answer now).
    bool existsNow(const QString &path) const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
