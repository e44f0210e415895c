#pragma once

#include "store/storepreview.h"

#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QPoint>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QToolButton;

// One preview tile: a grey title bar with the font's name and format over the picture the
// store's image service rendered. Its menu (a right click, or its add button) sends the font
// to the cart or the favourites, shows its information (so does a double click) and exports
// the picture; dragged, it goes to the source list's cart or favourites, or as an image file
// to the file manager.
class StorePreviewTile : public QFrame
{
    Q_OBJECT
public:
    StorePreviewTile(const StorePreview::Entry &entry, QWidget *parent = nullptr);
    const StorePreview::Entry &entry() const { return m_entry; }
    // A null image shows the error picture.
    void setImage(const QImage &image);
    bool loading() const { return m_loading; }
    bool hasPicture() const { return !m_image.isNull(); }
    QImage picture() const { return m_image; }
    QToolButton *addButton() const { return m_add; }

    // The menu for the store item the source list shows, built anew each time.
    QMenu *makeMenu(QWidget *parent);
    // What a drag of the tile carries; null without a picture.
    QMimeData *dragData() const;
    // The exported card, written into the folder in the format (an `ImageFormatType` code);
    // the file's path, or empty with the reason. The user is told of success by a notice.
    QString exportInto(const QString &folder, int format, QString *error) const;

    // How pictures become files: written into a folder under a unique name, and staged in a
    // private folder for a drag to the file manager. The application installs them.
    struct ImageFiles
    {
        std::function<QString(const QImage &card, const QString &folder, const QString &name, int format,
                              QString *error)>
            write;
        std::function<QString(const QImage &card, const QString &name, int format, QString *error)> stage;
    };
    static void setImageFiles(ImageFiles files);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void showInfo() const;
    void updateAddButton();
    QImage card() const;

    StorePreview::Entry m_entry;
    QLabel *m_picture;
    QToolButton *m_add;
    QImage m_image;
    bool m_loading = true;
    bool m_highlighted = false;
    QPoint m_pressedAt;
};

// Where and in which format a tile's picture is exported ("Image Export").
class StoreImageExportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit StoreImageExportDialog(QWidget *parent = nullptr);
    QComboBox *formatBox() const { return m_format; }
    QLineEdit *folderField() const { return m_folder; }
    QPushButton *exportButton() const { return m_export; }
    int format() const;
    QString folder() const;

private:
    QComboBox *m_format;
    QLineEdit *m_folder;
    QPushButton *m_export;
};
