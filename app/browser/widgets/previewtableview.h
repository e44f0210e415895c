#pragma once

#include "browser/contextmenus.h"
#include "inspect/featurebadges.h"

#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

class Font;
class PreviewCellConfig;
class PreviewTableModel;
class QMimeData;

// Draws one row of the preview table: the grey band, the lines, and the row the model
// rendered off the paint path. The focused selection is drawn inverted.
class PreviewCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    PreviewCellDelegate(PreviewTableModel *model, PreviewCellConfig &config, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    PreviewTableModel *m_model;
    PreviewCellConfig &m_config;
};

// The table of the library view's preview area: one row per selected face. Return asks for
// the information window of the selection, a double click for the detailed preview of the
// row, and Copy puts the selection's file paths on the clipboard.
class PreviewTableView : public QListView
{
    Q_OBJECT

public:
    explicit PreviewTableView(PreviewTableModel *model, QWidget *parent = nullptr);
    PreviewTableModel *previewModel() const { return m_model; }
    QList<std::shared_ptr<Font>> selectedFonts() const;
    // The paths "Copy" puts on the clipboard: each container's and face's path once, quoted.
    QString copiedPathsText() const;
    // What Copy puts on the clipboard: the paths as text and, for at most 100 rows, the
    // rows' preview pictures stacked (PNG image and PDF).
    QMimeData *copiedData() const;
    // Copies the selection (paths and pictures) and puts its containers aside for a paste.
    void copy();

    // What the context menu needs beyond the selection: the shown source, the samples and
    // the user's root sets. Without it the menu has the samples of the preferences only.
    void setMenuContext(std::function<PreviewTableMenus::Input()> context) { m_menuContext = std::move(context); }
    // The context menu for a click at the point; a click on an unselected row selects it alone.
    MenuEntries menuEntriesAt(const QPoint &point);
    // Runs a chosen entry: copy and the samples here, everything else through `menuCommand`.
    void chooseMenuEntry(const QString &action, int tag);
    // Whether the table carries out that entry itself, not through `menuCommand`.
    static bool handlesMenuEntry(const QString &action);

    // The drag of the selected rows: their pictures written into a private folder, offered
    // as files and as an image. `alternate` (Alt held) swaps stacked and one file per face.
    QMimeData *dragData(bool alternate) const;
    // The feature badge under a viewport point: its rectangle and tooltip.
    std::optional<FeatureBadges::Hit> featureBadgeAt(const QPoint &point) const;

    // Every row, those not taken from the list yet included.
    void selectAll() override;
    // New rows laid out now, with the scroll bars they need: drawn in the frame that shows
    // them, at the width they are shown at, and not again in the next.
    void layOutPendingRows();

signals:
    void infoRequested(const QList<std::shared_ptr<Font>> &fonts);
    void detailedPreviewRequested(const std::shared_ptr<Font> &font, bool summary);
    // A context-menu command the owner carries out on `selectedFonts()`.
    void menuCommand(const QString &action, int tag);
    // A sample text was chosen from the menu (already stored as "previewString").
    void sampleChosen(const QString &sample);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    bool viewportEvent(QEvent *event) override;

private:
    PreviewTableMenus::Input menuInput() const;

    PreviewTableModel *m_model;
    std::function<PreviewTableMenus::Input()> m_menuContext;
};
