#pragma once

#include "browser/filestatechecker.h"
#include "library/brokenreason.h"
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
#include <optional>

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
    // Forgets the shaped names and glyph runs (the faces stay in the engine's cache); the
    // benchmarks start their cold runs with it.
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
    ~ExtendedCell() override;
    static ExtendedCell *cellWithLimitations(QObject *parent = nullptr) { return new ExtendedCell(true, parent); }

    // The row's state as drawn now; computed at once when missing, its files checked on this
    // thread (never from the cell's paint: a view may ask before it paints). Tests read what a
    // row shows with this.
    RowState stateForIndex(const QModelIndex &index);
    static RowState setObjectValue(const std::shared_ptr<LibraryObject> &object);
    // The rows about to be drawn: their files go to the checker's thread, and the answers that
    // come within the time are taken in at once; the rest follow with a repaint of their cells.
    void prepareRows(const QList<QModelIndex> &rows, qint64 waitNanoseconds);
    // Asks for the files of rows not shown yet; nothing waits for them.
    void prefetchRows(const QList<QModelIndex> &rows);
    // Computes the states of the rows queued by painting and waits for their files (benchmarks
    // warm the list with it; the cell itself never waits for them).
    void prepareQueuedRows();
    void invalidateRows();
    // Changes whenever the rows' states and files' answers are forgotten.
    quint64 generation() const { return m_generation; }
    // Checks the files with `exists` on the checker's thread from now on (tests: a slow stat).
    void setFileCheck(FileStateChecker::Exists exists);
    // Rows whose files are asked for and not answered yet.
    int pendingRowCount() const { return int(m_pending.size()); }
    // Whether a file is there as far as the rows drawn know; a file not asked about yet is
    // taken to be there (the disk is not asked).
    FileExists knownFiles() const;
    // What is wrong with the row's font, from what the library keeps and the known answers;
    // empty for a row drawn as sound.
    FontProblem problemForIndex(const QModelIndex &index) const;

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
    // A damaged or missing font's row says why.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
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
    // A row whose files are being checked; `drawn`: its cells painted without its state.
    struct Pending {
        std::shared_ptr<LibraryObject> object;
        QList<QPersistentModelIndex> drawn;
        quint64 batch = 0;
    };

    static QRectF linkRectFor(const QRectF &frame, const QImage &image);
    const RowState *cachedState(const QModelIndex &index) const;
    static bool drawsOtherThanProvisional(const RowState &state, const QModelIndex &index);
    // What a look at a row works out: its whole state, or only whether its files are known
    // (and what its state says of them), for rows that are not shown yet.
    enum class Look { Whole, FilesOnly };
    // The state from the files' answers so far; null, with the paths still to check, when one
    // is not known.
    static std::optional<RowState> stateFromFiles(const std::shared_ptr<LibraryObject> &object,
                                                  const QHash<QString, bool> &files, QStringList *unknown,
                                                  Look look = Look::Whole);
    // What a state of files only lacks to be drawn: title, picture and the face it is drawn in.
    static void addPresentation(const LibraryObject &object, RowState &state);
    // Asks for the rows' files; answers the last batch they wait for (0: none).
    // `drawn`: the rows were painted without their states (else they are about to be painted).
    quint64 requestRows(const QList<QModelIndex> &rows, bool drawn);
    void requestQueuedRows();
    // Takes in the checker's answers; the cells drawn without their state are repainted, once
    // for all of them.
    void takeAnswers();
    void startChecker(FileStateChecker::Exists exists);

    bool m_limitations;
    mutable QHash<const LibraryObject *, std::pair<std::shared_ptr<LibraryObject>, RowState>> m_states;
    quint64 m_generation = 1;
    mutable QList<QPersistentModelIndex> m_queued;
    mutable bool m_prepareScheduled = false;
    QHash<const LibraryObject *, Pending> m_pending;
    QHash<QString, bool> m_files; // the checker's answers, for rows pending and a few pages more
    QSet<QString> m_asked;         // asked for rows not shown, not answered yet
    std::unique_ptr<FileStateChecker> m_checker;
    CellSupport::LinkTracking m_link;
};

