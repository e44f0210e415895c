#pragma once

#include "store/storeresultmodel.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class StoreConnection;

// The store preview: one image tile per selected font, rendered by the store's image service
// from the preview text, colours and size, shown ten at a time.
namespace StorePreview {

struct Settings
{
    QString text;          // "previewString"
    qint64 size = 36;      // "storePreviewSize", read as an integer
    QColor fontColor = Qt::black;
    QColor backgroundColor = Qt::white;
    bool autoload = true;  // "storeAutoloadPreview"

    static Settings fromDefaults();
};

// Stores a size as the size commands do (a floating number); read back as an integer.
void changePreviewSizeTo(double size);
double currentPreviewSize();

// The preview text for one tile: trimmed, placeholders replaced (any case), then encoded for
// the image service.
QString previewText(const QString &text, const QString &fontName);

// The tile's image address. `areaWidth` is the preview area's width in points (negative
// when there is none).
QString tileAddress(const QString &imageURL, const Settings &settings, const QString &imageId,
                    const QString &fontName, double areaWidth);

struct Entry
{
    QString title;
    QString url;
    const void *item = nullptr;
    QString format;
    QString imageId;
    // What the tile's own commands act on: the material number that goes to the cart or the
    // favourites (a pack member's is its pack's) and the font's dictionary for its information.
    QString materialNumber;
    QVariantMap infos;
};

// The card an exported tile becomes: a grey title bar with "title (size pt)" over the picture,
// at least 200 points wide.
QImage exportCard(const QString &title, qint64 size, const QImage &picture);

// The entries of the preview and the page of ten that is shown.
class Pager
{
public:
    static constexpr int kPageSize = 10;

    const std::vector<Entry> &entries() const { return m_entries; }
    qsizetype pageIndex() const { return m_pageIndex; }
    void removeAllItems() { m_entries.clear(); }
    // Back to the first page.
    void performUpdate() { m_pageIndex = 0; }
    // One page back or forward; never before the first entry nor past the last page.
    void goBack();
    void goForward();
    // The entries of the shown page.
    std::vector<Entry> page() const;
    bool backVisible() const { return m_pageIndex > 9; }
    bool forwardVisible() const { return m_pageIndex + 11 <= qsizetype(m_entries.size()); }
    bool pagerWanted() const { return forwardVisible() || m_pageIndex != 0; }
    // "%d-%d of %d".
    QString infoText() const;

    // Rebuilds from the selected fonts. Without `reload` the entries of fonts still selected
    // stay, in their order, and new ones are inserted at their place; fonts without a name or
    // an image get no tile.
    void buildFromSelection(const std::vector<StoreSelectedFont> &fonts, bool reload, const QString &imageURL,
                            const Settings &settings, double areaWidth);
    // Every weight of the browser's families, a name at most once; tiles even without an image.
    void buildFromFamilies(const std::vector<StoreSelectedFont> &weights, const QString &imageURL,
                           const Settings &settings, double areaWidth);
    // New addresses for the changed settings.
    void readdress(const QString &imageURL, const Settings &settings, double areaWidth);

private:
    std::vector<Entry> m_entries;
    qsizetype m_pageIndex = 0;
};

} // namespace StorePreview

// Fetches tile pictures and decodes them on a worker thread; the picture arrives on the
// thread that asked. A newer request for the same key replaces the older one.
class StorePreviewImageLoader : public QObject
{
    Q_OBJECT
public:
    explicit StorePreviewImageLoader(QObject *parent = nullptr);
    ~StorePreviewImageLoader() override;

    void load(const QString &key, const QString &url);
    void cancel(const QString &key);
    void cancelAll();

signals:
    // A null image when the request failed or the data is no picture.
    void imageReady(const QString &key, const QImage &image);

private:
    struct Running;
    std::vector<std::unique_ptr<Running>> m_running;
    quint64 m_generation = 0;
};
