#pragma once

#include "library/librarytypes.h"
#include "additions/widgets/cellsupport.h"
#include "print/textengine.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPersistentModelIndex>
#include <QRawFont>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

class LibraryObject;

// The names the font lists draw in their own faces. Faces come from the text engine's cache
// by container id and face index; painting only looks up, a miss queues the face to be read
// on a worker thread, and faceLoaded() tells the lists to repaint. Shaped names and their
// glyph runs are kept too, so a warm frame only draws.
class FaceNameCache : public QObject
{
    Q_OBJECT

public:
    static FaceNameCache &sharedCache();
    explicit FaceNameCache(int runCapacity = 4000, QObject *parent = nullptr);
    ~FaceNameCache() override;

    // The loaded face, or null (queued when not yet asked for); never reads a file.
    TextEngine::FacePtr faceForFont(const FontPtr &face);
    // Loads the faces now, on this thread (benchmarks and tests warm the cache with it).
    void loadNow(const FontList &faces);
    // Draws the name in the face's own type, cut at the rect's width; false (nothing drawn)
    // while the face is not loaded or when it lacks characters of the name.
    bool drawName(QPainter &painter, const FontPtr &face, const QRectF &rect, const QString &text,
                  const QColor &color, int pixelSize);
    // Forgets the shaped names and glyph runs (the faces stay in the engine's cache).
    void clearRuns();
    int pendingCount() const { return int(m_pending.size()); }

signals:
    void faceLoaded();

private:
    struct Shaped;
    QCache<QString, Shaped> m_runs;
    QSet<QString> m_pending;
    std::shared_ptr<bool> m_alive;
};

// The row cell of the font lists: icon, the name (in the row's own face when the preference
// asks for it), the store-link arrow on the selected row, red for a damaged or missing
// font and grey for a server font not downloaded.
class ExtendedCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // What setObjectValue works out for a row; made off the paint path.
    struct RowState {
        QString title;
        QImage image;
        bool isBroken = false;
        bool isNimbrel = false;
        bool containerIsSelectedForWYSIWYG = false;
        bool notDownloadedServerFont = false;
        FontPtr wysiwygFont;
    };

    explicit ExtendedCell(bool limitations = false, QObject *parent = nullptr);
    static ExtendedCell *cellWithLimitations(QObject *parent = nullptr) { return new ExtendedCell(true, parent); }

    // The row's state as drawn now; computed at once when missing (never from the cell's
    // paint: a view may ask before it paints).
    RowState stateForIndex(const QModelIndex &index);
    static RowState setObjectValue(const std::shared_ptr<LibraryObject> &object);
    // Computes the states of the rows queued by painting; the views call it off the paint path
    // (a zero timer does it otherwise).
    void prepareQueuedRows();
    void invalidateRows();

    // Whether the store-link arrow shows on the row; the application supplies whether the
    // store may be shown now (no server hides it, the mini window closed).
    bool showStoreLink(const QStyleOptionViewItem &option, const RowState &state) const;
    static void setStoreAvailability(std::function<bool()> available);
    // "showFontStoreLinks" is on and the store may be shown.
    static bool storeLinksAvailable();
    QColor textColor(const QStyleOptionViewItem &option, const RowState &state) const;
    // Pixel size of a name drawn in its own face, for a row of the height.
    static int wysiwygPixelSize(qreal rowHeight);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    // A click on the store-link arrow ended inside it.
    void didClickOnLink(const QModelIndex &index);
    // Faces to draw names in were loaded: the views repaint.
    void rowsPrepared();
    // Queued cells got a state that draws differently from their first paint: the views
    // repaint those cells.
    void cellsPrepared(const QList<QModelIndex> &cells);

private:
    static QRectF linkRectFor(const QRectF &frame, const QImage &image);
    const RowState *cachedState(const QModelIndex &index) const;
    static bool drawsOtherThanProvisional(const RowState &state, const QModelIndex &index);

    bool m_limitations;
    mutable QHash<const LibraryObject *, std::pair<std::shared_ptr<LibraryObject>, RowState>> m_states;
    mutable QList<QPersistentModelIndex> m_queued;
    mutable bool m_prepareScheduled = false;
    CellSupport::LinkTracking m_link;
};

