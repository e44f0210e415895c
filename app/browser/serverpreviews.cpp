/*
 * Fetches preview pictures for list rows on worker threads and reports each one through
 * imageArrived(). restart() sets the rows, requestRows() queues the pending ones, and each worker
 * loops in work(): takeNext() gives it copies of a row's data, the fetch runs unlocked, and the
 * result is stored under m_lock. That lock guards the entries, the queue, the settings key and the
 * visible range. m_generation, raised by each restart, tells results for earlier rows from current
 * ones.
 */
#include "browser/serverpreviews.h"

#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

ServerPreviewQueue::ServerPreviewQueue(Fetch fetch, int timeoutMs, QObject *parent)
    : QObject(parent), m_fetch(std::move(fetch)), m_timeoutMs(timeoutMs)
{
    m_threads.reserve(kWorkers);
    for (int i = 0; i < kWorkers; ++i) {
        std::thread thread;
        // A thread that cannot start ends the loop, and the queue works with those already
        // running.
        if (!Threads::start(thread, [this] { work(); }))
            break;
        m_threads.push_back(std::move(thread));
    }
}

ServerPreviewQueue::~ServerPreviewQueue()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
        // Sets the flag each running fetch was given, so that it can stop early; the joins below
        // wait for it either way.
        for (Entry &entry : m_entries)
            if (entry.cancelled)
                *entry.cancelled = true;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void ServerPreviewQueue::restart(const QList<Item> &items, const QString &settingsKey)
{
    std::lock_guard guard(m_lock);
    // Running fetches are not waited for. Each worker shares ownership of its flag, so clearing
    // the entries leaves the flag valid.
    for (Entry &entry : m_entries)
        if (entry.cancelled)
            *entry.cancelled = true;
    ++m_generation;
    m_settingsKey = settingsKey;
    m_queue.clear();
    m_entries.clear();
    m_entries.reserve(size_t(items.size()));
    for (const Item &item : items) {
        Entry entry;
        entry.item = item;
        // An ineligible row starts as Empty and is never queued, since requestRows() takes Pending
        // rows only.
        entry.state = item.eligible ? State::Pending : State::Empty;
        m_entries.push_back(std::move(entry));
    }
}

void ServerPreviewQueue::requestRows(const QList<int> &rows)
{
    bool added = false;
    {
        std::lock_guard guard(m_lock);
        for (const int row : rows) {
            // The state test also drops repeats: a row already queued, running or done is not
            // fetched again until a restart.
            if (row < 0 || size_t(row) >= m_entries.size() || m_entries[size_t(row)].state != State::Pending)
                continue;
            // With no thread to fetch it the row shows no server picture, as if it had none.
            if (m_threads.empty()) {
                m_entries[size_t(row)].state = State::Done;
                continue;
            }
            m_entries[size_t(row)].state = State::Queued;
            m_queue.append(row);
            added = true;
        }
    }
    if (added)
        m_wake.notify_all();
}

void ServerPreviewQueue::setVisibleRows(int first, int last)
{
    std::lock_guard guard(m_lock);
    m_visibleFirst = first;
    m_visibleLast = last;
}

ServerPreviewQueue::State ServerPreviewQueue::stateOfRow(int row) const
{
    std::lock_guard guard(m_lock);
    return row >= 0 && size_t(row) < m_entries.size() ? m_entries[size_t(row)].state : State::Empty;
}

QImage ServerPreviewQueue::imageOfRow(int row) const
{
    std::lock_guard guard(m_lock);
    return row >= 0 && size_t(row) < m_entries.size() ? m_entries[size_t(row)].image : QImage();
}

bool ServerPreviewQueue::takeNext(int &row, quint64 &generation, Item &item, QString &settings,
                                  std::shared_ptr<std::atomic_bool> &cancelled)
{
    std::unique_lock guard(m_lock);
    // The condition is tested before sleeping too, so rows queued while this worker was busy are
    // not missed.
    m_wake.wait(guard, [this] { return m_stopping || !m_queue.isEmpty(); });
    if (m_stopping)
        return false;
    // A visible row first, else the oldest request.
    qsizetype pick = 0;
    // With 3, 12, 40 queued and rows 10 to 20 visible, 12 is taken; with 50 to 60 visible none
    // matches and 3 goes first.
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        const int candidate = m_queue.at(i);
        if (candidate >= m_visibleFirst && candidate <= m_visibleLast) {
            pick = i;
            break;
        }
    }
    row = m_queue.takeAt(pick);
    Entry &entry = m_entries[size_t(row)];
    entry.state = State::Running;
    entry.cancelled = std::make_shared<std::atomic_bool>(false);
    generation = m_generation;
    item = entry.item;
    settings = m_settingsKey;
    cancelled = entry.cancelled;
    return true;
}

void ServerPreviewQueue::work()
{
    for (;;) {
        int row = -1;
        quint64 generation = 0;
        Item item;
        QString settings;
        std::shared_ptr<std::atomic_bool> cancelled;
        if (!takeNext(row, generation, item, settings, cancelled))
            return;
        ++m_running;
        // Runs without m_lock, so a slow fetch holds up neither callers nor other workers; this is
        // why takeNext() hands out copies.
        const std::optional<QImage> image = m_fetch(item, settings, m_timeoutMs, *cancelled);
        --m_running;
        {
            std::lock_guard guard(m_lock);
            // A restart since the request: the rows are others now.
            if (generation != m_generation || *cancelled)
                continue;
            Entry &entry = m_entries[size_t(row)];
            entry.state = State::Done;
            // A fetch without a result leaves a null image and still counts as Done, so it is not
            // repeated.
            entry.image = image.value_or(QImage());
            entry.cancelled.reset();
        }
        const QImage arrived = image.value_or(QImage());
        QPointer<ServerPreviewQueue> self(this);
        // Queued, so the signal is emitted in the thread this object lives in, not on the worker.
        QMetaObject::invokeMethod(
            this,
            [self, row, generation, arrived] {
                if (!self)
                    return;
                {
                    std::lock_guard guard(self->m_lock);
                    // Tested again because a restart may come while the call waits in the event
                    // queue.
                    if (generation != self->m_generation)
                        return;
                }
                // Emitted after the lock is released, since slots may call imageOfRow() or
                // stateOfRow(), which take it themselves.
                emit self->imageArrived(row, arrived);
            },
            Qt::QueuedConnection);
    }
}
