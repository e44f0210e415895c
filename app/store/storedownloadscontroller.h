#pragma once

#include <QObject>
#include <QString>

class OrderItem;
class OrderItemFont;
class StoreDownloadObject;
class StoreDownloadViewController;

// The downloads window's list: every bought font, order or invoice being fetched is one
// download object; at most two run at a time, the others wait their turn.
class StoreDownloadsController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxActiveDownloads = 2;

    static StoreDownloadsController &sharedController();
    static void resetShared();

    StoreDownloadViewController &downloads() const { return *m_downloads; }

    void downloadFont(const OrderItemFont &font);
    void downloadOrder(const OrderItem &order);
    void downloadInvoiceWithName(const QString &name, const QString &url);
    void clearDownloads();

    int activeDownloads() const { return m_active; }
    bool clearEnabled() const;
    // "2 Active, 1 Pending", "3 Downloads"; empty when the list is.
    QString statusText() const;

signals:
    // The window comes forward (a new download, or one already listed).
    void showWindowRequested();
    void statusChanged();

private:
    StoreDownloadsController();
    void add(const QVariantMap &infos, int type);
    void downloadFinished(StoreDownloadObject *download);

    StoreDownloadViewController *m_downloads;
    int m_active = 0;
};
