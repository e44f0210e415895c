#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <functional>
#include <memory>

class QTimer;
class StoreConnection;

// One fetch of bought fonts (an ordered font or a whole order) or of an invoice: it runs
// one store request, streams the reply into a private temporary file, measures its speed,
// unpacks font archives through the library's store import on a worker and brings the
// fonts into the library. Only then is the download confirmed to the store. A failed
// transfer, an error page or an archive the import refuses is never confirmed, and the
// user is told.
class StoreDownloadObject : public QObject
{
    Q_OBJECT
public:
    enum Type { FontDownload = 0, OrderDownload = 1, Invoice = 2 };

    // `infos`: "name" (title), "oid" (order id), "mnr" (material number, font downloads),
    // "url" (invoices).
    StoreDownloadObject(const QVariantMap &infos, Type type, QObject *parent = nullptr);
    ~StoreDownloadObject() override;

    Type type() const { return m_type; }
    // Adds "folder" (unpacked fonts) or "path" (the invoice) once known.
    const QVariantMap &infos() const { return m_infos; }

    void startDownload();
    void stopDownload();
    // Queued by the downloads window: waits for its turn.
    void switchToIdleMode();

    // A running row is taller: it shows its progress bar.
    static constexpr int kDownloadRowHeight = 64;
    static constexpr int kIdleRowHeight = 52;
    bool isInDownloadMode() const { return m_downloadMode; }
    int rowHeight() const { return m_downloadMode ? kDownloadRowHeight : kIdleRowHeight; }

    bool downloadFinished() const { return m_done; }
    bool downloadInProgress() const { return m_inProgress; }
    bool downloadPending() const { return m_pending; }
    bool downloadCancelled() const { return m_cancelled; }
    bool downloadFailed() const { return m_error; }
    // Whether the store was told the download arrived (asked, the answer not examined).
    bool downloadConfirmed() const { return m_confirmSent; }

    QString statusText() const { return m_status; }
    // Why the download failed, for the user.
    QString errorMessage() const { return m_errorMessage; }
    quint64 totalBytes() const { return m_totalBytes; }
    quint64 partlyBytes() const { return m_partlyBytes; }
    quint64 bytesPerSecond() const { return m_bytesPerSecond; }

    // One tick of the speed measure (every 0.75 s while running).
    void updateSpeed();
    // "Generating..." before any length or speed, else "%@ of %@ - %@/sec".
    static QString statusLine(quint64 received, quint64 expected, quint64 speed);
    // One plain file name from a store-supplied text; empty when none can be made.
    static QString safeFileName(const QString &text);

    // Whether the font server forbids bringing store fonts into the library; the fonts are
    // then only unpacked into the store font folder and the user is offered to see them.
    static void setImportRestriction(std::function<bool()> forbidden);

    // Where the download is written while it runs; gone once it has ended.
    QString archivePath() const { return m_archivePath; }

signals:
    void statusChanged(const QString &status);
    void progressChanged(quint64 received, quint64 expected);
    // Finished, failed or cancelled: the window may start the next one.
    void finished(StoreDownloadObject *download);
    void rowHeightChanged();

private:
    void setStatus(const QString &status);
    void onResponse(qint64 expected, const QHash<QByteArray, QByteArray> &headers);
    void onData(qint64 bytes);
    void onFontData(bool ok, const QString &error);
    void onInvoiceData(bool ok, const QString &error, const QHash<QByteArray, QByteArray> &headers);
    void unpacked(const QString &folder, int imported, bool importRan, const QString &error);
    void confirm();
    void fail(const QString &message, bool tellUser);
    void finishIdle();

    QVariantMap m_infos;
    Type m_type;
    QPointer<StoreConnection> m_downloader;
    std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_archivePath;
    QTimer *m_speedTimer = nullptr;
    bool m_inProgress = false;
    bool m_pending = false;
    bool m_done = false;
    bool m_cancelled = false;
    bool m_unpacking = false; // a worker reads the archive
    bool m_error = false;
    bool m_confirmSent = false;
    bool m_sawResponse = false;
    bool m_downloadMode = false;
    quint64 m_totalBytes = 0;
    quint64 m_partlyBytes = 0;
    quint64 m_tempBytesPerSecond = 0;
    quint64 m_bytesPerSecond = 0;
    QString m_status;
    QString m_errorMessage;
};

// The rows of the downloads window, top to bottom; it owns them.
class StoreDownloadViewController : public QObject
{
    Q_OBJECT
public:
    explicit StoreDownloadViewController(QObject *parent = nullptr) : QObject(parent) {}

    const QList<StoreDownloadObject *> &items() const { return m_items; }
    void addItem(StoreDownloadObject *item) { addItem(item, int(m_items.size())); }
    void addItem(StoreDownloadObject *item, int index);
    // A font download made from the dictionary.
    StoreDownloadObject *addItemWithInfos(const QVariantMap &infos);
    StoreDownloadObject *addItemWithInfos(const QVariantMap &infos, int index);
    void removeItem(StoreDownloadObject *item);
    void removeItemAtIndex(int index);
    void removeAllItems();

    // The top of the row at the index: the heights of the rows above it (the window lays its
    // rows out itself; tests read the places through this).
    int originForViewAtIndex(int index) const;

signals:
    void itemInserted(int index);
    void itemRemoved(int index);
    // A row changed its height: the rows below it move.
    // Unconnected: the window's rows are widgets in a layout, which follows their heights; tests watch the changes.
    void layoutChanged();

private:
    QList<StoreDownloadObject *> m_items;
};
