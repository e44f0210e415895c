/*
 * Queues store downloads and limits how many run at once. The public download methods reduce a
 * font, an order or an invoice to a small dictionary and pass it to add(), which creates the row
 * and either starts it or leaves it waiting. When a row emits finished(), downloadFinished() frees
 * its slot and starts waiting rows from the top. m_active counts the held slots and must rise
 * before a start, because a start can fail and report back within the same call.
 */
#include "store/storedownloadscontroller.h"

#include "additions/localization.h"
#include "additions/characterlisting.h"
#include "additions/stringadditions.h"
#include "library/prompt.h"
#include "store/storedownload.h"
#include "store/storeitems.h"

namespace {

StoreDownloadsController *s_shared = nullptr;

// A missing key gives an empty string.
QString text(const QVariantMap &infos, const char *key)
{
    return infos.value(QLatin1String(key)).toString();
}

} // namespace

StoreDownloadsController &StoreDownloadsController::sharedController()
{
    if (!s_shared)
        s_shared = new StoreDownloadsController;
    return *s_shared;
}

// Deletes the controller together with its rows, so references obtained earlier become invalid.
// The next sharedController() call creates a fresh one.
void StoreDownloadsController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

StoreDownloadsController::StoreDownloadsController() : m_downloads(new StoreDownloadViewController(this)) {}

void StoreDownloadsController::downloadFont(const OrderItemFont &font)
{
    const QVariantMap &infos = font.infos();
    // A font without a parent order gets an empty order id. The material number changes its key
    // from "materialnr" to "mnr", the one the download reads when it builds its request.
    add({{QStringLiteral("name"), text(infos, "name")},
         {QStringLiteral("oid"), font.parent() ? text(font.parent()->infos(), "id") : QString()},
         {QStringLiteral("mnr"), text(infos, "materialnr")}},
        StoreDownloadObject::FontDownload);
}

void StoreDownloadsController::downloadOrder(const OrderItem &order)
{
    const QString id = text(order.infos(), "id");
    // The id is part of the name, so the check for equal names in add() keeps different orders
    // apart.
    add({{QStringLiteral("name"), fillPlaceholders(localizedString("Order No. %@"), {id})},
         {QStringLiteral("oid"), id}},
        StoreDownloadObject::OrderDownload);
}

void StoreDownloadsController::downloadInvoiceWithName(const QString &name, const QString &url)
{
    add({{QStringLiteral("name"), name}, {QStringLiteral("url"), url}}, StoreDownloadObject::Invoice);
}

void StoreDownloadsController::add(const QVariantMap &infos, int type)
{
    // Comes before the check for duplicates, so a refused request still brings up the window where
    // the existing row is.
    emit showWindowRequested();
    const QString name = infos.value(QStringLiteral("name")).toString();
    // One row per name until the finished ones are cleared.
    for (StoreDownloadObject *item : m_downloads->items()) {
        // Compares names across all kinds of download, including failed and cancelled rows; those
        // must be cleared before the same name can be fetched again.
        if (item->infos().value(QStringLiteral("name")).toString() == name) {
            Prompt::current().beep();
            return;
        }
    }
    auto *download = new StoreDownloadObject(infos, StoreDownloadObject::Type(type));
    // Connected before the start, since startDownload() may emit finished() before it returns.
    connect(download, &StoreDownloadObject::finished, this, &StoreDownloadsController::downloadFinished);
    connect(download, &StoreDownloadObject::statusChanged, this, &StoreDownloadsController::statusChanged);
    m_downloads->addItem(download);
    if (m_active < kMaxActiveDownloads) {
        // Counted first. If the start fails at once, downloadFinished() brings the count from 1
        // back to 0; counting afterwards would clamp at 0 and then leave 1, a slot that is never
        // released.
        ++m_active;
        download->startDownload();
    } else {
        // With no end flag set, this puts the row into the waiting state.
        download->switchToIdleMode();
    }
    emit statusChanged();
}

void StoreDownloadsController::downloadFinished(StoreDownloadObject *download)
{
    // A download cancelled while it waited never held a slot.
    if (!download->downloadPending())
        m_active = qMax(0, m_active - 1);
    for (StoreDownloadObject *item : m_downloads->items()) {
        // Tested again for every row, because a start that fails at once re-enters this method and
        // changes m_active.
        if (m_active >= kMaxActiveDownloads)
            break;
        // What remains is a waiting row; list order decides which goes first.
        if (!item->downloadFinished() && !item->downloadInProgress() && !item->downloadCancelled()
            && !item->downloadFailed()) {
            ++m_active;
            item->startDownload();
        }
    }
    emit statusChanged();
}

void StoreDownloadsController::clearDownloads()
{
    // Iterates over a copy, because removeItem() shrinks the original list.
    const QList<StoreDownloadObject *> items = m_downloads->items();
    for (StoreDownloadObject *item : items)
        if (item->downloadFinished())
            m_downloads->removeItem(item);
    emit statusChanged();
}

bool StoreDownloadsController::clearEnabled() const
{
    for (StoreDownloadObject *item : m_downloads->items())
        if (item->downloadFinished())
            return true;
    return false;
}

QString StoreDownloadsController::statusText() const
{
    const QList<StoreDownloadObject *> &items = m_downloads->items();
    if (items.isEmpty())
        return QString();
    int active = 0;
    int pending = 0;
    for (StoreDownloadObject *item : items) {
        // A row cancelled while waiting still has its pending flag set and would be counted below.
        if (item->downloadCancelled())
            continue;
        if (item->downloadInProgress())
            ++active;
        else if (item->downloadPending())
            ++pending;
    }
    // The number is filled in after translation, so translated texts must keep "%d". Two running
    // and three waiting rows read "2 Active, 3 Pending" in English.
    const QString activeText = localizedString("%d Active").replace(QStringLiteral("%d"), QString::number(active));
    const QString pendingText = localizedString("%d Pending").replace(QStringLiteral("%d"), QString::number(pending));
    if (active && pending)
        return activeText + QStringLiteral(", ") + pendingText;
    if (active)
        return activeText;
    if (pending)
        return pendingText;
    // With nothing running or waiting, the total of all rows is shown, cancelled and failed ones
    // included.
    return QString::number(items.size()) + QLatin1Char(' ')
           + (items.size() == 1 ? localizedString("Download") : localizedString("Downloads"));
}
