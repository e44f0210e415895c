/*
 * Builds the dialog for editing an application set and keeps it in step with an
 * ApplicationSetEditor, which holds the title, the applications and the chooser entries. Clicks,
 * keys and drops are passed to the editor, and its signals in turn redraw the table and the menu.
 * Table rows and menu entries are passed back by position, so both must be filled in the editor's
 * own order. The editor also decides when the dialog opens and when it closes after Save or
 * Cancel.
 */
#include "sets/widgets/applicationseteditorwindow.h"

#include "browser/applicationseteditor.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Null data gives an empty list, and URLs that are not local files are skipped: two files dragged
// along with one web link give two paths.
QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    if (data)
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
    return paths;
}

} // namespace

// The editor is used at once, for the connections and the first fill, so it must not be null.
ApplicationSetEditorWindow::ApplicationSetEditorWindow(ApplicationSetEditor *editor, QWidget *parent)
    : QDialog(parent), m_editor(editor)
{
    setWindowTitle(tr("Application Set"));
    setWindowModality(Qt::WindowModal);
    resize(460, 340);

    m_title = new QLineEdit(this);
    auto *form = new QFormLayout;
    form->addRow(tr("Title:"), m_title);

    m_table = new QTreeWidget(this);
    m_table->setColumnCount(2);
    m_table->setHeaderLabels({tr("Application"), tr("Location")});
    m_table->setRootIsDecorated(false);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->setAcceptDrops(true);
    m_table->viewport()->setAcceptDrops(true);
    // Drag and drop events of an item view arrive at its viewport, key presses at the view itself.
    // eventFilter() needs both, hence two installs.
    m_table->viewport()->installEventFilter(this);
    m_table->installEventFilter(this);

    m_add = new QToolButton(this);
    m_add->setText(tr("Add Application"));
    // A click opens the menu directly, as the button has no action of its own.
    m_add->setPopupMode(QToolButton::InstantPopup);
    m_chooserMenu = new QMenu(this);
    m_add->setMenu(m_chooserMenu);
    m_remove = new QPushButton(tr("Remove"), this);
    m_generate = new QPushButton(tr("Name from Applications"), this);
    auto *tools = new QHBoxLayout;
    tools->addWidget(m_add);
    tools->addWidget(m_remove);
    tools->addStretch();
    tools->addWidget(m_generate);

    auto *buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    m_save->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Fonts of this set are activated when one of these applications starts:"), this));
    layout->addWidget(m_table, 1);
    layout->addLayout(tools);
    layout->addWidget(buttons);

    // The running programs are looked at when the menu opens, not before.
    connect(m_chooserMenu, &QMenu::aboutToShow, this, [this] {
        m_editor->refreshRunningApplications();
        // Rebuilt here directly, so the menu about to show does not depend on the refresh
        // announcing a change.
        rebuildChooser();
    });
    connect(m_remove, &QPushButton::clicked, this, &ApplicationSetEditorWindow::removeSelected);
    connect(m_generate, &QPushButton::clicked, this, [this] {
        m_editor->generateSetName();
        // setText() does not emit textEdited, so the generated name is not sent back to the editor
        // as if typed.
        m_title->setText(m_editor->title());
    });
    connect(m_title, &QLineEdit::textEdited, m_editor, &ApplicationSetEditor::setTitle);
    connect(m_table, &QTreeWidget::itemSelectionChanged, this, [this] {
        m_remove->setEnabled(!m_table->selectedItems().isEmpty());
    });
    // Connected to the editor and not to QDialog::accept, so pressing Save does not close the
    // dialog by itself. It stays up, for instance under a warning, until the editor emits closed.
    connect(buttons, &QDialogButtonBox::accepted, m_editor, &ApplicationSetEditor::save);
    connect(buttons, &QDialogButtonBox::rejected, m_editor, &ApplicationSetEditor::cancel);
    connect(m_editor, &ApplicationSetEditor::applicationsChanged, this, &ApplicationSetEditorWindow::reloadTable);
    connect(m_editor, &ApplicationSetEditor::chooserChanged, this, &ApplicationSetEditorWindow::rebuildChooser);
    connect(m_editor, &ApplicationSetEditor::beep, this, [] { QApplication::beep(); });
    connect(m_editor, &ApplicationSetEditor::warning, this, [this](const QString &message) {
        QMessageBox box(QMessageBox::Critical, tr("Warning"), message, QMessageBox::Ok, this);
        box.setWindowModality(Qt::WindowModal);
        box.exec();
    });
    connect(m_editor, &ApplicationSetEditor::opened, this, [this] {
        // The fields are filled before open(), so the dialog never appears with the previous set's
        // data. Selecting the title lets the first keystroke replace it.
        m_title->setText(m_editor->title());
        m_save->setText(m_editor->saveButtonTitle());
        reloadTable();
        rebuildChooser();
        open();
        m_title->setFocus();
        m_title->selectAll();
    });
    connect(m_editor, &ApplicationSetEditor::closed, this, &QDialog::hide);
    // The first fill matches the widgets to the editor's present state before any signal arrives.
    rebuildChooser();
    reloadTable();
}

QStringList ApplicationSetEditorWindow::chooseFiles()
{
    // When set, this function replaces the file dialog altogether and its result is returned
    // unchecked.
    if (m_fileChooser)
        return m_fileChooser();
    QFileDialog dialog(this, tr("Select Application(s)"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setLabelText(QFileDialog::Accept, tr("Select"));
    // The second pattern, a bare *, lets files without the .desktop ending be chosen too.
    // Cancelling gives an empty list, which the caller ignores.
    dialog.setNameFilters({tr("Applications (*.desktop *)")});
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

// The position in chooserItems() is the number handed to addApplication(), and entry 0 is the one
// that opens the file dialog. With entries 0 chooser, 1 separator, 2 and 3 applications, clicking
// the last calls addApplication(3). Separators therefore count, and none may be dropped from the
// numbering.
void ApplicationSetEditorWindow::rebuildChooser()
{
    m_chooserMenu->clear();
    const QList<ApplicationSetEditor::ChooserItem> items = m_editor->chooserItems();
    for (int index = 0; index < items.size(); ++index) {
        const ApplicationSetEditor::ChooserItem &item = items.at(index);
        if (item.separator) {
            m_chooserMenu->addSeparator();
            continue;
        }
        QAction *action = m_chooserMenu->addAction(item.title);
        action->setEnabled(item.enabled);
        action->setToolTip(item.path);
        if (!item.path.isEmpty())
            action->setIcon(applicationIcon(item.path));
        if (index == 0)
            connect(action, &QAction::triggered, this, [this] {
                const QStringList paths = chooseFiles();
                if (!paths.isEmpty())
                    m_editor->addFromDialog(paths);
            });
        else
            connect(action, &QAction::triggered, this, [this, index] { m_editor->addApplication(index); });
    }
}

// All row numbers are gathered before the editor is called, since its change signal empties the
// table. Rows come in no promised order, and the list is empty when Delete is pressed with nothing
// selected.
void ApplicationSetEditorWindow::removeSelected()
{
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    m_editor->removeApplications(rows);
}

QIcon applicationIcon(const QString &path)
{
    // Lives as long as the program and has no lock, so call this from the GUI thread only. Each
    // path is looked up once; later changes to its icon are not picked up.
    static QHash<QString, QIcon> cache;
    if (const auto found = cache.constFind(path); found != cache.cend())
        return *found;
    const QIcon generic = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    const QString name = ApplicationSetEditor::iconNameForApplicationPath(path);
    QIcon icon = generic;
    // The name may be a file path or a theme name. "/opt/tool/icon.png" is loaded if that file
    // exists, "tool" is looked up in the theme, and an empty name or missing file leaves the
    // generic icon.
    if (QFileInfo(name).isAbsolute()) {
        if (QFileInfo(name).isFile())
            icon = QIcon(name);
    } else if (!name.isEmpty()) {
        icon = QIcon::fromTheme(name, generic);
    }
    cache.insert(path, icon);
    return icon;
}

void ApplicationSetEditorWindow::reloadTable()
{
    m_table->clear();
    for (const ApplicationSetEditor::Application &application : m_editor->applications()) {
        // Passing m_table as parent appends the row and gives the table ownership. Row n is thus
        // application n of the editor, which removeSelected() relies on.
        auto *row = new QTreeWidgetItem(m_table, {application.name, application.location});
        row->setToolTip(0, application.path);
        row->setIcon(0, applicationIcon(application.path));
    }
    // Needed explicitly: on the first fill nothing was ever selected, so no selection signal would
    // turn the button off.
    m_remove->setEnabled(false);
}

bool ApplicationSetEditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->viewport()) {
        // Any drop lands on the whole list.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Enter and move events both derive from QDropEvent, so one cast serves both. Drags
            // without local files fall through to the base class.
            auto *drag = static_cast<QDropEvent *>(event);
            if (!localFiles(drag->mimeData()).isEmpty()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const bool added = m_editor->acceptDrop(localFiles(drop->mimeData()));
            // Forced to copy so that the drag source does not treat the drop as a move and remove
            // its files. The accepted flag then reports whether the editor took anything.
            drop->setDropAction(Qt::CopyAction);
            drop->setAccepted(added);
            return true;
        }
    } else if (watched == m_table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            removeSelected();
            // Returning true ends the key press here, so the table never sees it, even when no row
            // was selected.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
