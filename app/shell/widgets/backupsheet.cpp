/*
 * Asks what a library backup should hold and where it goes, then shows how the work is getting on.
 * BackupSheet turns its two checkboxes into BackupController options; once a destination folder is
 * chosen it closes, sets up a BackupStatusSheet and starts the controller. The status sheet knows
 * nothing of the options sheet: it follows the signals of the shared controller, and so serves a
 * restore as well as a backup. It stays hidden until one of those signals shows it, so it has to
 * be made before the work is started.
 */
#include "shell/widgets/backupsheet.h"

#include "additions/localization.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

BackupSheet::BackupSheet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Backup"));
    setWindowTitle(localizedString("Back Up Library"));
    setWindowModality(Qt::WindowModal);
    auto *intro = new QLabel(localizedString("Save your library so that you can move it to another "
                                             "computer or rebuild it after a clean installation."),
                             this);
    intro->setWordWrap(true);
    m_contents = new QCheckBox(localizedString("Back up the library database and preferences"), this);
    m_contents->setChecked(true);
    m_fonts = new QCheckBox(localizedString("Include the font files (full backup as a zip archive)"), this);
    auto *indent = new QHBoxLayout;
    indent->addSpacing(20);
    indent->addWidget(m_fonts);
    auto *buttons = new QDialogButtonBox(this);
    m_backup = buttons->addButton(localizedString("Back Up..."), QDialogButtonBox::AcceptRole);
    m_backup->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_contents);
    layout->addLayout(indent);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(440);

    connect(m_contents, &QCheckBox::toggled, this, &BackupSheet::selectionChanged);
    connect(m_backup, &QPushButton::clicked, this, &BackupSheet::createBackup);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The contents box was checked before its signal was connected, so the first enabled states
    // are set by hand.
    selectionChanged();
}

void BackupSheet::selectionChanged()
{
    m_backup->setEnabled(m_contents->isChecked());
    // The box is only disabled, not unchecked, so the user's choice is back when the contents box
    // is checked again.
    m_fonts->setEnabled(m_contents->isChecked());
}

BackupController::Options BackupSheet::options(const QString &destination) const
{
    BackupController::Options options;
    options.destinationFolder = destination;
    options.configBackup = m_contents->isChecked();
    // A disabled fonts box can still be checked, so both are asked: contents off with fonts on
    // gives neither a configuration nor a full backup.
    options.fullBackup = m_contents->isChecked() && m_fonts->isChecked();
    return options;
}

void BackupSheet::createBackup()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, localizedString("Select Destination Folder"), QString(), QFileDialog::ShowDirsOnly);
    // Cancelling the folder dialog leaves the options sheet open with its choices.
    if (folder.isEmpty())
        return;
    // Hides the sheet before the work starts; the checkboxes keep their states, so options() can
    // still read them below.
    accept();
    BackupController &controller = BackupController::sharedController();
    // A configuration backup alone is quick and shows no progress.
    auto *status = new BackupStatusSheet(parentWidget());
    // Deleting the sheet on close also ends its connections; without it each backup would leave
    // one more listener on the shared controller.
    status->setAttribute(Qt::WA_DeleteOnClose);
    connect(&controller, &BackupController::backupFinished, status,
            [status](const BackupController::Result &result) {
                // The deletion is deferred to the event loop, so `status` can still be asked for
                // its parent after this.
                status->close();
                // Two cases are told: a failed backup, whose error goes into the "could not be
                // made" sentence, and one that succeeded but carries an error text, which is shown
                // as it stands.
                if (!result.ok || !result.error.isEmpty())
                    QMessageBox::warning(status->parentWidget(), localizedString("Backup"),
                                         result.ok ? result.error
                                                   : localizedString("The backup could not be made: %@")
                                                         .replace(QStringLiteral("%@"), result.error));
            });
    controller.createBackup(options(folder));
}

BackupStatusSheet::BackupStatusSheet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BackupStatus"));
    setWindowModality(Qt::WindowModal);
    m_title = new QLabel(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_line = new QLabel(this);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_line);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
    setMinimumWidth(400);

    BackupController &controller = BackupController::sharedController();
    // Cancel only asks the controller to stop; the sheet itself is closed by whoever handles
    // backupFinished.
    connect(buttons, &QDialogButtonBox::rejected, &controller, [&controller] { controller.stopThread(); });
    // Shows the sheet with a bar of unknown length: a range of 0 to 0 makes Qt draw a moving busy
    // bar. An empty title keeps the one already set.
    const auto busy = [this](const QString &title, const QString &line) {
        if (!title.isEmpty())
            m_title->setText(title);
        m_line->setText(line);
        m_bar->setRange(0, 0);
        show();
    };
    connect(&controller, &BackupController::startCreatingBackup, this, [busy] {
        busy(localizedString("Creating Backup..."), localizedString("Backing Up Database and Prefereneces"));
    });
    connect(&controller, &BackupController::startBackingUpFiles, this, [this](int count) {
        m_line->setText(localizedString("Backing Up Font Files"));
        // With no files the range becomes 0 to 1, because 0 to 0 would turn the bar back into a
        // busy one.
        m_bar->setRange(0, std::max(count, 1));
        m_bar->setValue(0);
    });
    connect(&controller, &BackupController::incrementBackupProgressbar, this,
            [this] { m_bar->setValue(m_bar->value() + 1); });
    connect(&controller, &BackupController::startCompressingBackup, this,
            [busy] { busy(QString(), localizedString("Compressing Backup")); });
    connect(&controller, &BackupController::startRestoringBackup, this, [busy] {
        busy(localizedString("Restoring from Backup..."), localizedString("Extracting Files and Restoring Database"));
    });
}
