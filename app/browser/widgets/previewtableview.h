#pragma once

#include <QListView>
#include <QStyledItemDelegate>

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

signals:
    void infoRequested(const QList<std::shared_ptr<Font>> &fonts);
    void detailedPreviewRequested(const std::shared_ptr<Font> &font, bool summary);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    PreviewTableModel *m_model;
};
