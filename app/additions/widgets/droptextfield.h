#pragma once

#include <QLineEdit>

// A text field that takes a dropped file, folder, bundle or image and hands the first path
// on; its own text stays as it is, the owner decides what the path means.
class DragAndDropTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit DragAndDropTextField(QWidget *parent = nullptr);
    void setAcceptsFolders(bool accepts) { m_folders = accepts; }
    void setAcceptsBundles(bool accepts) { m_bundles = accepts; }
    void setAcceptsFiles(bool accepts) { m_files = accepts; }
    void setAcceptsOnlyImages(bool accepts) { m_onlyImages = accepts; }
    // Whether a drag of these paths would be taken (only the first counts).
    bool acceptsPaths(const QStringList &paths) const;

signals:
    void fileWasDragged(const QString &path);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool m_folders = false;
    bool m_bundles = false;
    bool m_files = false;
    bool m_onlyImages = false;
};
