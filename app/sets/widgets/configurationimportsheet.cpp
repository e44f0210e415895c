/*
 * Asks what to take from a configuration folder and runs the import as a job, so that the sheet
 * can still be cancelled meanwhile. The check boxes and radio buttons hold the choices themselves:
 * options() reads them afresh for the button state, for the job and for callers after the sheet is
 * accepted. import() locks the controls and starts the job, and importFinished() either closes the
 * sheet or leaves it unlocked for another try.
 */
#include "sets/widgets/configurationimportsheet.h"

#include "activation/fontcontroller.h"
#include "additions/localization.h"
#include "library/dbcontroller.h"
#include "sets/setserialcontroller.h"
#include "library/prompt.h"
#include "platform/paths.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ConfigurationImportSheet::ConfigurationImportSheet(const QString &folder, QWidget *parent)
    : QDialog(parent), m_folder(folder)
{
    setObjectName(QStringLiteral("Import"));
    setWindowTitle(localizedString("Import Configuration"));
    setWindowModality(Qt::WindowModal);

    m_path = new QLineEdit(folder, this);
    m_path->setReadOnly(true);
    // This keeps the path out of the tab order, while a click still lets it be selected and
    // copied.
    m_path->setFocusPolicy(Qt::ClickFocus);
    auto *form = new QFormLayout;
    form->addRow(localizedString("Configuration:"), m_path);

    auto *contents = new QGroupBox(localizedString("Import"), this);
    auto *boxes = new QVBoxLayout(contents);
    const auto box = [&](const char *title) {
        auto *check = new QCheckBox(localizedString(title), contents);
        boxes->addWidget(check);
        connect(check, &QCheckBox::toggled, this, &ConfigurationImportSheet::selectionChanged);
        return check;
    };
    m_sets = box("Sets");
    m_smartSets = box("Smart Sets");
    m_applicationSets = box("Application Sets");
    m_fontRequests = box("Font Request Rules");
    m_preferences = box("Preferences (applied after a restart)");

    auto *mode = new QGroupBox(localizedString("Sets and rules"), this);
    auto *modes = new QVBoxLayout(mode);
    m_add = new QRadioButton(localizedString("Add to the current configuration"), mode);
    m_replace = new QRadioButton(localizedString("Replace the current configuration"), mode);
    // Checked before the group is connected, since selectionChanged() uses the warning label and
    // the Import button, which don't exist yet.
    m_add->setChecked(true);
    auto *group = new QButtonGroup(this);
    group->addButton(m_add, 0);
    group->addButton(m_replace, 1);
    modes->addWidget(m_add);
    modes->addWidget(m_replace);
    connect(group, &QButtonGroup::idToggled, this, &ConfigurationImportSheet::selectionChanged);

    m_warning = new QLabel(localizedString("Your current application sets are replaced by those "
                                           "of the configuration."),
                           this);
    m_warning->setWordWrap(true);
    m_warning->setForegroundRole(QPalette::PlaceholderText);

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_job = new ConfigurationImportJob(this);
    connect(m_job, &ConfigurationImportJob::finished, this, &ConfigurationImportSheet::importFinished);

    auto *buttons = new QDialogButtonBox(this);
    m_continue = buttons->addButton(localizedString("Import"), QDialogButtonBox::AcceptRole);
    m_continue->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    // The click does not accept the sheet; accept() waits until the job has ended successfully.
    connect(m_continue, &QPushButton::clicked, this, &ConfigurationImportSheet::import);
    // reject() is virtual, so this reaches the override below, which stops a running job first.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(contents);
    layout->addWidget(mode);
    layout->addWidget(m_warning);
    layout->addWidget(m_progress);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(460);
    // Ticking a box runs selectionChanged() at once, so this waits until all the controls exist.
    m_sets->setChecked(true);
    m_smartSets->setChecked(true);
    selectionChanged();
}

ConfigurationImport::Options ConfigurationImportSheet::options() const
{
    ConfigurationImport::Options options;
    options.fontRequests = m_fontRequests->isChecked();
    options.preferences = m_preferences->isChecked();
    options.sets = m_sets->isChecked();
    options.smartSets = m_smartSets->isChecked();
    options.applicationSets = m_applicationSets->isChecked();
    options.replace = m_replace->isChecked();
    return options;
}

void ConfigurationImportSheet::selectionChanged()
{
    const ConfigurationImport::Options chosen = options();
    m_continue->setEnabled(chosen.canContinue());
    // Hidden but keeping its place, so the sheet does not jump.
    QSizePolicy policy = m_warning->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_warning->setSizePolicy(policy);
    m_warning->setVisible(chosen.showsApplicationSetsWarning());
}

void ConfigurationImportSheet::import()
{
    const ConfigurationImport::Options chosen = options();
    if (!chosen.canContinue() || m_job->isRunning())
        return;
    // Set before the start, so that an end reported at once is not overwritten by the working
    // state.
    setWorking(true);
    m_job->start(m_folder, chosen, DBController::sharedController(),
                 &FontController::sharedController(), Paths::pendingPreferencesFilePath(),
                 [] { return SetSerialController::sharedController().unusedSerialID(); });
}

void ConfigurationImportSheet::importFinished(const ConfigurationImport::Result &result)
{
    // Stored before accept(), because handlers of the accepted signal read it through result().
    m_result = result;
    setWorking(false);
    // A stop can come too late. An import that succeeded anyway is accepted, so that the accepted
    // handlers still take up its changes.
    if (m_closeWhenDone) {
        // Stopped by the user: a configuration read only in part changed nothing.
        if (m_result.ok)
            accept();
        else
            QDialog::reject();
        return;
    }
    // After a failure the sheet stays open with its choices, so the user can change them and try
    // again.
    if (!m_result.ok) {
        Prompt::current().alert(localizedString("Warning"), m_result.error,
                                {localizedString("OK")}, Prompt::Style::Critical);
        return;
    }
    accept();
}

void ConfigurationImportSheet::reject()
{
    if (m_job->isRunning()) {
        // The flag goes up before cancel(), in case the job reports its end from within that call;
        // importFinished() then closes the sheet.
        m_closeWhenDone = true;
        m_job->cancel();
        return;
    }
    QDialog::reject();
}

void ConfigurationImportSheet::setWorking(bool working)
{
    // Cancel is not in the list, as it has to work during the run. The element type is spelled out
    // because check boxes and radio buttons are pointers to different classes.
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_fontRequests, m_preferences, m_sets, m_smartSets, m_applicationSets, m_add, m_replace})
        control->setEnabled(!working);
    m_progress->setVisible(working);
    // Afterwards the button follows the choices again instead of simply being enabled.
    if (working)
        m_continue->setEnabled(false);
    else
        selectionChanged();
}
