/*
 * Fetches bought fonts or an invoice from the store into a private temporary folder and keeps the
 * list of rows that show these transfers. startDownload() opens the connection, whose signals
 * drive the byte counters, while a timer turns the counters into status text. A font reply goes
 * from onFontData() to the background store import and comes back in unpacked(), which confirms
 * the download to the store; an invoice is moved straight to its target folder. Success, failure
 * and cancelling all meet in switchToIdleMode(), which reads the state flags, so these must be set
 * before it is called. It also emits finished(), on which the owner can start another download.
 */
#include "store/storedownload.h"
#include "library/filemanager.h"

#include "activation/fontcontroller.h"
#include "activation/importupdatetarget.h"
#include "additions/characterlisting.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "additions/userdefaults.h"
#include "additions/workspaceadditions.h"
#include "library/prompt.h"
#include "platform/paths.h"
#include "platform/threadstart.h"
#include "server/connection/vlservercontroller.h"
#include "store/storeconnection.h"
#include "store/storerequest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

// Shared by all downloads. An empty function means that no override is installed, and
// importForbidden() then asks the server controller.
std::function<bool()> &importRestriction()
{
    static std::function<bool()> forbidden;
    return forbidden;
}

bool importForbidden()
{
    if (importRestriction())
        return importRestriction()();
    return !ServerListener::sharedController().showLibrary();
}

QString storeFontFolder()
{
    QString folder = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("storeFontFolder"));
    if (folder.isEmpty())
        folder = QStringLiteral("~/Typarium/Font Downloads");
    return Paths::expandTilde(folder);
}

// Adds up the file sizes in the folder and its subfolders. Hidden files count, symbolic links do
// not.
quint64 sizeOfFilesBelow(const QString &folder)
{
    quint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += quint64(it.fileInfo().size());
    }
    return total;
}

// A zip archive starts with a local header, an empty one with its end record.
bool looksLikeZip(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A file shorter than four bytes gives a shorter head, matches neither signature and is
    // refused.
    const QByteArray head = file.read(4);
    return head == QByteArrayLiteral("PK\x03\x04") || head == QByteArrayLiteral("PK\x05\x06");
}

// The request about this download's order, or about the one font of it ("mnr").
StoreRequest::Form orderForm(const QVariantMap &infos, bool oneFont, StoreRequest::Kind fontKind,
                             StoreRequest::Kind orderKind)
{
    StoreRequest::Form form;
    const QString order = infos.value(QStringLiteral("oid")).toString();
    if (oneFont) {
        form.kind = fontKind;
        form.values = {order, infos.value(QStringLiteral("mnr")).toString()};
    } else {
        form.kind = orderKind;
        form.values = {order};
    }
    return form;
}

} // namespace

StoreDownloadObject::StoreDownloadObject(const QVariantMap &infos, Type type, QObject *parent)
    : QObject(parent), m_infos(infos), m_type(type)
{
}

StoreDownloadObject::~StoreDownloadObject()
{
    if (m_downloader)
        m_downloader->abandon();
}

// Replaces the rule for every download at once; passing an empty function brings back the server
// controller's answer.
void StoreDownloadObject::setImportRestriction(std::function<bool()> forbidden)
{
    importRestriction() = std::move(forbidden);
}

QString StoreDownloadObject::safeFileName(const QString &text)
{
    // Keeps what follows the last slash or backslash, so a supplied path cannot lead out of the
    // target folder: "../../x/.font.zip" becomes ".font.zip" here and "font.zip" below. A text
    // that ends in a separator leaves nothing, and callers must handle the empty result.
    QString name = text.section(u'/', -1).section(u'\\', -1);
    QString clean;
    // Control characters become underscores rather than vanish, so "a", a line feed and "b" give
    // "a_b".
    for (const QChar c : std::as_const(name))
        clean += (c.unicode() < 0x20 || c == u'\x7f') ? u'_' : c;
    clean = clean.trimmed();
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return {};
    // Hidden names would vanish from the user's view.
    while (clean.startsWith(u'.'))
        clean.remove(0, 1);
    return clean.left(200);
}

QString StoreDownloadObject::statusLine(quint64 received, quint64 expected, quint64 speed)
{
    if (speed == 0 && expected == 0 && received == 0)
        return localizedString("Generating...");
    // An expected size of 0 stands for an unknown length and is shown as "?". With 0 received and
    // 0 speed but a known length, the line already shows that length instead of "Generating...".
    const QString total = expected ? sizeStringForBytes(expected) : QStringLiteral("?");
    return fillPlaceholders(localizedString("%@ of %@ - %@/sec"),
                            {sizeStringForBytes(received), total, sizeStringForBytes(speed)});
}

void StoreDownloadObject::setStatus(const QString &status)
{
    // Stored before the signal, so a listener that calls statusText() reads the new text.
    m_status = status;
    emit statusChanged(status);
}

// Also starts a row that was waiting: clearing m_pending here is what marks it as holding a slot
// when it later finishes. It can fail before any connection exists, in which case finished() is
// emitted before this method returns.
void StoreDownloadObject::startDownload()
{
    m_inProgress = true;
    m_pending = false;
    if (!m_downloadMode) {
        m_downloadMode = true;
        emit rowHeightChanged();
    }
    setStatus(localizedString("Connecting..."));
    m_totalBytes = m_partlyBytes = m_tempBytesPerSecond = m_bytesPerSecond = 0;
    m_sawResponse = false;
    if (m_downloader)
        m_downloader->abandon();

    // A private folder, so no other user can plant or read the file.
    m_temporary = std::make_unique<QTemporaryDir>();
    if (!m_temporary->isValid()) {
        fail(localizedString("The download could not be written: no temporary folder."), true);
        return;
    }
    StoreConnection::Options options;
    QString name = safeFileName(m_infos.value(QStringLiteral("name")).toString());
    if (name.isEmpty())
        name = QStringLiteral("Download");
    // An invoice is fetched from its own address and saved under a fixed name, because its real
    // name comes with the reply headers. Font and order downloads send a form built from the order
    // id instead.
    if (m_type == Invoice) {
        m_archivePath = m_temporary->filePath(QStringLiteral("invoice"));
        options.saveToPath = m_archivePath;
        m_downloader = StoreConnection::start(QUrl(m_infos.value(QStringLiteral("url")).toString()),
                                              std::nullopt, QString(), this, options);
        connect(m_downloader, &StoreConnection::finished, this, [this](const StoreConnection::Result &r) {
            onInvoiceData(r.ok, r.error, r.headers);
        });
    } else {
        // The store import names the unpacked folder after the archive.
        if (!name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
            name += QStringLiteral(".zip");
        m_archivePath = m_temporary->filePath(name);
        options.saveToPath = m_archivePath;
        const StoreRequest::Form form = orderForm(m_infos, m_type == FontDownload, StoreRequest::Kind::DownloadFont,
                                                  StoreRequest::Kind::DownloadOrder);
        options.logReply = false;
        m_downloader = StoreConnection::send(form, this, options);
        connect(m_downloader, &StoreConnection::finished, this, [this](const StoreConnection::Result &r) {
            onFontData(r.ok, r.error);
        });
    }
    connect(m_downloader, &StoreConnection::responseReceived, this, &StoreDownloadObject::onResponse);
    connect(m_downloader, &StoreConnection::dataReceived, this, &StoreDownloadObject::onData);

    // Created once and reused if the download is started again, so timeout stays connected a
    // single time.
    if (!m_speedTimer) {
        m_speedTimer = new QTimer(this);
        m_speedTimer->setInterval(750);
        connect(m_speedTimer, &QTimer::timeout, this, &StoreDownloadObject::updateSpeed);
    }
    m_speedTimer->start();
    // The first tick runs at once instead of after 750 ms. With all counters at zero it shows
    // "Generating...".
    updateSpeed();
}

void StoreDownloadObject::onResponse(qint64 expected, const QHash<QByteArray, QByteArray> &)
{
    m_sawResponse = true;
    // A negative length, which means unknown, becomes 0 and is shown as "?". Without the clamp the
    // cast to unsigned would turn -1 into a huge total.
    m_totalBytes = quint64(qMax<qint64>(0, expected));
    // Both counters go back together. If m_tempBytesPerSecond kept an older, larger count, the
    // unsigned subtraction in updateSpeed() would wrap around.
    m_tempBytesPerSecond = 0;
    m_partlyBytes = 0;
    emit progressChanged(0, m_totalBytes);
    setStatus(statusLine(m_partlyBytes, m_totalBytes, m_bytesPerSecond));
}

void StoreDownloadObject::onData(qint64 bytes)
{
    // The argument is the size of the newly arrived piece, not a running total, so it is added.
    m_partlyBytes += quint64(bytes);
    emit progressChanged(m_partlyBytes, m_totalBytes);
}

void StoreDownloadObject::updateSpeed()
{
    // The timer stops itself once the transfer has ended, so a late tick cannot overwrite the
    // final status.
    if (m_done || m_cancelled || m_error || !m_inProgress) {
        if (m_speedTimer)
            m_speedTimer->stop();
        return;
    }
    // m_tempBytesPerSecond holds the byte count of the previous tick, not a rate. Going from
    // 100000 to 180000 bytes gives a difference of 80000 and a displayed speed of 100000.
    m_bytesPerSecond = quint64(float(m_partlyBytes - m_tempBytesPerSecond) * 1.25f);
    setStatus(statusLine(m_partlyBytes, m_totalBytes, m_bytesPerSecond));
    m_tempBytesPerSecond = m_partlyBytes;
}

void StoreDownloadObject::onFontData(bool ok, const QString &error)
{
    // The connection has ended. Dropping the pointer first keeps fail() from abandoning it.
    m_downloader = nullptr;
    if (!ok) {
        fail(error, true);
        return;
    }
    // A transfer can succeed and still deliver something else, such as an error page, so the
    // content is checked before the import sees it.
    if (!looksLikeZip(m_archivePath)) {
        fail(localizedString("The store sent no font archive."), true);
        return;
    }
    // Set before the import so that updateSpeed() leaves the "Expanding..." text alone.
    // m_inProgress stays set, and finished() waits for switchToIdleMode(), so the slot is held
    // while the worker runs.
    m_done = true;
    if (m_speedTimer)
        m_speedTimer->stop();
    setStatus(localizedString("Expanding..."));
    const bool importAfter = UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("storeImportAfterDownloading"));
    const bool forbidden = importForbidden();
    const QString path = m_archivePath;
    // The row may be deleted while the worker is busy. The callbacks test this pointer, which is
    // then null, and do nothing.
    const QPointer<StoreDownloadObject> self(this);
    // Keeps switchToIdleMode() from deleting the temporary folder, should stopDownload() be called
    // while the worker still reads the archive.
    m_unpacking = true;
    // On the engine's own worker: quitting waits for it to end.
    FontController::sharedController().importFromStoreInBackground(
        path, importAfter && !forbidden,
        [self] {
            if (self)
                self->setStatus(localizedString("Importing..."));
        },
        [self](const FontController::StoreImportResult &result) {
            if (self)
                self->unpacked(result.folder, result.imported, result.importRan, result.error);
        });
}

void StoreDownloadObject::unpacked(const QString &folder, int imported, bool importRan, const QString &error)
{
    // Cleared first: the worker is through with the archive, so every way out below may now delete
    // the temporary folder.
    m_unpacking = false;
    if (folder.isEmpty()) {
        // The import has told the user why (a damaged or unsafe archive).
        m_done = false;
        // Passes false because a second alert would repeat what the import has already shown.
        fail(error.isEmpty() ? localizedString("The downloaded archive could not be unpacked.") : error, false);
        return;
    }
    // Must come before finishIdle(), which measures this folder for the size in the status.
    m_infos.insert(QStringLiteral("folder"), folder);
    if (importRan && imported == 0) {
        // Nothing reached the library (the import said so): not confirmed, so the fonts can be
        // fetched again.
        m_errorMessage = localizedString("No fonts could be imported from the download.");
        // The row ends as done, not as failed: its status shows the unpacked size, and the reason
        // stays in errorMessage().
        finishIdle();
        return;
    }
    // Asks only if the user wanted an import and the restriction prevented it. With the preference
    // off, unpacking alone is the expected result and no question appears.
    if (!importRan && UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("storeImportAfterDownloading"))
        && importForbidden()) {
        const int answer = Prompt::current().alert(
            localizedString("Warning:"),
            localizedString("You have downloaded fonts from the Font Store. You do not have permission to "
                            "import them into Typarium. Do you wish to reveal them in the file manager?"),
            {localizedString("Reveal"), localizedString("Don't Reveal")}, Prompt::Style::Warning);
        if (answer == 0)
            showInFileManager({folder});
    }
    // Reached after an import that brought in fonts, and also when no import ran, since the fonts
    // are then unpacked on disk. It comes before finishIdle() so that listeners of finished()
    // already see downloadConfirmed() as true.
    confirm();
    finishIdle();
}

void StoreDownloadObject::confirm()
{
    const StoreRequest::Form form = orderForm(m_infos, m_type == FontDownload, StoreRequest::Kind::FontDownloaded,
                                              StoreRequest::Kind::OrderDownloaded);
    // The reply is not examined; a lost confirmation leaves the download good.
    StoreConnection::Options options;
    options.timeoutMs = 10000;
    // Not kept in m_downloader, so stopDownload() and fail() do not touch this request.
    StoreConnection::send(form, this, options);
    m_confirmSent = true;
}

void StoreDownloadObject::onInvoiceData(bool ok, const QString &error, const QHash<QByteArray, QByteArray> &headers)
{
    m_downloader = nullptr;
    if (!ok) {
        fail(error, true);
        return;
    }
    // The lookup is case-sensitive and needs lower-case header keys. A reply without this header
    // yields an empty name and counts as no invoice.
    const QString name = safeFileName(QString::fromUtf8(headers.value("content-description")));
    if (name.isEmpty()) {
        fail(localizedString("The store sent no invoice."), true);
        return;
    }
    const QString folder = storeFontFolder() + QStringLiteral("/Invoices");
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + name;
    // Neither rename nor copy overwrites an existing file, so an older invoice of the same name
    // has to go first.
    QFile::remove(target);
    // The copy is a second try if the rename fails; a source left behind disappears with the
    // temporary folder. A folder that could not be created also shows up here, as both attempts
    // then fail.
    if (!QFile::rename(m_archivePath, target) && !QFile::copy(m_archivePath, target)) {
        fail(localizedString("The invoice could not be written."), true);
        return;
    }
    m_infos.insert(QStringLiteral("path"), target);
    m_done = true;
    finishIdle();
    // switchToIdleMode() sets no final status for invoices, so the size is set here, after it has
    // run.
    setStatus(sizeStringForBytes(quint64(QFileInfo(target).size())));
}

// Ends the download with an error. finished() has already been emitted when the alert opens, so a
// waiting download need not wait for the user's answer.
void StoreDownloadObject::fail(const QString &message, bool tellUser)
{
    m_error = true;
    m_errorMessage = message;
    if (m_speedTimer)
        m_speedTimer->stop();
    if (m_downloader) {
        m_downloader->abandon();
        m_downloader = nullptr;
    }
    switchToIdleMode();
    if (tellUser) {
        const QString title = m_infos.value(QStringLiteral("name")).toString();
        Prompt::current().alert(
            localizedString("Error"),
            fillPlaceholders(localizedString("The download \"%@\" failed: %@"), {title, message}),
            {localizedString("OK")}, Prompt::Style::Critical);
    }
}

void StoreDownloadObject::stopDownload()
{
    if (m_downloader) {
        m_downloader->abandon();
        m_downloader = nullptr;
    }
    // m_pending is left as it is, which lets the owner tell a row cancelled while waiting from one
    // that held a slot.
    m_cancelled = true;
    switchToIdleMode();
}

void StoreDownloadObject::finishIdle()
{
    m_done = true;
    switchToIdleMode();
}

// Picks the resting state from the flags: cancelled or failed, then done, and otherwise waiting
// for a turn. Cancelled wins over failed in the status text.
void StoreDownloadObject::switchToIdleMode()
{
    if (m_speedTimer)
        m_speedTimer->stop();
    // Signals only a real change, when a running row shrinks from 64 to 52. A row that was never
    // started stays silent.
    if (m_downloadMode) {
        m_downloadMode = false;
        emit rowHeightChanged();
    }
    // The archive is not kept once the download has ended: it holds bought fonts, and the
    // application may run for days.
    if ((m_cancelled || m_error || m_done) && !m_unpacking)
        m_temporary.reset();
    if (m_cancelled || m_error) {
        setStatus(m_cancelled ? localizedString("Cancelled") : localizedString("Error"));
        m_inProgress = false;
        // Cancelled and failed rows count as finished too, so they can be cleared from the list.
        m_done = true;
        emit finished(this);
    } else if (m_done) {
        m_inProgress = false;
        if (m_type != Invoice)
            setStatus(sizeStringForBytes(sizeOfFilesBelow(m_infos.value(QStringLiteral("folder")).toString())));
        emit finished(this);
    } else {
        m_pending = true;
        setStatus(localizedString("Waiting..."));
    }
}

void StoreDownloadViewController::addItem(StoreDownloadObject *item, int index)
{
    if (!item || m_items.contains(item))
        return;
    // Out-of-range positions are clamped: with 3 rows, 9 becomes 3 and -1 becomes 0.
    index = qBound(0, index, int(m_items.size()));
    item->setParent(this);
    m_items.insert(index, item);
    connect(item, &StoreDownloadObject::rowHeightChanged, this, &StoreDownloadViewController::layoutChanged);
    emit itemInserted(index);
}

StoreDownloadObject *StoreDownloadViewController::addItemWithInfos(const QVariantMap &infos)
{
    return addItemWithInfos(infos, int(m_items.size()));
}

StoreDownloadObject *StoreDownloadViewController::addItemWithInfos(const QVariantMap &infos, int index)
{
    auto *item = new StoreDownloadObject(infos, StoreDownloadObject::FontDownload);
    addItem(item, index);
    return item;
}

void StoreDownloadViewController::removeItem(StoreDownloadObject *item)
{
    // An unknown item gives index -1, which removeItemAtIndex() ignores.
    removeItemAtIndex(int(m_items.indexOf(item)));
}

void StoreDownloadViewController::removeItemAtIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // Taken out before the signal, so listeners see the list without the row. Deletion is
    // deferred, so the item outlives a call made from one of its own signals; its destructor then
    // abandons the transfer.
    StoreDownloadObject *item = m_items.takeAt(index);
    emit itemRemoved(index);
    // Dropping a row drops its transfer silently.
    item->deleteLater();
}

void StoreDownloadViewController::removeAllItems()
{
    while (!m_items.isEmpty())
        removeItemAtIndex(0);
}

int StoreDownloadViewController::originForViewAtIndex(int index) const
{
    int y = 0;
    // With row heights 64 and 52, index 2 gives 116. An index past the end gives the height of all
    // rows, a negative one gives 0.
    for (int i = 0; i < index && i < m_items.size(); ++i)
        y += m_items[i]->rowHeight();
    return y;
}

