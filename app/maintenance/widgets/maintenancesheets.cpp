/*
 * Builds two window-modal sheets for cleaning font caches and system font folders, and runs them
 * for the Tools menu. The helpers at the top make the parts the sheets share: title, wrapped text,
 * password note and button row. The sheets change nothing on disk themselves; they show text and
 * collect the user's choice. The two functions at the end run a sheet with exec() and call the
 * shared CleanController once it was accepted. For the caches, the list is fetched before the
 * sheet is built, so a cancelled listing never shows one.
 */
#include "maintenance/widgets/maintenancesheets.h"

#include "additions/localization.h"
#include "library/prompt.h"
#include "maintenance/maintenancecachefilesmodel.h"
#include "maintenance/privilegedcommands.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    // The change is made on a copy of the label's font, so it has no effect until setFont() hands
    // it back.
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// An icon drawn at paint time, so that it is sharp at every device pixel ratio.
class IconView : public QWidget
{
public:
    IconView(const QIcon &icon, int size, QWidget *parent) : QWidget(parent), m_icon(icon)
    {
        // The size is fixed because a plain QWidget has no size hint of its own; the layout could
        // otherwise squeeze the icon to nothing.
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_icon.paint(&painter, rect());
    }

private:
    QIcon m_icon;
};

// The password note beside its icon; hidden in administrator-free mode.
QWidget *authorizationNote(QWidget *parent, QLabel **labelOut)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The style's warning icon is the fallback for icon themes that have no "dialog-password".
    auto *icon = new IconView(QIcon::fromTheme(QStringLiteral("dialog-password"),
                                               row->style()->standardIcon(
                                                   QStyle::SP_MessageBoxWarning)),
                              row->style()->pixelMetric(QStyle::PM_SmallIconSize), row);
    auto *label = wrappedLabel(localizedString("You will be asked for an administrator "
                                               "password."),
                               row);
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    // The mode is read once, while the sheet is built. A hidden row takes no space in the layout.
    row->setVisible(!AuthController::runsInAdminFreeMode());
    // The label is handed out only on request; SystemFolderSheet passes null because it keeps no
    // pointer to it.
    if (labelOut)
        *labelOut = label;
    return row;
}

// Makes the Clean and Cancel row and ties it to the dialog's result: the accept role ends exec()
// with Accepted, Cancel with Rejected. Unlike the label of authorizationNote(), okOut is written
// without a check and must not be null.
QDialogButtonBox *sheetButtons(QDialog *dialog, QPushButton **okOut)
{
    auto *buttons = new QDialogButtonBox(dialog);
    auto *ok = buttons->addButton(CleanController::cleanButtonTitle(), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    *okOut = ok;
    return buttons;
}

void makeSheet(QDialog *dialog, const QString &title)
{
    dialog->setWindowTitle(title);
    // Window modality has to be set before the dialog is shown. It blocks the parent window and
    // leaves unrelated windows usable.
    dialog->setWindowModality(Qt::WindowModal);
}

} // namespace

FontCacheSheet::FontCacheSheet(QWidget *parent)
    : QDialog(parent), m_model(new FontCacheFilesModel(this)), m_table(new QTableView(this)),
      m_completeSize(new QLabel(this)), m_authorizationWarning(nullptr), m_ok(nullptr)
{
    makeSheet(this, localizedString("Remove Font Caches"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel(localizedString("Remove Font Caches"), this));
    layout->addWidget(wrappedLabel(localizedString("These font caches of the system and of your "
                                                   "account will be removed and then rebuilt."),
                                   this));
    m_table->setModel(m_model);
    m_table->setAccessibleName(localizedString("Font caches"));
    // The table is for reading only: cleanFontCaches() takes no list, so selecting rows would
    // suggest a choice that does not exist.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    // Eliding in the middle keeps both the start of a long path and its file name readable.
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The path column takes whatever width the size column leaves, so the table needs no
    // horizontal scrolling for long paths.
    m_table->horizontalHeader()->setSectionResizeMode(FontCacheFilesModel::PathColumn,
                                                      QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(FontCacheFilesModel::SizeColumn,
                                                      QHeaderView::ResizeToContents);
    m_table->setMinimumSize(520, 220);
    layout->addWidget(m_table, 1);

    auto *totalRow = new QHBoxLayout;
    totalRow->addStretch(1);
    totalRow->addWidget(new QLabel(localizedString("Total:"), this));
    totalRow->addWidget(m_completeSize);
    layout->addLayout(totalRow);
    layout->addWidget(authorizationNote(this, &m_authorizationWarning));
    layout->addWidget(sheetButtons(this, &m_ok));
    // This has to come after sheetButtons(), since setFiles() uses m_ok, which is null until then.
    // An unfilled sheet thus starts with Clean disabled.
    setFiles({});
}

void FontCacheSheet::setFiles(const QList<CleanController::CacheFile> &files)
{
    // The model is filled first because the total in the next step is computed from its contents.
    m_model->setFiles(files);
    m_completeSize->setText(m_model->totalSizeText());
    // With no files there is nothing to clean, and Cancel is the only button left to press.
    m_ok->setEnabled(!files.isEmpty());
}

SystemFolderSheet::SystemFolderSheet(QWidget *parent)
    : QDialog(parent), m_cleanCaches(nullptr), m_ok(nullptr)
{
    makeSheet(this, localizedString("Clean System Fonts Folders"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel(localizedString("Clean System Fonts Folders"), this));
    layout->addWidget(wrappedLabel(
        localizedString("Fonts that no installed package provides are moved out of the system "
                        "font folders, together with every font in /usr/local/share/fonts. "
                        "They are backed up in a folder on your Desktop with a report of what "
                        "was moved. Fonts that belong to the system's packages stay."),
        this));
    m_cleanCaches = new QCheckBox(localizedString("Also remove the font caches"), this);
    layout->addWidget(m_cleanCaches);
    layout->addWidget(authorizationNote(this, nullptr));
    layout->addWidget(sheetButtons(this, &m_ok));
    // Nothing in it grows: the sheet keeps the height its wrapped text needs at this width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // This runs last so that every label exists; findChildren() also descends into the password
    // row. Wrapping labels get at least 440 pixels, as their height depends on their width, while
    // the title, which does not wrap, gets 0 and keeps its natural width.
    for (QLabel *label : findChildren<QLabel *>())
        label->setMinimumWidth(label->wordWrap() ? 440 : 0);
}

// Still valid after exec() has returned, as closing the dialog does not destroy the checkbox.
bool SystemFolderSheet::cleanCaches() const { return m_cleanCaches->isChecked(); }

namespace MaintenanceSheets {

bool removeFontCaches(QWidget *parent)
{
    bool cancelled = false;
    const QList<CleanController::CacheFile> files =
        CleanController::sharedController().fontCacheFiles(&cancelled);
    // A cancelled listing ends here with a beep, which keeps it apart from a listing that found no
    // files: that one still opens the sheet, with Clean disabled.
    if (cancelled) {
        Prompt::current().beep();
        return false;
    }
    FontCacheSheet sheet(parent);
    sheet.setFiles(files);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    // The result is the controller's own, so false can mean a cancelled listing, a cancelled sheet
    // or a cleaning that did not succeed.
    return CleanController::sharedController().cleanFontCaches();
}

bool retoreFontsAfterCleanInstall(QWidget *parent)
{
    SystemFolderSheet sheet(parent);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    // The checkbox is read here, while the sheet is still alive on the stack.
    return CleanController::sharedController().retoreFontsAfterCleanInstall(sheet.cleanCaches());
}

} // namespace MaintenanceSheets
