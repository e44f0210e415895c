/*
 * Builds the addresses of preview pictures, pages through them, draws a captioned card for one and
 * loads the pictures. Settings read from the user defaults go into tileAddress(), whose result the
 * Pager stores in each entry. Changed settings therefore reach existing entries only through
 * readdress() or a rebuild. The image loader works apart from the Pager: it is given a key and an
 * address, and reports back under that key by signal.
 */
#include "store/storepreview.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include "additions/corecontroller.h"
#include "additions/dataadditions.h"
#include "additions/localization.h"
#include "additions/userdefaults.h"
#include "store/storeconnection.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace StorePreview {

namespace {

const QString kName = QStringLiteral("name");
const QString kImage = QStringLiteral("image");

// Clamps before scaling, so the result stays within 0 to 255. The fraction is cut off, not
// rounded: 0.5 gives 127.
int component(double value)
{
    return int(std::clamp(value, 0.0, 1.0) * 255.0);
}

} // namespace

// A size, colour or autoload entry that is missing leaves the member at its initial value, and so
// does a colour that cannot be unarchived. The text has no such check and takes whatever the
// defaults return.
Settings Settings::fromDefaults()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    Settings settings;
    settings.text = defaults.stringForKey(QStringLiteral("previewString"));
    if (defaults.objectForKey(QStringLiteral("storePreviewSize")).isValid())
        settings.size = qint64(defaults.objectForKey(QStringLiteral("storePreviewSize")).toDouble());
    const QVariant font = defaults.objectForKey(QStringLiteral("storePreviewFontColor"));
    if (font.isValid() && UserDefaults::unarchivedColor(font).isValid())
        settings.fontColor = UserDefaults::unarchivedColor(font);
    const QVariant back = defaults.objectForKey(QStringLiteral("storePreviewBackgroundColor"));
    if (back.isValid() && UserDefaults::unarchivedColor(back).isValid())
        settings.backgroundColor = UserDefaults::unarchivedColor(back);
    if (defaults.objectForKey(QStringLiteral("storeAutoloadPreview")).isValid())
        settings.autoload = defaults.boolForKey(QStringLiteral("storeAutoloadPreview"));
    return settings;
}

void changePreviewSizeTo(double size)
{
    UserDefaults::standardUserDefaults().setDouble(size, QStringLiteral("storePreviewSize"));
}

// Cuts the stored size down to whole points, so 24.7 reads as 24. A size that was never stored
// reads as 0, whereas Settings::fromDefaults() keeps its initial value in that case.
double currentPreviewSize()
{
    return double(qint64(UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("storePreviewSize")).toDouble()));
}

QString previewText(const QString &text, const QString &fontName)
{
    QString result = text.trimmed();
    const CoreController &core = CoreController::sharedController();
    const QPair<const char *, QString> replacements[] = {
        {"<fontname>", fontName},
        {"<date>", core.previewDate()},
        {"<timezone>", core.previewTimeZone()},
        {"<day>", core.previewDay()},
        {"<month>", core.previewMonth()},
    };
    // The placeholders are looked up in the user's language and matched without regard to case.
    // They are replaced one after another, so a later placeholder contained in an inserted value
    // is replaced too.
    for (const auto &[placeholder, value] : replacements)
        result.replace(localizedString(placeholder), value, Qt::CaseInsensitive);
    // Encoding comes last so that the inserted font name and dates go through it along with the
    // user's own text.
    return toHTML(result);
}

QString tileAddress(const QString &imageURL, const Settings &settings, const QString &imageId,
                    const QString &fontName, double areaWidth)
{
    const QColor fg = settings.fontColor.toRgb();
    const QColor bg = settings.backgroundColor.toRgb();
    // An area 420 wide asks for a picture 600 wide; a negative width asks for 0.
    const qint64 sizex = areaWidth < 0 ? 0 : qint64((areaWidth - 20) * 1.5);
    // Whole-number division happens first, so a size of 24 gives 32 and a size of 25 gives 32 as
    // well.
    const qint64 fontsize = settings.size / 3 * 4;
    // The identifier comes from a reply: escaped, so it cannot add fields to the address.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(imageId));
    // Joined piece by piece: the text and the identifier hold "%" signs that arg() would read.
    const auto number = [](qint64 value) { return QString::number(value); };
    return imageURL + QLatin1String("fg_r=") + number(component(fg.redF())) + QLatin1String("&fg_g=")
           + number(component(fg.greenF())) + QLatin1String("&fg_b=") + number(component(fg.blueF()))
           + QLatin1String("&bg_r=") + number(component(bg.redF())) + QLatin1String("&bg_g=")
           + number(component(bg.greenF())) + QLatin1String("&bg_b=") + number(component(bg.blueF()))
           + QLatin1String("&ID=") + id + QLatin1String("&text=") + previewText(settings.text, fontName)
           + QLatin1String("&sizex=") + number(sizex) + QLatin1String("&fontsize=") + number(fontsize);
}

void Pager::goBack()
{
    // The index never goes below the first entry.
    m_pageIndex = std::max<qsizetype>(0, m_pageIndex - kPageSize);
}

void Pager::goForward()
{
    // Moves only if the next page has at least one entry. With exactly two pages' worth of entries
    // the index advances once and then stays.
    if (m_pageIndex + kPageSize < qsizetype(m_entries.size()))
        m_pageIndex += kPageSize;
}

std::vector<Entry> Pager::page() const
{
    // The last page may be shorter than the others. An index at or past the end gives an empty
    // page, because the loop never starts.
    const qsizetype end = std::min<qsizetype>(m_pageIndex + kPageSize, qsizetype(m_entries.size()));
    std::vector<Entry> out;
    for (qsizetype i = m_pageIndex; i < end; ++i)
        out.push_back(m_entries[size_t(i)]);
    return out;
}

QString Pager::infoText() const
{
    const qsizetype n = qsizetype(m_entries.size());
    return localizedString("%1-%2 of %3")
        .arg(m_pageIndex + 1)
        .arg(std::min<qsizetype>(m_pageIndex + kPageSize, n))
        .arg(n);
}

namespace {

QString materialNumberOf(const StoreSelectedFont &font)
{
    // The flag must be right, because the static_cast checks nothing. A pack member is listed
    // under the number of the pack it belongs to, and its own number is used only when it has no
    // parent.
    if (font.isPackMember) {
        const auto *member = static_cast<const StoreLibraryValuePack *>(font.item);
        if (member->parent())
            return member->parent()->infos().value(QStringLiteral("materialnr")).toString();
    }
    return font.infos->value(QStringLiteral("materialnr")).toString();
}

// The font's infos pointer is dereferenced and must not be null.
Entry entryFor(const StoreSelectedFont &font, const QString &name, const QString &url, const QString &image)
{
    return {name, url, font.item, font.format(), image, materialNumberOf(font), *font.infos};
}

} // namespace

QImage exportCard(const QString &title, qint64 size, const QImage &picture)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    const QString text = QStringLiteral("%1 (%2pt)").arg(title).arg(size);
    const QFontMetricsF metrics(font);
    const qreal ratio = qMax<qreal>(1, picture.devicePixelRatio());
    // From here on sizes are in logical units: a picture of 400 by 100 pixels with ratio 2 counts
    // as 200 by 50.
    const QSizeF pictureSize = QSizeF(picture.size()) / ratio;
    const qreal titleHeight = std::ceil(metrics.height());
    // The card is at least 200 wide and grows with the picture or the caption, whichever needs
    // more. Rounding up keeps a fractional size from clipping the edge.
    const QSize cardSize(int(std::ceil(std::max({200.0, pictureSize.width(), metrics.horizontalAdvance(text) + 6}))),
                         int(std::ceil(pictureSize.height() + titleHeight + 5)));
    // Allocated in device pixels and then given the picture's ratio, so the drawing below can use
    // logical coordinates while the picture keeps its full resolution.
    QImage card(cardSize * ratio, QImage::Format_ARGB32_Premultiplied);
    card.setDevicePixelRatio(ratio);
    card.fill(Qt::white);
    QPainter painter(&card);
    painter.fillRect(QRectF(0, 0, cardSize.width(), 18), QColor::fromRgbF(0.9, 0.9, 0.9));
    painter.fillRect(QRectF(0, 0, cardSize.width(), 1), QColor(200, 200, 200));
    painter.fillRect(QRectF(0, 18, cardSize.width(), 1), QColor(200, 200, 200));
    painter.setFont(font);
    painter.setPen(QColor(128, 128, 128));
    painter.drawText(QRectF(3, 2, cardSize.width() - 3, titleHeight), Qt::AlignLeft | Qt::AlignTop, text);
    painter.drawImage(QPointF(0, titleHeight + 5), picture);
    // Ended explicitly, so the image is no longer being painted on when it is returned.
    painter.end();
    return card;
}

// Brings the entries in line with the selection. Without reload, entries of fonts that are no
// longer selected go, while the others keep their place and their address, and new fonts are
// inserted where the selection has them. With A and C present and A, B, C selected, B goes in at
// index 1.
void Pager::buildFromSelection(const std::vector<StoreSelectedFont> &fonts, bool reload, const QString &imageURL,
                               const Settings &settings, double areaWidth)
{
    if (reload) {
        m_entries.clear();
    } else {
        QSet<const void *> selected;
        for (const StoreSelectedFont &font : fonts)
            selected.insert(font.item);
        std::erase_if(m_entries, [&selected](const Entry &entry) { return !selected.contains(entry.item); });
    }
    QSet<const void *> present;
    for (const Entry &entry : m_entries)
        present.insert(entry.item);
    size_t position = 0;
    for (const StoreSelectedFont &font : fonts) {
        const QString name = font.infos->value(kName).toString();
        const QString image = font.infos->value(kImage).toString();
        // A font without a name or picture gets no entry and does not advance the position, so the
        // fonts after it leave no gap.
        if (name.isEmpty() || image.isEmpty())
            continue;
        if (!present.contains(font.item)) {
            // The position can run past the end when an item is selected twice: for A, A, B the
            // position at B is 2 while only one entry exists, so B is inserted at 1.
            const size_t at = std::min(position, m_entries.size());
            m_entries.insert(m_entries.begin() + qsizetype(at),
                             entryFor(font, name, tileAddress(imageURL, settings, image, name, areaWidth), image));
            present.insert(font.item);
        }
        ++position;
    }
    performUpdate();
}

// Starts afresh and gives each name one entry, made from the first weight that carries it; later
// weights with that name are passed over. The order of the weights thus decides which picture
// stands for the name.
void Pager::buildFromFamilies(const std::vector<StoreSelectedFont> &weights, const QString &imageURL,
                              const Settings &settings, double areaWidth)
{
    m_entries.clear();
    QSet<QString> names;
    for (const StoreSelectedFont &weight : weights) {
        const QString name = weight.infos->value(kName).toString();
        if (names.contains(name))
            continue;
        names.insert(name);
        const QString image = weight.infos->value(kImage).toString();
        m_entries.push_back(entryFor(weight, name, tileAddress(imageURL, settings, image, name, areaWidth), image));
    }
    performUpdate();
}

// Rebuilds the addresses from the image id and title kept in each entry, so the original selection
// is not needed. The entries, their order and the page index stay as they are.
void Pager::readdress(const QString &imageURL, const Settings &settings, double areaWidth)
{
    for (Entry &entry : m_entries)
        entry.url = tileAddress(imageURL, settings, entry.imageId, entry.title, areaWidth);
}

} // namespace StorePreview

struct StorePreviewImageLoader::Running
{
    QString key;
    // A QPointer, since the connection is disposed of through deleteLater() and may be gone before
    // this record.
    QPointer<StoreConnection> connection;
    // Shared because the finished handler and the decoding job hold copies and read it after this
    // record has been erased.
    std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
};

StorePreviewImageLoader::StorePreviewImageLoader(QObject *parent) : QObject(parent)
{
}

StorePreviewImageLoader::~StorePreviewImageLoader()
{
    cancelAll();
}

// Drops the running requests stored under the key; a key that has none is ignored. imageReady is
// not emitted from here.
void StorePreviewImageLoader::cancel(const QString &key)
{
    std::erase_if(m_running, [&key](const std::unique_ptr<Running> &running) {
        if (running->key != key)
            return false;
        running->cancelled->store(true);
        if (running->connection) {
            running->connection->abandon();
            running->connection->deleteLater();
        }
        return true;
    });
}

void StorePreviewImageLoader::cancelAll()
{
    for (const auto &running : m_running) {
        running->cancelled->store(true);
        if (running->connection) {
            running->connection->abandon();
            running->connection->deleteLater();
        }
    }
    m_running.clear();
}

void StorePreviewImageLoader::load(const QString &key, const QString &url)
{
    // A request still running under the same key is dropped first, so the newer address wins.
    cancel(key);
    auto running = std::make_unique<Running>();
    running->key = key;
    const auto cancelled = running->cancelled;
    running->connection = StoreConnection::start(QUrl(url), std::nullopt, url, this, StoreConnection::imageOptions());
    StoreConnection *connection = running->connection;
    Running *raw = running.get();
    m_running.push_back(std::move(running));
    // Without a connection the null image is emitted before load() returns, so callers must be
    // ready for the signal during the call.
    if (!connection) {
        emit imageReady(key, QImage());
        return;
    }
    connect(connection, &StoreConnection::finished, this,
            [this, key, cancelled, connection, raw](const StoreConnection::Result &result) {
                connection->deleteLater();
                // The record is found by its address, not by key. The raw pointer is only
                // compared, never dereferenced.
                std::erase_if(m_running, [raw](const std::unique_ptr<Running> &r) { return r.get() == raw; });
                if (cancelled->load())
                    return;
                // A null image is the sign of failure. Data that cannot be decoded ends the same
                // way, as QImage::fromData() then returns a null image.
                if (!result.ok || result.data.isEmpty()) {
                    emit imageReady(key, QImage());
                    return;
                }
                // Decoding a large picture stays off the thread that paints.
                QPointer<StorePreviewImageLoader> self(this);
                // The job may run after this handler has returned, so it keeps its own copy of the
                // data instead of a reference into the result.
                const QByteArray data = result.data;
                std::function<void()> decode = [self, key, data, cancelled] {
                    const QImage image = QImage::fromData(data);
                    if (cancelled->load())
                        return;
                    // The result is queued to the application's thread, and only there is the
                    // loader pointer tested and used. This way the signal is not emitted from the
                    // worker, and a loader deleted in the meantime is noticed.
                    QMetaObject::invokeMethod(
                        qApp,
                        [self, key, image, cancelled] {
                            if (self && !cancelled->load())
                                emit self->imageReady(key, image);
                        },
                        Qt::QueuedConnection);
                };
                // Without a thread it is decoded here after all.
                if (!Threads::WorkerPool::shared().start(std::move(decode)))
                    decode();
            });
}
