/*
 * Serves the faces of a selection as list rows and caches their rendered pictures. A paint calls
 * renderedRow(), which answers at once with what the cache has, even an outdated picture, and
 * starts a render on the pool; the result returns through the event loop to finished(), which
 * stores it and announces the row. Pictures, failures and server answers are keyed by face, while
 * heights and download flags are lists parallel to m_fonts and must be recomputed whenever it
 * changes. No lock guards the members, so worker threads run only renderRow(), which works from
 * its arguments.
 */
#include "browser/previewtablemodel.h"

#include <limits>

#include "additions/notificationcenter.h"

#include "browser/serverpreviews.h"
#include "library/font.h"
#include "library/fontcontainer.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QSize>

#include <cmath>

namespace {

// The limit holds for each of the two picture caches, so up to 1200 images can be kept. A row of
// 300 by 60 points at a ratio of 2 takes 600 × 120 × 4 = 288,000 bytes, which makes about 173 MB
// for one full cache of such rows.
constexpr int kMaximumCachedImages = 600;

} // namespace

PreviewTableModel::PreviewTableModel(PreviewCellConfig &config, QObject *parent)
    : QAbstractListModel(parent), m_config(config)
{
    // Two threads leave cores for the rest of the application; rows render in milliseconds.
    m_pool.setMaxThreadCount(2);
    NotificationCenter::defaultCenter().addObserver(this, ServerFontAccess::downloadedNotification(),
                                                    [this](const QVariant &, const QVariantMap &) {
                                                        takeDownloadedFaces();
                                                    });
}

void PreviewTableModel::takeDownloadedFaces()
{
    // A download replaces the empty container by a new one: its faces are drawn from the file.
    FontContainerList downloaded;
    bool replaced = false;
    // Iterates by reference, so a face found under the same PostScript name takes over the row in
    // place. A face the new container does not hold keeps its old entry. containersDownloaded()
    // runs after the last swap because it reads the containers from m_fonts.
    for (FontPtr &font : m_fonts) {
        if (!font || !font->isNotDownloadedFromServer())
            continue;
        const FontContainerPtr owner = font->container();
        const FontContainerPtr now = owner ? ServerFontAccess::shared().downloadedContainer(owner.get()) : nullptr;
        if (!now || now == owner)
            continue;
        if (const FontPtr face = now->fontWithPsName(font->psName())) {
            font = face;
            replaced = true;
            if (!downloaded.contains(now))
                downloaded.append(now);
        }
    }
    if (replaced)
        containersDownloaded(downloaded);
}

PreviewTableModel::~PreviewTableModel()
{
    // The order matters: without m_alive a render that has not begun returns at once, clear()
    // drops the queued ones, and waitForDone() waits for those already drawing. A result they
    // still post finds its QPointer null.
    m_alive.reset();
    m_pool.clear();
    m_pool.waitForDone();
}

bool PreviewTableModel::setupDataForFonts(const QList<FontPtr> &fonts)
{
    // While m_more is set, an equal list is still a change: it now stands for the whole selection,
    // and no further part may be fetched.
    if (fonts == m_fonts && !m_more)
        return false;
    // A click from face to face: the new one takes the row in place when it is as tall, so
    // that the table draws that row again and not all of its see-through area.
    if (!m_more && fonts.size() == 1 && m_fonts.size() == 1
        && rowHeightFor(*fonts.constFirst(), PreviewCellConfig::systemLineHeightPerPoint()) == m_heights.value(0)) {
        m_fonts = fonts;
        m_serverPictures.clear();
        // The height is known to be equal, but the download flag and the key-to-row map still
        // belong to the old face.
        recomputeHeights();
        emit dataChanged(index(0), index(0));
        emit rowsReplaced();
        restartServerPreviews();
        return true;
    }
    beginResetModel();
    m_more = {};
    m_fonts = fonts;
    m_serverPictures.clear();
    recomputeHeights();
    endResetModel();
    restartServerPreviews();
    return true;
}

namespace {
// Rows taken at a time: more than a tall preview shows.
constexpr qsizetype kRowsPerPart = 200;
} // namespace

void PreviewTableModel::setupDataForFaceParts(std::function<QList<FontPtr>(qsizetype)> more)
{
    if (!more) {
        setupDataForFonts({});
        return;
    }
    // A part, or as many as the table holds of a few: a new selection that begins with the
    // faces shown (a row taken out of a whole library selected, further down) keeps them and
    // their places.
    const qsizetype shown = m_fonts.size() <= 4 * kRowsPerPart ? m_fonts.size() : 0;
    // With 350 faces shown, 350 are asked for; with none, or with 1000 (above 4 × 200), 200 are.
    const qsizetype wanted = std::max(shown, kRowsPerPart);
    QList<FontPtr> first = more(wanted);
    // Fewer faces than asked for mean that the source is exhausted, so the function is not kept.
    m_more = first.size() < wanted ? nullptr : std::move(more);
    // Compares shared pointers, so only the same face objects in the same order keep their rows.
    // With 3 shown and 200 received, rows 3 to 199 are inserted; when nothing follows the shown
    // faces, the view gets no signal and the pictures stay.
    if (shown > 0 && first.size() >= shown && std::equal(m_fonts.cbegin(), m_fonts.cend(), first.cbegin())) {
        if (first.size() > shown) {
            beginInsertRows({}, int(shown), int(first.size() - 1));
            m_fonts.append(first.mid(shown));
            computeHeightsFrom(shown);
            endInsertRows();
            restartServerPreviews();
        }
        return;
    }
    beginResetModel();
    m_fonts = std::move(first);
    m_serverPictures.clear();
    recomputeHeights();
    endResetModel();
    restartServerPreviews();
}

bool PreviewTableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && bool(m_more);
}

void PreviewTableModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        takeMore(kRowsPerPart);
}

void PreviewTableModel::fetchAll()
{
    // The amount asked for keeps the total within int. The loop ends when the source answers with
    // fewer, because takeMore() then drops m_more.
    while (m_more)
        takeMore(std::numeric_limits<int>::max() - m_fonts.size());
}

void PreviewTableModel::takeMore(qsizetype most)
{
    if (!m_more)
        return;
    const QList<FontPtr> part = m_more(most);
    // Dropped before the insertion, so that a view reacting to the new rows already gets the right
    // answer from canFetchMore(). A part of exactly `most` faces keeps the function, and the next
    // call may then bring nothing.
    if (part.size() < most)
        m_more = {};
    // beginInsertRows() needs a last row that is not below the first, which an empty part cannot
    // give.
    if (part.isEmpty())
        return;
    const qsizetype first = m_fonts.size();
    beginInsertRows({}, int(first), int(first + part.size() - 1));
    m_fonts.append(part);
    computeHeightsFrom(first);
    endInsertRows();
    restartServerPreviews();
}

FontPtr PreviewTableModel::fontAtRow(int row) const
{
    // Callers rely on this bounds check: an invalid index has row -1 and so yields a null face.
    return row >= 0 && row < m_fonts.size() ? m_fonts.at(row) : FontPtr();
}

int PreviewTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fonts.size());
}

QVariant PreviewTableModel::data(const QModelIndex &index, int role) const
{
    const FontPtr font = fontAtRow(index.row());
    if (!font)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return font->fullName();
    case Qt::SizeHintRole:
        // Rounded up so that a fractional height is not cut off: 41.2 becomes 42. The -1 states no
        // width.
        return QSize(-1, int(std::ceil(rowHeight(index.row()))));
    case FontRole:
        // A bare pointer without ownership, valid only while a FontPtr such as the one in m_fonts
        // holds the face.
        return QVariant::fromValue(static_cast<void *>(font.get()));
    default:
        return {};
    }
}

Qt::ItemFlags PreviewTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled)
                           : Qt::NoItemFlags;
}

double PreviewTableModel::rowHeight(int row) const
{
    if (row < 0 || row >= m_heights.size())
        return m_config.previewCellHeightForFont(nullptr);
    return m_heights.at(row);
}

void PreviewTableModel::recomputeHeights()
{
    // Emptied here and not in computeHeightsFrom(), because appended rows leave the earlier ones
    // in place, while other changes can move them.
    m_rowOfKey.clear();
    computeHeightsFrom(0);
}

void PreviewTableModel::computeHeightsFrom(qsizetype first)
{
    // Stored metrics and flags only: no file is read or looked at here.
    const double system = PreviewCellConfig::systemLineHeightPerPoint();
    // Resizing keeps the entries before `first`, so a part costs only its own rows: 200 added to
    // 200 computes rows 200 to 399. Clearing the valid flag makes rowOfKey() add the new rows at
    // its next search.
    m_heights.resize(m_fonts.size());
    m_notDownloaded.resize(m_fonts.size());
    m_rowOfKeyValid = false;
    for (qsizetype row = first; row < m_fonts.size(); ++row) {
        const FontPtr &font = m_fonts.at(row);
        m_notDownloaded[row] = font->isNotDownloadedFromServer();
        m_heights[row] = rowHeightFor(*font, system);
    }
}

double PreviewTableModel::rowHeightFor(const Font &font, double systemLineHeight) const
{
    // A face that could not be loaded for drawing gets a broken face's height even if its stored
    // flag says otherwise. The test for an empty set spares building a key per row while nothing
    // has failed.
    const bool failed = !m_failed.isEmpty() && m_failed.contains(TextEngine::keyForFont(font));
    return m_config.previewCellHeight(font.lineHeightForPointSize(1), systemLineHeight, font._isBroken() || failed,
                                      font.isNotDownloadedFromServer());
}

void PreviewTableModel::setServerPreviewQueue(ServerPreviewQueue *queue)
{
    // Late answers of the former queue carry row numbers of its own list, so they must not arrive
    // here any more. A null queue is accepted.
    if (m_serverQueue)
        disconnect(m_serverQueue, nullptr, this, nullptr);
    m_serverQueue = queue;
    if (queue) {
        connect(queue, &ServerPreviewQueue::imageArrived, this, [this](int row, const QImage &image) {
            const FontPtr font = fontAtRow(row);
            // A null face means the row is gone; setServerPicture() then does nothing and the
            // answer is dropped.
            if (!image.isNull() || !font) {
                setServerPicture(font, image, row);
                return;
            }
            // An empty answer leaves an explanatory line instead of a picture.
            const TextEngine::FaceKey key = TextEngine::keyForFont(*font);
            m_emptyServerAnswers.insert(key);
            forgetImage(key);
            if (m_inFlight.contains(key))
                m_outdatedInFlight.insert(key);
            emit dataChanged(index(row), index(row));
        });
    }
    restartServerPreviews();
}

void PreviewTableModel::restartServerPreviews()
{
    if (!m_serverQueue)
        return;
    // Only the rows a server may draw get an item: the queue leaves the others, and every row
    // after the last item, without a picture. A local selection of a whole library makes none.
    QList<ServerPreviewQueue::Item> items;
    for (qsizetype row = 0; row < m_fonts.size(); ++row) {
        const FontPtr &font = m_fonts.at(row);
        if (!font->isNotDownloadedFromServer())
            continue;
        const FontContainerPtr owner = font->container();
        // Type 1 faces are never rendered by a server.
        if (owner && (owner->formatType() == kFormatPostScriptMac || owner->formatType() == kFormatPostScriptWin))
            continue;
        const ServerFontAccess::Rights rights = ServerFontAccess::rightsOf(owner.get());
        const bool browseAll = rights.canBrowseAllFonts && (m_sourceType == 112 || m_sourceType == 122);
        const bool previewOnly = owner && owner->canOnlyPreviewButNotDownload();
        // A preview-only face needs the browse-all right together with a matching source type; one
        // that can be downloaded needs canSeeWysiwyg. Both also need canPreviewWithoutDownloading.
        if (!rights.canPreviewWithoutDownloading
            || !((browseAll && previewOnly) || (rights.canSeeWysiwyg && !previewOnly)))
            continue;
        // An item's index must equal its row, so gaps are filled with default items: for faces at
        // rows 0 and 3, resize(3) adds two before the append lands at index 3.
        items.resize(row);
        items.append({font, font->psName(), true});
    }
    m_serverPictures.clear();
    m_emptyServerAnswers.clear();
    m_serverQueue->restart(items, QString::number(m_config.generation()));
}

void PreviewTableModel::setShownSourceType(int type)
{
    // A restart discards the server pictures received so far, so an unchanged type must not cause
    // one.
    if (type == m_sourceType)
        return;
    m_sourceType = type;
    restartServerPreviews();
}

void PreviewTableModel::containersDownloaded(const FontContainerList &containers)
{
    bool changed = false;
    for (const FontPtr &font : std::as_const(m_fonts)) {
        const FontContainerPtr owner = font->container();
        if (!owner || !containers.contains(owner))
            continue;
        const TextEngine::FaceKey key = TextEngine::keyForFont(*font);
        forgetImage(key);
        // Forgetting the image is not enough while a render is under way, as its result would
        // bring the old drawing back. The mark makes finished() discard it.
        if (m_inFlight.contains(key))
            m_outdatedInFlight.insert(key);
        m_serverPictures.remove(key);
        m_emptyServerAnswers.remove(key);
        m_failed.remove(key);
        m_autodownloadsAsked.remove(owner.get());
        changed = true;
    }
    // Past this point at least one row exists, so the range given to dataChanged() is valid.
    if (!changed)
        return;
    // The face is local now: its real height and its own drawing.
    recomputeHeights();
    emit dataChanged(index(0), index(int(m_fonts.size()) - 1));
    emit layoutChanged();
}

void PreviewTableModel::setVisibleRows(int first, int last)
{
    if (m_serverQueue)
        m_serverQueue->setVisibleRows(first, last);
}

void PreviewTableModel::configurationChanged()
{
    restartServerPreviews();
    // The cached images stay: each carries its generation, so renderedRow() notices an outdated
    // one and shows it until the new drawing is ready.
    recomputeHeights();
    if (!m_fonts.isEmpty())
        emit dataChanged(index(0), index(int(m_fonts.size()) - 1));
    emit layoutChanged();
}

void PreviewTableModel::setServerPicture(const FontPtr &font, const QImage &picture, int askedRow)
{
    if (!font)
        return;
    const TextEngine::FaceKey key = TextEngine::keyForFont(*font);
    if (picture.isNull())
        m_serverPictures.remove(key);
    else
        m_serverPictures.insert(key, picture);
    forgetImage(key);
    if (m_inFlight.contains(key))
        m_outdatedInFlight.insert(key);
    // The asked row is only a hint. If the table has changed since, rowOfKey() searches for the
    // face, and one no longer shown gives -1 and no signal.
    const int row = rowOfKey(key, askedRow);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

QImage PreviewTableModel::serverPicture(const FontPtr &font) const
{
    return font ? m_serverPictures.value(TextEngine::keyForFont(*font)) : QImage();
}

// The first test that fits decides. A downloadable face under canAutoDownload never reaches the
// preview texts, and a face still waiting for its answer reads as being generated. Only after an
// empty answer are the other rights looked at, which tells a missing permission from a drawing
// that failed.
QString PreviewTableModel::serverStatusLine(const Font &font, const ServerFontAccess::Rights &rights,
                                           bool serverAnsweredEmpty)
{
    const bool previewOnly = font.canOnlyPreviewButNotDownload();
    const auto text = [](const char *line) { return QCoreApplication::translate("PreviewCell", line); };
    if (rights.canAutoDownload && !previewOnly)
        return text("Autodownloading for Preview...");
    if (!rights.canPreviewWithoutDownloading)
        return text("Not downloaded");
    if (!serverAnsweredEmpty)
        return text("Generating font preview…");
    if (!(previewOnly ? rights.canBrowseAllFonts : rights.canSeeWysiwyg))
        return text("Not downloaded");
    // Formats kept in resource forks or in several files.
    const int format = font.formatType();
    if (format == 1 || format == 2 || format == 6 || format == 9)
        return text("Font must be downloaded to preview…");
    return text("A preview could not be generated for this font");
}

// Picks one content in a fixed order: for a face not downloaded the server's picture or else a
// status line, for a local one "Not Available" or its preview lines. The shared settings are
// filled in first, so the early returns carry them too.
TextEngine::PreviewBlock PreviewTableModel::blockForFont(const FontPtr &font,
                                                         const TextEngine::FacePtr &face,
                                                         const PreviewCellConfig::Snapshot &settings,
                                                         const QImage &serverPicture,
                                                         bool serverAnsweredEmpty)
{
    TextEngine::PreviewBlock block;
    block.face = face;
    block.title = font ? font->fullName() : QString();
    block.fontSize = settings.fontSize;
    block.color = settings.foreground;
    block.kerning = settings.kerning;
    block.trackingEnabled = settings.trackingEnabled;
    block.tracking = settings.tracking;
    block.features = settings.features;
    block.labelWidth = settings.labelWidth;
    block.labelAscender = settings.labelAscender;
    block.labelDescender = settings.labelDescender;
    block.waterfallSizes = settings.waterfallSizes;
    if (font && font->isNotDownloadedFromServer()) {
        block.face.reset();
        if (!serverPicture.isNull())
            block.serverPicture = serverPicture;
        else
            block.lines = {serverStatusLine(*font, ServerFontAccess::rightsOf(font->container().get()),
                                            serverAnsweredEmpty)};
        return block;
    }
    if (!face) {
        block.lines = {QCoreApplication::translate("PreviewCell", "Not Available")};
        return block;
    }
    block.waterfall = settings.displayType == PreviewCellConfig::Waterfall;
    block.lines = settings.linesForFontName(block.title);
    return block;
}

QImage PreviewTableModel::renderRow(const FontPtr &font, const PreviewCellConfig::Snapshot &settings,
                                    const QImage &serverPicture, int width, double height,
                                    qreal ratio, bool *faceFailed, bool serverAnsweredEmpty)
{
    TextEngine::FacePtr face;
    if (font && !font->isNotDownloadedFromServer())
        face = TextEngine::FaceCache::shared().faceForFont(font);
    // Only a face that should load locally can fail; one not yet downloaded has no face here as a
    // matter of course.
    if (faceFailed)
        *faceFailed = font && !font->isNotDownloadedFromServer() && !face;
    const TextEngine::PreviewBlock block = blockForFont(font, face, settings, serverPicture, serverAnsweredEmpty);
    // Rounded up and at least one pixel, since a QImage of size zero is null and cannot be painted
    // on. A width of 301 at ratio 1.5 gives 451.5 and so 452 pixels; through the device pixel
    // ratio the painter still works in points.
    const QSize pixels(std::max(1, int(std::ceil(width * ratio))),
                       std::max(1, int(std::ceil(height * ratio))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(QRectF(0, 0, width, height));
    TextEngine::drawPreviewBlock(&painter, block, QSizeF(width, height - 18), 18);
    painter.end();
    return image;
}

bool PreviewTableModel::rowIsDrawn(int row) const
{
    const FontPtr font = fontAtRow(row);
    if (!font)
        return false;
    const TextEngine::FaceKey key = TextEngine::keyForFont(*font);
    // Tells whether some picture is there and no new one is on its way; its width and generation
    // are not compared.
    return m_images.contains(key) && !m_inFlight.contains(key);
}

QImage PreviewTableModel::renderedRow(int row, int width, qreal ratio)
{
    const FontPtr font = fontAtRow(row);
    if (!font || width <= 0)
        return {};
    const TextEngine::FaceKey key = TextEngine::keyForFont(*font);
    if (m_notDownloaded.value(row)) {
        const FontContainerPtr owner = font->container();
        const ServerFontAccess::Rights rights = ServerFontAccess::rightsOf(owner.get());
        if (rights.canAutoDownload && owner && !owner->canOnlyPreviewButNotDownload()) {
            // Fetched instead of previewed; its row grows when the file has arrived.
            if (!m_autodownloadsAsked.contains(owner.get())) {
                // Remembers the container and not the face, so repeated paints and further faces
                // of the same container ask for no second download.
                m_autodownloadsAsked.insert(owner.get(), owner);
                ServerFontAccess::shared().autodownloadContainer(owner);
            }
        } else if (m_serverQueue) {
            m_serverQueue->requestRows({row});
        }
    }
    const quint64 generation = m_config.generation();
    const auto freshAt = [&](const Cached &image) {
        return image.generation == generation && image.width == width && qFuzzyCompare(image.ratio, ratio);
    };
    auto cached = m_images.constFind(key);
    if (cached == m_images.constEnd() || !freshAt(*cached)) {
        // Shown at this width before the last: the two pictures change places.
        const auto other = m_imagesAtOtherWidth.find(key);
        // For a face drawn at 300 and then at 400, this cache holds the 300 picture. Back at 300
        // the two are swapped and nothing is rendered.
        if (other != m_imagesAtOtherWidth.end() && freshAt(*other)) {
            if (cached != m_images.constEnd())
                std::swap(*other, m_images[key]);
            else
                m_images.insert(key, m_imagesAtOtherWidth.take(key));
            // Looked up again because changing the container may have invalidated the iterator.
            cached = m_images.constFind(key);
        }
    }
    const bool fresh = cached != m_images.constEnd() && freshAt(*cached);
    // One render per face at a time. If the width goes from 300 to 400 meanwhile, the 300 picture
    // is still stored and announced, and the paint that follows finds it outdated and asks for
    // 400.
    if (!fresh && !m_inFlight.contains(key)) {
        m_inFlight.insert(key);
        // What the worker needs is taken here on the calling thread, so later changes to the model
        // do not reach a running render.
        const PreviewCellConfig::Snapshot settings = m_config.snapshot();
        const QImage picture = m_serverPictures.value(key);
        const bool answeredEmpty = m_emptyServerAnswers.contains(key);
        const double height = rowHeight(row);
        QPointer<PreviewTableModel> self(this);
        std::weak_ptr<int> alive = m_alive;
        // Rows asked later are the ones on screen now: they go first.
        static int sequence = 0;
        const bool started = m_pool.start([=]() {
            if (alive.expired())
                return;
            bool failed = false;
            Cached result;
            result.image = renderRow(font, settings, picture, width, height, ratio, &failed, answeredEmpty);
            result.generation = settings.generation;
            result.width = width;
            result.ratio = ratio;
            // Posted to the application object, so the worker itself never touches the model;
            // `self` is tested when the call is delivered.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, key, row, result, failed]() {
                    if (self)
                        self->finished(key, row, result, failed);
                },
                Qt::QueuedConnection);
        }, ++sequence);
        // Without a thread the row stays as it is; its next paint asks again.
        if (!started)
            m_inFlight.remove(key);
    }
    return cached != m_images.constEnd() ? cached->image : QImage();
}

void PreviewTableModel::finished(const TextEngine::FaceKey &key, int drawnRow, const Cached &result,
                                 bool faceFailed)
{
    // The key goes before any signal is sent, since a paint answering the signal must be able to
    // start the next render.
    m_inFlight.remove(key);
    if (m_outdatedInFlight.remove(key)) {
        // Drawn from what the row was before: the next paint draws it as it is now.
        const int row = rowOfKey(key, drawnRow);
        if (row >= 0)
            emit dataChanged(index(row), index(row), {Qt::DecorationRole});
        return;
    }
    const auto before = m_images.constFind(key);
    // Only a picture of the same generation is worth keeping for its width; after a change of
    // settings it would fit no request.
    if (before != m_images.constEnd() && before->width != result.width && before->generation == result.generation) {
        if (m_imagesAtOtherWidth.size() >= kMaximumCachedImages && !m_imagesAtOtherWidth.contains(key))
            m_imagesAtOtherWidth.erase(m_imagesAtOtherWidth.begin());
        m_imagesAtOtherWidth.insert(key, *before);
    }
    // At the limit the container's first entry goes, whatever its age. Replacing a face's own
    // picture evicts nothing.
    if (m_images.size() >= kMaximumCachedImages && !m_images.contains(key))
        m_images.erase(m_images.begin());
    m_images.insert(key, result);
    const int row = rowOfKey(key, drawnRow);
    if (faceFailed && !m_failed.contains(key)) {
        // Remembered even when the face is no longer shown, so that its row has the right height
        // once it returns.
        m_failed.insert(key);
        if (row >= 0) {
            // The row becomes a broken face's row: its height changes.
            recomputeHeights();
            emit layoutChanged();
        }
    }
    // Sent after any new heights, so a listener that measures the row gets its final height.
    if (row >= 0) {
        emit dataChanged(index(row), index(row), {Qt::DecorationRole});
        emit rowRendered(row);
    }
}

void PreviewTableModel::forgetImage(const TextEngine::FaceKey &key)
{
    m_images.remove(key);
    // Both caches must lose the key, or a return to the other width in the same generation would
    // show the old drawing again.
    m_imagesAtOtherWidth.remove(key);
}

int PreviewTableModel::rowOfKey(const TextEngine::FaceKey &key, int drawnRow) const
{
    // The row drawn is the face's row while the table is unchanged (the selection holds each
    // face once).
    if (drawnRow >= 0 && drawnRow < m_fonts.size() && TextEngine::keyForFont(*m_fonts.at(drawnRow)) == key)
        return drawnRow;
    // The map is built only when the hint fails and serves until the rows change. If a key occurs
    // twice, its first row counts.
    if (!m_rowOfKeyValid) {
        for (qsizetype row = 0; row < m_fonts.size(); ++row) {
            const TextEngine::FaceKey rowKey = TextEngine::keyForFont(*m_fonts.at(row));
            if (!m_rowOfKey.contains(rowKey))
                m_rowOfKey.insert(rowKey, int(row));
        }
        m_rowOfKeyValid = true;
    }
    return m_rowOfKey.value(key, -1);
}

void PreviewTableModel::waitForRenders()
{
    // Waiting alone stores nothing: the results are posted calls, and finished() runs only when
    // the event loop delivers them. Renders started by those events are not waited for.
    m_pool.waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
