#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class Font;

// Pictures a font server renders of faces that are not downloaded, fetched for the preview
// table's rows by three persistent worker threads. Rows on screen go first (the table tells
// the queue its visible rows once per paint); a restart (new fonts or settings) cancels the
// running fetches and drops every result that arrives for the old rows. Every fetch has a
// timeout, so no thread stays blocked on a server that does not answer.
class ServerPreviewQueue : public QObject
{
    Q_OBJECT

public:
    struct Item
    {
        std::shared_ptr<Font> font;
        QString name;          // what the request names the face by
        bool eligible = false; // the rights allow a server preview for this row
    };
    // Fetches one picture: nullopt on failure, timeout or cancel; a null image when the
    // server has none. Runs on a worker thread and must return once `cancelled` turns true.
    using Fetch = std::function<std::optional<QImage>(const Item &item, const QString &settingsKey,
                                                      int timeoutMs, const std::atomic_bool &cancelled)>;

    enum class State { Empty, Pending, Queued, Running, Done };
    static constexpr int kWorkers = 3;

    explicit ServerPreviewQueue(Fetch fetch, int timeoutMs = 10000, QObject *parent = nullptr);
    ~ServerPreviewQueue() override;

    // New rows (or new settings, named by `settingsKey`): everything running is cancelled.
    void restart(const QList<Item> &items, const QString &settingsKey);
    // The rows the table needs now (their pending entries are queued).
    void requestRows(const QList<int> &rows);
    // Rows in [first, last] are fetched before all others.
    void setVisibleRows(int first, int last);

    // Tests read the rows here; the table takes each image as it arrives.
    State stateOfRow(int row) const;
    QImage imageOfRow(int row) const;
    int runningFetches() const { return m_running; }


signals:
    // On the main thread; only for results of the current rows.
    void imageArrived(int row, const QImage &image);

private:
    struct Entry
    {
        Item item;
        State state = State::Empty;
        QImage image;
        std::shared_ptr<std::atomic_bool> cancelled;
    };
    void work();
    bool takeNext(int &row, quint64 &generation, Item &item, QString &settings,
                  std::shared_ptr<std::atomic_bool> &cancelled);

    Fetch m_fetch;
    int m_timeoutMs;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<Entry> m_entries;
    QList<int> m_queue; // rows in the order they were asked for
    int m_visibleFirst = -1;
    int m_visibleLast = -1;
    quint64 m_generation = 0;
    QString m_settingsKey;
    bool m_stopping = false;
    std::atomic_int m_running{0};
    std::vector<std::thread> m_threads;
};
