#pragma once

#include "browser/serverfontaccess.h"
#include "inspect/previewconfiguration.h"
#include "library/librarytypes.h"
#include "print/previewblock.h"
#include "print/textengine.h"
#include "platform/threadstart.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>

class ServerPreviewQueue;

// The rows of the library's preview table: one per face selected in the library list, each
// drawn in its own face with the shared preview configuration. Rows are rendered on worker
// threads into images cached by face; painting only looks the image up and asks for a new
// one when it is missing or stale, so nothing reads a font file while painting.
class PreviewTableModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles { FontRole = Qt::UserRole + 1 };

    explicit PreviewTableModel(PreviewCellConfig &config = PreviewCellConfig::sharedConfig(),
                               QObject *parent = nullptr);
    ~PreviewTableModel() override;

    // Shows these faces; false (and nothing changes) when the list is the same.
    bool setupDataForFonts(const QList<FontPtr> &fonts);
    // Shows the faces `more` gives, a part at a time as the view comes to them: a whole
    // library selected is neither copied nor measured nor laid out at once. Resets, but for
    // faces that begin with those shown: they stay, with their places.
    void setupDataForFaceParts(std::function<QList<FontPtr>(qsizetype most)> more);
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // Takes every part still to come (for what acts on every row).
    void fetchAll();
    // The rows taken so far.
    const QList<FontPtr> &previewFonts() const { return m_fonts; }
    FontPtr fontAtRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Row height from the configuration and the face's stored metrics.
    double rowHeight(int row) const;
    // The row rendered at this width (title band content, lines or waterfall, transparent
    // elsewhere), or a null image while it is being rendered. Stale images (older settings or
    // another width) are answered too while their replacement renders.
    QImage renderedRow(int row, int width, qreal devicePixelRatio);
    // The settings changed: heights again, images re-rendered when next painted.
    void configurationChanged();
    // A font server's picture of a face that is not downloaded (null to forget it).
    // `row`: the row that asked for the picture, -1 when not known.
    void setServerPicture(const FontPtr &font, const QImage &picture, int row = -1);
    QImage serverPicture(const FontPtr &font) const;

    // Renders the row synchronously (exports, tests); the same drawing as the table's.
    static QImage renderRow(const FontPtr &font, const PreviewCellConfig::Snapshot &settings,
                            const QImage &serverPicture, int width, double height,
                            qreal devicePixelRatio, bool *faceFailed = nullptr,
                            bool serverAnsweredEmpty = false);
    // The block the row draws for the face (null face: not available or not downloaded).
    // `serverAnsweredEmpty`: the face's server was asked and had no picture.
    static TextEngine::PreviewBlock blockForFont(const FontPtr &font,
                                                const TextEngine::FacePtr &face,
                                                const PreviewCellConfig::Snapshot &settings,
                                                const QImage &serverPicture,
                                                bool serverAnsweredEmpty = false);
    // The line a face not downloaded from its server shows while it has no picture.
    static QString serverStatusLine(const Font &font, const ServerFontAccess::Rights &rights,
                                    bool serverAnsweredEmpty);
    // The source the table's fonts come from: a server's fonts item (112) or smart set (122)
    // lets its server show previews of fonts that may only be previewed.
    void setShownSourceType(int type);
    // Files of server fonts arrived: their rows are measured and drawn again.
    void containersDownloaded(const FontContainerList &containers);
    // Rows of server faces that were downloaded since show them from the downloaded files.
    void takeDownloadedFaces();

    // Fetches server pictures of faces that are not downloaded through the queue (not owned);
    // restarted whenever the fonts or the settings change.
    void setServerPreviewQueue(ServerPreviewQueue *queue);
    // The rows on screen: their server pictures are fetched first (the view calls this once
    // per paint).
    void setVisibleRows(int first, int last);

    // Waits for every queued rendering (tests and benchmarks).
    void waitForRenders();
    int pendingRenders() const { return int(m_inFlight.size()); }
    // The row's face has a drawing and none is being made (tests and benchmarks).
    bool rowIsDrawn(int row) const;

signals:
    void rowRendered(int row);
    // The faces were replaced in their rows, not reset: what the view had selected in them
    // went with them.
    void rowsReplaced();

private:
    struct Cached
    {
        QImage image;
        quint64 generation = 0;
        int width = 0;
        qreal ratio = 1;
    };
    void recomputeHeights();
    // The heights and flags of the rows from `first` on (rows were added).
    void computeHeightsFrom(qsizetype first);
    double rowHeightFor(const Font &font, double systemLineHeight) const;
    // Adds up to `most` faces from the parts still to come.
    void takeMore(qsizetype most);
    void restartServerPreviews();
    void finished(const TextEngine::FaceKey &key, int drawnRow, const Cached &result, bool faceFailed);
    // The first row of the face; `drawnRow`, the row it was drawn for, when that row still
    // shows it.
    int rowOfKey(const TextEngine::FaceKey &key, int drawnRow) const;

    PreviewCellConfig &m_config;
    QList<FontPtr> m_fonts;
    std::function<QList<FontPtr>(qsizetype)> m_more; // the parts still to come, if any
    QList<double> m_heights;
    // Per row, taken with the heights: painting looks at no file.
    QList<bool> m_notDownloaded;
    // The first row of each face, made when a drawing comes back for a row that no longer
    // shows its face: a selection of a whole library is shown without a key per row.
    mutable QHash<TextEngine::FaceKey, int> m_rowOfKey;
    mutable bool m_rowOfKeyValid = false;
    QHash<TextEngine::FaceKey, Cached> m_images;
    // A face's picture at the width before: the table's scroll bar comes and goes as the rows
    // change, and a face shown at both widths is not drawn anew at each.
    QHash<TextEngine::FaceKey, Cached> m_imagesAtOtherWidth;
    void forgetImage(const TextEngine::FaceKey &key);
    QSet<TextEngine::FaceKey> m_inFlight;
    // Renders begun before the row's server answer or download: their result is drawn again.
    QSet<TextEngine::FaceKey> m_outdatedInFlight;
    QSet<TextEngine::FaceKey> m_failed;
    QHash<TextEngine::FaceKey, QImage> m_serverPictures;
    QSet<TextEngine::FaceKey> m_emptyServerAnswers;
    // Held, so that a container freed meanwhile cannot be mistaken for a new one.
    QHash<const FontContainer *, std::shared_ptr<FontContainer>> m_autodownloadsAsked;
    int m_sourceType = 0;
    ServerPreviewQueue *m_serverQueue = nullptr;
    Threads::WorkerPool m_pool;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
