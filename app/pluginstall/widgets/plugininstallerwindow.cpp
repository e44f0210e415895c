/*
 * Shows the plug-in hosts as a table and turns button clicks into calls on a PluginInstaller that
 * the view references but does not own. Data flows one way: the installer's rowsChanged leads to
 * refresh, which rebuilds the table from rows(), and updateButtons then derives the button states
 * from the current row. Clicks go back by row index, so the table must keep the order of rows(). A
 * second set of signals opens, feeds and deletes the download's progress dialog. The dialog class
 * at the end wraps the view and adds the button that closes it.
 */
#include "pluginstall/widgets/plugininstallerwindow.h"

#include "additions/characterlisting.h"
#include "additions/localization.h"
#include "platform/paths.h"
#include "pluginstall/plugininstallercontroller.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QProgressDialog>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// The values double as column numbers, so they must match the order of the header labels. Folder
// has to stay last: the loops in refresh use it as their upper bound.
enum Column { Host, Installed, Available, Folder };

// A folder of the home folder as "~/...".
QString shownPath(const QString &path)
{
    // The slash belongs to the comparison: with the home folder "/home/ann", "/home/ann/x" becomes
    // "~/x", while "/home/annabel/x" stays as it is. The home folder itself is shown in full.
    const QString home = Paths::homeDirectory();
    return path.startsWith(home + QLatin1Char('/')) ? QLatin1Char('~') + path.mid(home.size()) : path;
}

// A row has no flag for this; a destination equal to the controller's placeholder text marks a
// host that was not found.
bool hostMissing(const PluginRow &row)
{
    return row.applicationPluginDestination == ExternalPlugInsController::placeholderString();
}

// The action title is compared as a fixed English key and only then localized; anything but the
// three tested keys ends up as "Update".
QString buttonTitle(const PluginRow &row)
{
    const QString action = PluginPackage::actionTitle(row);
    if (action == QLatin1String("Install"))
        return localizedString("Install");
    if (action == QLatin1String("Remove"))
        return localizedString("Remove");
    if (action == QLatin1String("Downgrade"))
        return localizedString("Downgrade");
    return localizedString("Update");
}

} // namespace

PluginInstallerView::PluginInstallerView(PluginInstaller &installer, QWidget *parent)
    : QWidget(parent), m_installer(installer)
{
    setObjectName(QStringLiteral("configView"));
    auto *intro = new QLabel(localizedString("Plug-ins let the applications you design in "
                                             "activate the fonts their documents use."),
                             this);
    intro->setWordWrap(true);

    m_outline = new QTreeWidget(this);
    m_outline->setObjectName(QStringLiteral("pluginsOutlineView"));
    m_outline->setAccessibleName(localizedString("Plug-Ins"));
    m_outline->setRootIsDecorated(false);
    m_outline->setUniformRowHeights(true);
    m_outline->setHeaderLabels({localizedString("Application"), localizedString("Installed"),
                                localizedString("Available"), localizedString("Plug-In Folder")});
    m_outline->header()->setSectionResizeMode(Folder, QHeaderView::Stretch);
    m_outline->header()->setStretchLastSection(true);
    intro->setBuddy(m_outline);

    m_action = new QPushButton(localizedString("Install"), this);
    m_action->setObjectName(QStringLiteral("pluginActionButton"));
    m_chooseFolder = new QPushButton(localizedString("Choose Folder..."), this);
    m_chooseFolder->setObjectName(QStringLiteral("choosePluginFolderButton"));
    m_chooseFolder->setAccessibleName(localizedString("Choose the plug-in folder"));
    m_checkForUpdates = new QPushButton(localizedString("Check for Updates..."), this);
    m_checkForUpdates->setObjectName(QStringLiteral("checkForUpdatesButton"));
    m_checkForUpdates->setAccessibleName(localizedString("Check for newer plug-ins"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_chooseFolder);
    buttons->addWidget(m_checkForUpdates);
    buttons->addStretch();
    buttons->addWidget(m_action);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(intro);
    layout->addWidget(m_outline, 1);
    layout->addLayout(buttons);

    // Connected before the first refresh at the end of the constructor, which fills the table and
    // sets the buttons.
    connect(&m_installer, &PluginInstaller::rowsChanged, this, &PluginInstallerView::refresh);
    connect(m_outline, &QTreeWidget::currentItemChanged, this, &PluginInstallerView::updateButtons);
    // The item's position is the index into the installer's rows. Without a current item it would
    // be -1, but updateButtons keeps the button disabled then.
    connect(m_action, &QPushButton::clicked, this, [this] {
        m_installer.performAction(m_outline->indexOfTopLevelItem(m_outline->currentItem()));
    });
    connect(m_chooseFolder, &QPushButton::clicked, this, &PluginInstallerView::chooseFolder);
    connect(&m_installer, &PluginInstaller::packageDownloadStarted, this, [this](const QString &version) {
        // A start that follows another without an end in between replaces the old dialog; deleting
        // a null pointer does nothing.
        delete m_progress;
        // The range 0 to 0 makes the bar a busy indicator until a progress signal brings a known
        // total.
        m_progress = new QProgressDialog(
            fillPlaceholders(localizedString("Downloading the plug-ins %@..."), {version}),
            localizedString("Cancel"), 0, 0, this);
        m_progress->setObjectName(QStringLiteral("pluginDownloadProgress"));
        m_progress->setWindowTitle(localizedString("Plug-In Update"));
        m_progress->setAccessibleName(localizedString("Plug-ins download"));
        m_progress->setWindowModality(Qt::WindowModal);
        // With Qt's defaults the dialog would reset and hide itself once the value reaches the
        // maximum. Here it stays until packageDownloadEnded deletes it.
        m_progress->setAutoReset(false);
        m_progress->setAutoClose(false);
        // Without this Qt holds the dialog back for a few seconds.
        m_progress->setMinimumDuration(0);
        connect(m_progress, &QProgressDialog::canceled, &m_installer, &PluginInstaller::cancelPackageDownload);
        m_progress->show();
    });
    connect(&m_installer, &PluginInstaller::packageDownloadProgress, this, &PluginInstallerView::showDownloadProgress);
    connect(&m_installer, &PluginInstaller::packageDownloadEnded, this, [this] {
        delete m_progress;
        // showDownloadProgress tests this pointer, so progress that arrives after the end is
        // ignored.
        m_progress = nullptr;
    });
    // The button says what it is doing while the update server is asked, which takes a while
    // when the computer is offline; it keeps the width of its longer title.
    const QString checkTitle = m_checkForUpdates->text();
    const QString checkingTitle = localizedString("Checking for Updates...");
    // The size hint follows the current text, so the longer title is put in just to be measured
    // and then taken out again.
    m_checkForUpdates->setText(checkingTitle);
    const int checkingWidth = m_checkForUpdates->sizeHint().width();
    m_checkForUpdates->setText(checkTitle);
    m_checkForUpdates->setMinimumWidth(std::max(checkingWidth, m_checkForUpdates->sizeHint().width()));
    // Both titles are captured by value because the handler runs long after the constructor's
    // locals are gone.
    connect(m_checkForUpdates, &QPushButton::clicked, this, [this, checkTitle, checkingTitle] {
        // Disabled before the check starts, since its event loop could otherwise deliver a second
        // click and start a nested check.
        m_checkForUpdates->setEnabled(false);
        m_checkForUpdates->setText(checkingTitle);
        // The check turns the event loop: the window may be gone when it returns.
        const QPointer<PluginInstallerView> view(this);
        m_installer.checkForUpdatesAndNotify(true);
        // Members may be touched only while the view still exists; the local guarded pointer is
        // the one thing that can be asked.
        if (view) {
            m_checkForUpdates->setText(checkTitle);
            // Enables the button again, unless client updates are forbidden.
            updateButtons();
        }
    });
    refresh();
}

void PluginInstallerView::showDownloadProgress(qint64 received, qint64 total)
{
    if (!m_progress)
        return;
    // Kilobytes keep large sizes inside the bar's range; an unknown size shows a busy bar.
    const bool known = total > 0 && total != std::numeric_limits<qint64>::max();
    // A total of 5242880 bytes gives a maximum of 5120. A total under 1024 bytes would divide to
    // 0, which means a busy bar, so it is raised to 1.
    m_progress->setMaximum(known ? int(std::max<qint64>(1, total / 1024)) : 0);
    // Received bytes beyond the total are cut to it. This call stays last: for a modal dialog Qt
    // may process events inside setValue, and the end of the download deletes the dialog.
    m_progress->setValue(known ? int(std::min(received, total) / 1024) : 0);
}

void PluginInstallerView::refresh()
{
    // Taken before clear() destroys the items. Only the position is kept, not the host, and no
    // selection counts as row 0.
    const int current = qMax(0, m_outline->indexOfTopLevelItem(m_outline->currentItem()));
    m_outline->clear();
    const QColor dimmed = palette().color(QPalette::Disabled, QPalette::Text);
    for (const PluginRow &row : m_installer.rows()) {
        auto *item = new QTreeWidgetItem(m_outline);
        item->setText(Host, row.applicationDisplayName);
        item->setText(Installed, row.pluginInstalledVersion);
        item->setText(Available, row.pluginVersion);
        item->setText(Folder, hostMissing(row) ? localizedString("Application not found")
                                               : shownPath(row.applicationPluginDestination));
        item->setToolTip(Folder, item->text(Folder));
        if (hostMissing(row)) {
            // Such a row is dimmed in all columns and never marked red, whatever version it lists.
            for (int column = Host; column <= Folder; ++column)
                item->setForeground(column, dimmed);
        } else if (PluginPackage::installedIsOlder(row)) {
            item->setForeground(Installed, Qt::red);
        }
    }
    // Runs after the rows are filled in, because the width comes from their contents. The folder
    // column is left out as it stretches over the remaining space.
    for (int column = Host; column < Folder; ++column)
        m_outline->resizeColumnToContents(column);
    // With row 4 selected before and three rows now, min(4, 2) selects the last one.
    if (m_outline->topLevelItemCount() > 0)
        m_outline->setCurrentItem(m_outline->topLevelItem(qMin(current, m_outline->topLevelItemCount() - 1)));
    // Needed for an empty table too, where no item becomes current and the buttons must still be
    // disabled.
    updateButtons();
}

// Sets every button from the current row alone, so it can be called at any time, also with no row
// selected.
void PluginInstallerView::updateButtons()
{
    const int index = m_outline->indexOfTopLevelItem(m_outline->currentItem());
    const bool valid = index >= 0 && index < m_installer.rows().size();
    const PluginRow row = valid ? m_installer.rows().at(index) : PluginRow();
    // A missing host has no folder to act on, yet choosing a folder stays possible so that the
    // user can supply one.
    m_action->setEnabled(valid && !hostMissing(row));
    m_chooseFolder->setEnabled(valid);
    m_checkForUpdates->setEnabled(!PluginInstaller::clientUpdatesForbidden());
    m_action->setText(valid ? buttonTitle(row) : localizedString("Install"));
    // Reads the button's text back, so it must follow setText.
    m_action->setAccessibleName(valid ? fillPlaceholders(localizedString("%@ the plug-in for %@"),
                                                         {m_action->text(), row.applicationDisplayName})
                                      : m_action->text());
}

void PluginInstallerView::chooseFolder()
{
    const int index = m_outline->indexOfTopLevelItem(m_outline->currentItem());
    if (index < 0 || index >= m_installer.rows().size())
        return;
    const PluginRow &row = m_installer.rows().at(index);
    // The placeholder of a missing host is not a path, so the dialog gets no starting folder then.
    const QString folder = QFileDialog::getExistingDirectory(
        this,
        fillPlaceholders(localizedString("Select Plug-Ins Folder for \"%@\""),
                         {row.applicationDisplayName}),
        hostMissing(row) ? QString() : row.applicationPluginDestination);
    // Cancelling the dialog yields an empty string and leaves the destination alone.
    if (!folder.isEmpty())
        m_installer.setDestination(index, folder);
}

PluginInstallerWindow::PluginInstallerWindow(PluginInstaller &installer, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PluginInstaller"));
    setWindowTitle(localizedString("Manage Plug-ins"));
    m_view = new PluginInstallerView(installer, this);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Close, this);
    box->button(QDialogButtonBox::Close)->setText(localizedString("Done"));
    // Return acts on the selected row; Escape closes.
    box->button(QDialogButtonBox::Close)->setAutoDefault(false);
    m_view->actionButton()->setDefault(true);
    // The Close button has the reject role, so clicking it arrives here as rejected.
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addWidget(box);
    resize(640, 320);
}
