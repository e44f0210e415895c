#pragma once

#include <QDialog>

#include <functional>

class ApplicationSetEditor;
class QIcon;
class QString;

// A program's icon: its desktop entry's theme icon or icon file, else the generic program
// icon (remembered per path).
QIcon applicationIcon(const QString &path);
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;

// The sheet of the application-set editor: the set's title, the chosen programs and the
// buttons to add, remove, name and store them.
class ApplicationSetEditorWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ApplicationSetEditorWindow(ApplicationSetEditor *editor, QWidget *parent = nullptr);

    QTreeWidget *table() const { return m_table; }
    QLineEdit *titleField() const { return m_title; }
    QMenu *chooserMenu() const { return m_chooserMenu; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *removeButton() const { return m_remove; }
    // Tests answer the file dialog and the warning here.
    void setFileChooser(std::function<QStringList()> chooser) { m_fileChooser = std::move(chooser); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadTable();
    void removeSelected();
    void rebuildChooser();
    QStringList chooseFiles();

    ApplicationSetEditor *m_editor;
    QLineEdit *m_title;
    QTreeWidget *m_table;
    QToolButton *m_add;
    QMenu *m_chooserMenu;
    QPushButton *m_remove;
    QPushButton *m_generate;
    QPushButton *m_save;
    std::function<QStringList()> m_fileChooser;
};
