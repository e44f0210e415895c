#include "server/admin/widgets/serveradminwindow.h"

#include "additions/localization.h"
#include "library/prompt.h"
#include "server/admin/widgets/licenseview.h"
#include "server/session/vlserversession.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

QCheckBox *checkBox(const QString &title, QWidget *parent, const QString &objectName = {})
{
    auto *box = new QCheckBox(title, parent);
    if (!objectName.isEmpty())
        box->setObjectName(objectName);
    return box;
}

QSpinBox *numberField(int minimum, int maximum, const QString &accessibleName, QWidget *parent)
{
    auto *field = new QSpinBox(parent);
    field->setRange(minimum, maximum);
    field->setAccessibleName(accessibleName);
    field->setKeyboardTracking(false); // the value counts once typing ends
    return field;
}

QLineEdit *textField(const QString &accessibleName, QWidget *parent, const QString &objectName = {})
{
    auto *field = new QLineEdit(parent);
    field->setAccessibleName(accessibleName);
    if (!objectName.isEmpty())
        field->setObjectName(objectName);
    return field;
}

QLabel *valueLabel(const QString &accessibleName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAccessibleName(accessibleName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QWidget *scrolled(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

QList<QPointer<ServerAdminWindow>> &openWindows()
{
    static QList<QPointer<ServerAdminWindow>> windows;
    return windows;
}

} // namespace

ServerAdminWindow::ServerAdminWindow(VLServerSession *session, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_session(session),
      m_options(VLAdminTransport::forSession(session)),
      m_backups(VLAdminTransport::forSession(session)),
      m_licenseEditor(VLAdminTransport::forSession(session))
{
    setObjectName(QStringLiteral("ServerAdministration"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(localizedString("Server – %1").arg(session ? session->title() : QString()));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("serverAdministrationTabs"));
    m_tabs->addTab(scrolled(buildServerSettings()), localizedString("&Server Settings"));
    m_tabs->addTab(scrolled(buildClientSettings()), localizedString("C&lient Settings"));
    m_tabs->addTab(buildBackups(), localizedString("&Backups"));
    m_licenses = new LicenseView(session);
    m_tabs->addTab(m_licenses, localizedString("&Font Licences"));
    auto *close = new QPushButton(localizedString("Close"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    resize(780, 640);

    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_updating || index == m_shownTab)
            return;
        // A click on another tab: the schedule's unsaved changes are asked about first.
        const int wanted = index;
        m_updating = true;
        m_tabs->setCurrentIndex(m_shownTab);
        m_updating = false;
        chooseTab(wanted);
    });
    // Ctrl+Tab and Ctrl+Shift+Tab from any control, a combo box's that takes typed keys as well.
    for (const auto &[keys, step] : {std::pair{QKeySequence::NextChild, 1}, std::pair{QKeySequence::PreviousChild, -1}}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] {
            const int count = m_tabs->count();
            for (int i = 1; i < count; ++i) {
                const int index = ((m_tabs->currentIndex() + step * i) % count + count) % count;
                if (m_tabs->isTabEnabled(index)) {
                    chooseTab(index);
                    return;
                }
            }
        });
    }
    connect(&m_backups, &VLServerBackupsController::changed, this, &ServerAdminWindow::showSchedule);
    connect(&m_backups, &VLServerBackupsController::busy, this, [this](bool on, const QString &message) {
        // From the confirmed restore on, the restarting server's session counts as disconnected;
        // a refused restore gives it back at once.
        if (m_session && on && m_backups.isRestoring())
            m_session->setRestoringServerBackup(true);
        else if (m_session && !on && m_session->isRestoringServerBackup())
            m_session->setRestoringServerBackup(false);
        if (!on) {
            if (m_progress)
                m_progress->deleteLater();
            return;
        }
        m_progress = new QProgressDialog(message, localizedString("Cancel"), 0, 0, this);
        m_progress->setObjectName(QStringLiteral("serverBackupProgress"));
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setMinimumDuration(0);
        // Only the wait for a restarting server can be given up.
        if (!m_backups.isRestoring())
            m_progress->setCancelButton(nullptr);
        connect(m_progress, &QProgressDialog::canceled, this, [this] { m_backups.cancelRestoreWait(); });
        m_progress->show();
    });
    connect(&m_backups, &VLServerBackupsController::restoreEnded, this, [this](bool back) {
        if (!back)
            Prompt::current().alert(localizedString("Restore"),
                                    localizedString("The server did not answer after the restore. "
                                                    "It may still be restarting; try to connect again later."),
                                    {localizedString("OK")}, Prompt::Style::Warning);
        else
            reloadTab(Backups);
    });
    if (session) {
        m_backups.setAfterRestore([this] {
            if (m_session)
                m_session->setRestoringServerBackup(false);
        });
        connect(session, &VLServerSession::changed, this, &ServerAdminWindow::showRights);
        connect(session, &QObject::destroyed, this, &QWidget::close);
    }
    showRights();
}

ServerAdminWindow::~ServerAdminWindow()
{
    m_licenseEditor.flush();
}

ServerAdminWindow *ServerAdminWindow::showForSession(VLServerSession *session, Tab tab)
{
    if (!session)
        return nullptr;
    ServerAdminWindow *window = nullptr;
    for (const QPointer<ServerAdminWindow> &open : openWindows())
        if (open && open->m_session == session)
            window = open;
    if (!window) {
        window = new ServerAdminWindow(session);
        openWindows().removeAll(nullptr);
        openWindows().append(window);
    }
    window->show();
    window->raise();
    window->activateWindow();
    if (!window->chooseTab(tab)) {
        // The first tab the user may open.
        for (int i = 0; i < window->m_tabs->count(); ++i)
            if (i != tab && window->chooseTab(i))
                break;
    }
    return window;
}

LicenseView *ServerAdminWindow::showLicencesForSession(VLServerSession *session)
{
    if (!session || !session->rights().canManageLicenses)
        return nullptr;
    ServerAdminWindow *window = showForSession(session, Licences);
    if (!window || window->m_tabs->currentIndex() != Licences)
        return nullptr;
    window->m_licenses->showOverLicensedFonts();
    return window->m_licenses;
}

void ServerAdminWindow::showRights()
{
    const VLRights rights = m_session ? m_session->rights() : VLRights();
    const bool in = m_session && m_session->isConnected() && m_session->isLoggedIn();
    m_tabs->setTabEnabled(ServerSettings, in && rights.canChangeOptions);
    m_tabs->setTabEnabled(ClientSettings, in && rights.canChangeOptions);
    m_tabs->setTabEnabled(Backups, in && rights.canCreateBackups);
    m_tabs->setTabEnabled(Licences, in && rights.canManageLicenses);
    // Logged out, what is shown can no longer be changed.
    m_tabs->setEnabled(in);
    if (m_session) {
        m_mailGroup->setVisible(m_session->versionIsAtLeast_1_7());
        m_licenseGroup->setVisible(m_session->serverHasAdvancedLicenseInfoImplementation());
    }
}

bool ServerAdminWindow::chooseTab(int index)
{
    if (index < 0 || index >= m_tabs->count() || !m_tabs->isTabEnabled(index))
        return false;
    if (index == Licences && m_session && !m_session->versionIsAtLeast_1_7()) {
        Prompt::current().alert(localizedString("Error"),
                                localizedString("Typarium cannot retrieve the font license information from the server "
                                                "because the Typarium Server software is outdated. You are running "
                                                "version %1 which must be updated to version 1.7 or newer.")
                                    .arg(m_session->serverVersionNumber()),
                                {localizedString("OK")});
        return false;
    }
    if (m_shownTab == Backups && index != Backups && m_backups.isDirty() && m_session && m_session->isLoggedIn()) {
        const int answer = Prompt::current().alert(
            localizedString("Save Changes?"),
            localizedString("Do you want to save the changes you made?\nYour changes will be lost if you don't save them."),
            {localizedString("Save"), localizedString("Don't Save"), localizedString("Cancel")});
        if (answer == 2)
            return false;
        if (answer == 0)
            m_backups.saveSchedule();
    }
    m_backups.stopClock();
    m_updating = true;
    m_tabs->setCurrentIndex(index);
    m_updating = false;
    m_shownTab = index;
    reloadTab(index);
    return true;
}

void ServerAdminWindow::reloadTab(int index)
{
    m_licenseEditor.flush();
    if (index == ServerSettings || index == ClientSettings) {
        if (m_options.reloadOptions())
            showOptions();
    } else if (index == Backups) {
        if (m_backups.reloadScheduledBackups())
            m_backups.reloadAvailableBackups();
        showBackupList();
    } else if (index == Licences) {
        m_licenses->reloadData();
    }
}

void ServerAdminWindow::closeEvent(QCloseEvent *event)
{
    m_licenseEditor.flush();
    if (m_backups.isDirty() && m_session && m_session->isLoggedIn()) {
        const int answer = Prompt::current().alert(
            localizedString("Save Changes?"),
            localizedString("Do you want to save the changes you made?\nYour changes will be lost if you don't save them."),
            {localizedString("Save"), localizedString("Don't Save"), localizedString("Cancel")});
        if (answer == 2 || (answer == 0 && !m_backups.saveSchedule())) {
            event->ignore();
            return;
        }
    }
    m_backups.stopClock();
    QWidget::closeEvent(event);
}

// --- Server settings ---

QWidget *ServerAdminWindow::buildServerSettings()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *loggingGroup = new QGroupBox(localizedString("Logging"), page);
    m_logging = checkBox(localizedString("Write a log"), loggingGroup, QStringLiteral("LOGGING"));
    m_logErrors = checkBox(localizedString("Errors"), loggingGroup, QStringLiteral("LOG_ERRORS"));
    m_logWarnings = checkBox(localizedString("Warnings"), loggingGroup, QStringLiteral("LOG_WARNINGS"));
    m_logDebug = checkBox(localizedString("Debugging information"), loggingGroup, QStringLiteral("LOG_DEBUG"));
    auto *loggingLayout = new QGridLayout(loggingGroup);
    loggingLayout->addWidget(m_logging, 0, 0, 1, 3);
    loggingLayout->addWidget(m_logErrors, 1, 0);
    loggingLayout->addWidget(m_logWarnings, 1, 1);
    loggingLayout->addWidget(m_logDebug, 1, 2);
    for (QCheckBox *box : {m_logging, m_logErrors, m_logWarnings, m_logDebug})
        connect(box, &QCheckBox::toggled, this, [this] { optionChanged(VLOptionGroup::Logging); });
    layout->addWidget(loggingGroup);

    m_mailGroup = new QGroupBox(localizedString("Mail"), page);
    m_smtpFrom = textField(localizedString("Sender address"), m_mailGroup, QStringLiteral("SMTP_FROM_MAIL_ADDRESS"));
    m_smtpAddress = textField(localizedString("Mail server"), m_mailGroup, QStringLiteral("SMTP_ADDRESS"));
    m_smtpPort = numberField(0, 65535, localizedString("Mail server port"), m_mailGroup);
    m_smtpAuthentication = new QComboBox(m_mailGroup);
    m_smtpAuthentication->setAccessibleName(localizedString("Authentication"));
    // The server's own codes travel as the items' data.
    m_smtpAuthentication->addItem(localizedString("None"), 0);
    m_smtpAuthentication->addItem(localizedString("Password"), 1);
    m_smtpAuthentication->addItem(localizedString("Encrypted password"), 2);
    m_smtpEncryption = new QComboBox(m_mailGroup);
    m_smtpEncryption->setAccessibleName(localizedString("Encryption"));
    m_smtpEncryption->addItem(localizedString("None"), 0);
    m_smtpEncryption->addItem(localizedString("SSL/TLS"), 1);
    m_smtpEncryption->addItem(localizedString("STARTTLS"), 2);
    m_smtpUser = textField(localizedString("Mail account"), m_mailGroup, QStringLiteral("SMTP_USERNAME"));
    m_smtpPassword = textField(localizedString("Mail password"), m_mailGroup, QStringLiteral("SMTP_PASSWORD"));
    m_smtpPassword->setEchoMode(QLineEdit::Password);
    m_testMail = textField(localizedString("Test mail address"), m_mailGroup, QStringLiteral("options_testmail"));
    m_testMail->setPlaceholderText(localizedString("name@example.com"));
    auto *sendTest = new QPushButton(localizedString("Send &Test Mail"), m_mailGroup);
    auto *mailForm = new QFormLayout(m_mailGroup);
    mailForm->addRow(localizedString("Sender:"), m_smtpFrom);
    mailForm->addRow(localizedString("Mail server:"), m_smtpAddress);
    mailForm->addRow(localizedString("Port:"), m_smtpPort);
    mailForm->addRow(localizedString("Authentication:"), m_smtpAuthentication);
    mailForm->addRow(localizedString("Encryption:"), m_smtpEncryption);
    mailForm->addRow(localizedString("Account:"), m_smtpUser);
    mailForm->addRow(localizedString("Password:"), m_smtpPassword);
    auto *testRow = new QHBoxLayout;
    testRow->addWidget(m_testMail);
    testRow->addWidget(sendTest);
    mailForm->addRow(localizedString("Test mail to:"), testRow);
    for (QLineEdit *field : {m_smtpFrom, m_smtpAddress, m_smtpUser, m_smtpPassword})
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            if (field->isModified()) {
                field->setModified(false);
                optionChanged(VLOptionGroup::Mail);
            }
        });
    connect(m_smtpPort, &QSpinBox::valueChanged, this, [this] { optionChanged(VLOptionGroup::Mail); });
    for (QComboBox *menu : {m_smtpAuthentication, m_smtpEncryption})
        connect(menu, &QComboBox::currentIndexChanged, this, [this] { optionChanged(VLOptionGroup::Mail); });
    connect(sendTest, &QPushButton::clicked, this, [this] {
        readControls();
        m_options.sendTestmail(m_testMail->text().trimmed());
    });
    connect(m_testMail, &QLineEdit::returnPressed, sendTest, &QPushButton::click);
    layout->addWidget(m_mailGroup);

    auto *filesGroup = new QGroupBox(localizedString("Font Files and Clients"), page);
    m_compress = checkBox(localizedString("Compress font files in transfer, level:"), filesGroup,
                          QStringLiteral("compressFiles"));
    m_compressionFactor = numberField(1, 9, localizedString("Compression level"), filesGroup);
    m_autoLogout = checkBox(localizedString("Log idle clients out after (hours):"), filesGroup,
                            QStringLiteral("autoLogoutIdleTime"));
    m_autoLogoutHours = numberField(0, 96, localizedString("Hours until an idle client is logged out"), filesGroup);
    auto *filesLayout = new QGridLayout(filesGroup);
    filesLayout->addWidget(m_compress, 0, 0);
    filesLayout->addWidget(m_compressionFactor, 0, 1);
    filesLayout->addWidget(m_autoLogout, 1, 0);
    filesLayout->addWidget(m_autoLogoutHours, 1, 1);
    filesLayout->setColumnStretch(2, 1);
    connect(m_compress, &QCheckBox::toggled, this, [this] { optionChanged(VLOptionGroup::Compression); });
    connect(m_compressionFactor, &QSpinBox::valueChanged, this, [this] { optionChanged(VLOptionGroup::Compression); });
    connect(m_autoLogout, &QCheckBox::toggled, this, [this] { optionChanged(VLOptionGroup::AutoLogout); });
    connect(m_autoLogoutHours, &QSpinBox::valueChanged, this, [this] { optionChanged(VLOptionGroup::AutoLogout); });
    layout->addWidget(filesGroup);

    layout->addWidget(buildLicenseInfo());
    layout->addStretch();
    return page;
}

QGroupBox *ServerAdminWindow::buildLicenseInfo()
{
    m_licenseGroup = new QGroupBox(localizedString("Licence Information"), this);
    auto *grid = new QGridLayout(m_licenseGroup);
    grid->addWidget(new QLabel(localizedString("In use"), m_licenseGroup), 0, 0);
    grid->addWidget(new QLabel(localizedString("Field"), m_licenseGroup), 0, 1);
    grid->addWidget(new QLabel(localizedString("Default value"), m_licenseGroup), 0, 2);
    const QMap<int, QString> standard = {{VLLicenseInfo::kCount, localizedString("Number of licences")},
                                         {VLLicenseInfo::kName, localizedString("Licence name")},
                                         {VLLicenseInfo::kLocation, localizedString("Licence location")},
                                         {VLLicenseInfo::kComment, localizedString("Licence comment")}};
    int row = 1;
    for (int index : VLLicenseInfo::fieldIndexes()) {
        const QString fieldName = standard.value(index, VLLicenseInfoFields::defaultName(index));
        auto *inUse = new QCheckBox(m_licenseGroup);
        inUse->setAccessibleName(localizedString("%1 in use").arg(fieldName));
        inUse->setObjectName(QStringLiteral("licenseInUse%1").arg(index));
        // The count is always in use.
        inUse->setEnabled(index != VLLicenseInfo::kCount);
        m_licenseInUse.insert(index, inUse);
        grid->addWidget(inUse, row, 0);
        if (index <= 999) {
            auto *name = textField(localizedString("Name of custom field %1").arg(index), m_licenseGroup,
                                   QStringLiteral("licenseName%1").arg(index));
            m_licenseNames.insert(index, name);
            grid->addWidget(name, row, 1);
            connect(name, &QLineEdit::textEdited, this,
                    [this, index](const QString &text) { m_licenseEditor.nameEdited(index, text); });
        } else {
            grid->addWidget(new QLabel(fieldName, m_licenseGroup), row, 1);
        }
        auto *defaultValue = textField(localizedString("Default value of %1").arg(fieldName), m_licenseGroup,
                                       QStringLiteral("licenseDefault%1").arg(index));
        m_licenseDefaults.insert(index, defaultValue);
        grid->addWidget(defaultValue, row, 2);
        connect(defaultValue, &QLineEdit::textEdited, this,
                [this, index](const QString &text) { m_licenseEditor.defaultValueEdited(index, text); });
        connect(inUse, &QCheckBox::clicked, this, [this, index](bool on) {
            const VLLicenseInfoEditor::Row row = m_licenseEditor.setFieldInUse(index, on, [this] {
                return m_session ? m_session->licenseInfoFields() : VLLicenseInfoFields();
            });
            if (row.index != 0)
                showLicenseRow(row);
        });
        ++row;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    return m_licenseGroup;
}

void ServerAdminWindow::showLicenseRow(const VLLicenseInfoEditor::Row &row)
{
    const bool was = m_updating;
    m_updating = true;
    if (QCheckBox *box = m_licenseInUse.value(row.index))
        box->setChecked(row.inUse);
    if (QLineEdit *name = m_licenseNames.value(row.index)) {
        name->setText(row.name);
        name->setEnabled(row.inUse);
    }
    if (QLineEdit *value = m_licenseDefaults.value(row.index)) {
        value->setText(row.defaultValue);
        value->setEnabled(row.inUse);
    }
    m_updating = was;
}

void ServerAdminWindow::showLicenseInfo()
{
    const VLLicenseInfoFields fields = m_session ? m_session->licenseInfoFields() : VLLicenseInfoFields();
    for (int index : VLLicenseInfo::fieldIndexes())
        showLicenseRow(VLLicenseInfoEditor::rowFor(index, fields, m_options.lastData()));
}

// --- Client settings ---

QWidget *ServerAdminWindow::buildClientSettings()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *offlineGroup = new QGroupBox(localizedString("Disconnected Use"), page);
    m_allowOffline = checkBox(localizedString("Clients may use server fonts while disconnected"), offlineGroup,
                              QStringLiteral("offlineUsage"));
    m_offlineDays = new QRadioButton(localizedString("For this many days:"), offlineGroup);
    m_offlineUnlimited = new QRadioButton(localizedString("Without limit"), offlineGroup);
    m_offlineDaysField = numberField(0, 9999, localizedString("Days of disconnected use"), offlineGroup);
    auto *offlineChoice = new QButtonGroup(offlineGroup);
    offlineChoice->addButton(m_offlineDays, 1);
    offlineChoice->addButton(m_offlineUnlimited, -1);
    auto *offlineLayout = new QGridLayout(offlineGroup);
    offlineLayout->addWidget(m_allowOffline, 0, 0, 1, 3);
    offlineLayout->addWidget(m_offlineDays, 1, 0);
    offlineLayout->addWidget(m_offlineDaysField, 1, 1);
    offlineLayout->addWidget(m_offlineUnlimited, 2, 0);
    offlineLayout->setColumnStretch(2, 1);
    connect(m_allowOffline, &QCheckBox::toggled, this, [this] { optionChanged(VLOptionGroup::Offline); });
    connect(offlineChoice, &QButtonGroup::idClicked, this, [this](int id) {
        optionChanged(VLOptionGroup::Offline);
        if (id == 1)
            m_offlineDaysField->setFocus();
    });
    connect(m_offlineDaysField, &QSpinBox::valueChanged, this, [this] { optionChanged(VLOptionGroup::Offline); });
    layout->addWidget(offlineGroup);

    auto *hideGroup = new QGroupBox(localizedString("Hidden Features"), page);
    auto *hideLayout = new QGridLayout(hideGroup);
    const auto addHide = [&](HideControls &controls, const QString &title, VLOptionGroup group, int row) {
        controls.box = checkBox(title, hideGroup);
        controls.connected = new QRadioButton(localizedString("While connected"), hideGroup);
        controls.always = new QRadioButton(localizedString("Always"), hideGroup);
        controls.connected->setAccessibleName(localizedString("%1 while connected").arg(title));
        controls.always->setAccessibleName(localizedString("%1 always").arg(title));
        auto *choice = new QButtonGroup(hideGroup);
        choice->addButton(controls.connected, -1);
        choice->addButton(controls.always, -2);
        hideLayout->addWidget(controls.box, row, 0);
        hideLayout->addWidget(controls.connected, row, 1);
        hideLayout->addWidget(controls.always, row, 2);
        connect(controls.box, &QCheckBox::toggled, this, [this, group] { optionChanged(group); });
        connect(choice, &QButtonGroup::idClicked, this, [this, group] { optionChanged(group); });
    };
    addHide(m_hideStore, localizedString("Hide the font store"), VLOptionGroup::FontStore, 0);
    addHide(m_hideLibrary, localizedString("Hide the local library"), VLOptionGroup::LocalLibrary, 1);
    addHide(m_disableImport, localizedString("Forbid importing local fonts"), VLOptionGroup::Import, 2);
    m_hideStore.box->setObjectName(QStringLiteral("hideFontstore"));
    m_hideLibrary.box->setObjectName(QStringLiteral("hideLocal"));
    m_disableImport.box->setObjectName(QStringLiteral("disableImportingFonts"));
    layout->addWidget(hideGroup);

    auto *featuresGroup = new QGroupBox(localizedString("Client Features"), page);
    auto *featuresLayout = new QVBoxLayout(featuresGroup);
    const QStringList titles = {localizedString("Protect the clients' local font folder"),
                                localizedString("Clients must not update themselves"),
                                localizedString("Users cannot change their password"),
                                localizedString("Download fonts at login"),
                                localizedString("Download fonts automatically when needed"),
                                localizedString("Users may browse all fonts of the server"),
                                localizedString("Show font names in their own font"),
                                localizedString("One account may log in on several computers")};
    const QStringList &keys = VLServerOptions::switchKeys();
    for (int i = 0; i < keys.size(); ++i) {
        QCheckBox *box = checkBox(titles.value(i), featuresGroup, keys.at(i));
        m_switches.insert(keys.at(i), box);
        featuresLayout->addWidget(box);
        const QString key = keys.at(i);
        connect(box, &QCheckBox::toggled, this, [this, key] { optionChanged(VLOptionGroup::Single, key); });
    }
    layout->addWidget(featuresGroup);
    layout->addStretch();
    return page;
}

// --- Options in and out ---

void ServerAdminWindow::showOptions()
{
    const VLServerOptions &o = m_options.options();
    m_updating = true;
    m_logging->setChecked(o.logging);
    m_logErrors->setChecked(o.logErrors);
    m_logWarnings->setChecked(o.logWarnings);
    m_logDebug->setChecked(o.logDebug);
    for (QCheckBox *box : {m_logErrors, m_logWarnings, m_logDebug})
        box->setEnabled(o.logging);
    m_smtpFrom->setText(o.smtpFromAddress);
    m_smtpAddress->setText(o.smtpAddress);
    m_smtpPort->setValue(o.smtpPort);
    const auto choose = [](QComboBox *menu, int code) {
        int index = menu->findData(code);
        if (index < 0) {
            // A code this client has no title for is kept as it is.
            menu->addItem(localizedString("Type %1").arg(code), code);
            index = menu->count() - 1;
        }
        menu->setCurrentIndex(index);
    };
    choose(m_smtpAuthentication, o.smtpAuthentication);
    choose(m_smtpEncryption, o.smtpEncryption);
    m_smtpUser->setText(o.smtpUsername);
    m_smtpPassword->setText(o.smtpPassword);
    m_compress->setChecked(o.compressFiles);
    m_compressionFactor->setSpecialValueText(QString());
    m_compressionFactor->setValue(std::clamp(o.compressionFactor, 1, 9));
    m_compressionFactor->setEnabled(o.compressFiles);
    m_autoLogout->setChecked(o.autoLogout);
    m_autoLogoutHours->setValue(o.autoLogoutHours);
    m_autoLogoutHours->setEnabled(o.autoLogout);
    m_allowOffline->setChecked(o.allowOfflineUsage);
    (o.offlineTag == -1 ? m_offlineUnlimited : m_offlineDays)->setChecked(true);
    m_offlineDays->setEnabled(o.allowOfflineUsage);
    m_offlineUnlimited->setEnabled(o.allowOfflineUsage);
    // While without limit the field is empty.
    m_offlineDaysField->setSpecialValueText(QStringLiteral(" "));
    m_offlineDaysField->setMinimum(o.offlineFieldEnabled() ? 1 : 0);
    m_offlineDaysField->setValue(o.offlineFieldEnabled() ? o.offlineDays : 0);
    m_offlineDaysField->setEnabled(o.offlineFieldEnabled());
    const auto showHide = [](const HideControls &controls, const VLServerOptions::Hide &hide) {
        controls.box->setChecked(hide.on);
        (hide.tag == -2 ? controls.always : controls.connected)->setChecked(true);
        controls.connected->setEnabled(hide.on);
        controls.always->setEnabled(hide.on);
    };
    showHide(m_hideStore, o.hideFontStore);
    showHide(m_hideLibrary, o.hideLocalLibrary);
    showHide(m_disableImport, o.disableImporting);
    for (auto it = m_switches.cbegin(); it != m_switches.cend(); ++it)
        it.value()->setChecked(o.switches.value(it.key()));
    m_updating = false;
    showLicenseInfo();
}

void ServerAdminWindow::readControls()
{
    VLServerOptions &o = m_options.options();
    o.logging = m_logging->isChecked();
    o.logErrors = m_logErrors->isChecked();
    o.logWarnings = m_logWarnings->isChecked();
    o.logDebug = m_logDebug->isChecked();
    o.smtpFromAddress = m_smtpFrom->text();
    o.smtpAddress = m_smtpAddress->text();
    o.smtpPort = m_smtpPort->value();
    o.smtpAuthentication = m_smtpAuthentication->currentData().toInt();
    o.smtpEncryption = m_smtpEncryption->currentData().toInt();
    o.smtpUsername = m_smtpUser->text();
    o.smtpPassword = m_smtpPassword->text();
    o.compressFiles = m_compress->isChecked();
    o.compressionFactor = m_compressionFactor->value();
    o.autoLogout = m_autoLogout->isChecked();
    o.autoLogoutHours = m_autoLogoutHours->value();
    o.allowOfflineUsage = m_allowOffline->isChecked();
    o.offlineTag = m_offlineUnlimited->isChecked() ? -1 : 1;
    o.offlineDays = m_offlineDaysField->value();
    const auto readHide = [](const HideControls &controls, VLServerOptions::Hide &hide) {
        hide.on = controls.box->isChecked();
        hide.tag = controls.always->isChecked() ? -2 : -1;
    };
    readHide(m_hideStore, o.hideFontStore);
    readHide(m_hideLibrary, o.hideLocalLibrary);
    readHide(m_disableImport, o.disableImporting);
    for (auto it = m_switches.cbegin(); it != m_switches.cend(); ++it)
        o.switches[it.key()] = it.value()->isChecked();
}

void ServerAdminWindow::optionChanged(VLOptionGroup group, const QString &switchKey)
{
    if (m_updating)
        return;
    readControls();
    m_options.optionsChanged(group, switchKey);
    // The corrections (limits, enabled states) shown again; the rest stays as the user set it.
    const QString password = m_smtpPassword->text();
    showOptions();
    m_smtpPassword->setText(password);
}

// --- Backups ---

QWidget *ServerAdminWindow::buildBackups()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *scheduleGroup = new QGroupBox(localizedString("Scheduled Backups"), page);
    auto *schedule = new QGridLayout(scheduleGroup);
    m_preselect = new QButtonGroup(scheduleGroup);
    const QStringList choices = {localizedString("Chosen days"), localizedString("Every day"),
                                 localizedString("Monday to Friday")};
    auto *choiceRow = new QHBoxLayout;
    for (int tag = 0; tag < 3; ++tag) {
        auto *button = new QRadioButton(choices.at(tag), scheduleGroup);
        button->setObjectName(QStringLiteral("backupPreselect%1").arg(tag));
        m_preselect->addButton(button, tag);
        choiceRow->addWidget(button);
    }
    choiceRow->addStretch();
    schedule->addLayout(choiceRow, 0, 0, 1, 4);
    const QStringList dayNames = {localizedString("Monday"), localizedString("Tuesday"), localizedString("Wednesday"),
                                  localizedString("Thursday"), localizedString("Friday"), localizedString("Saturday"),
                                  localizedString("Sunday")};
    auto *daysRow = new QHBoxLayout;
    for (int i = 0; i < 7; ++i) {
        m_days[i] = checkBox(dayNames.at(i), scheduleGroup, QStringLiteral("backupDay%1").arg(i + 1));
        daysRow->addWidget(m_days[i]);
        connect(m_days[i], &QCheckBox::toggled, this, [this] { scheduleControlChanged(false); });
    }
    daysRow->addStretch();
    schedule->addLayout(daysRow, 1, 0, 1, 4);
    m_atTime = new QRadioButton(localizedString("Once a day at:"), scheduleGroup);
    m_everyHours = new QRadioButton(localizedString("Every this many hours:"), scheduleGroup);
    auto *when = new QButtonGroup(scheduleGroup);
    when->addButton(m_atTime);
    when->addButton(m_everyHours);
    m_time = new QTimeEdit(scheduleGroup);
    m_time->setAccessibleName(localizedString("Time of the daily backup"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_hours = numberField(1, 12, localizedString("Hours between backups"), scheduleGroup);
    m_hours->setObjectName(QStringLiteral("backupEveryHours"));
    schedule->addWidget(m_atTime, 2, 0);
    schedule->addWidget(m_time, 2, 1);
    schedule->addWidget(m_everyHours, 3, 0);
    schedule->addWidget(m_hours, 3, 1);
    connect(m_preselect, &QButtonGroup::idClicked, this, [this] { scheduleControlChanged(true); });
    connect(when, &QButtonGroup::buttonClicked, this, [this] { scheduleControlChanged(false); });
    connect(m_time, &QTimeEdit::timeChanged, this, [this] { scheduleControlChanged(false); });
    connect(m_hours, &QSpinBox::valueChanged, this, [this] { scheduleControlChanged(false); });

    m_serverClock = valueLabel(localizedString("Server time"), scheduleGroup);
    m_nextBackup = valueLabel(localizedString("Next backup"), scheduleGroup);
    m_nextBackup->setObjectName(QStringLiteral("backupNext"));
    m_weekly = valueLabel(localizedString("Backups per week"), scheduleGroup);
    m_currentSize = valueLabel(localizedString("Used and free backup space"), scheduleGroup);
    auto *facts = new QFormLayout;
    facts->addRow(localizedString("Server time:"), m_serverClock);
    facts->addRow(localizedString("Next backup:"), m_nextBackup);
    facts->addRow(localizedString("Per week:"), m_weekly);
    facts->addRow(localizedString("Database / free:"), m_currentSize);
    schedule->addLayout(facts, 4, 0, 1, 4);
    m_revertSchedule = new QPushButton(localizedString("&Revert"), scheduleGroup);
    m_saveSchedule = new QPushButton(localizedString("Sa&ve Schedule"), scheduleGroup);
    m_saveSchedule->setObjectName(QStringLiteral("backupSaveSchedule"));
    auto *scheduleButtons = new QHBoxLayout;
    scheduleButtons->addStretch();
    scheduleButtons->addWidget(m_revertSchedule);
    scheduleButtons->addWidget(m_saveSchedule);
    schedule->addLayout(scheduleButtons, 5, 0, 1, 4);
    schedule->setColumnStretch(3, 1);
    connect(m_revertSchedule, &QPushButton::clicked, this, [this] { m_backups.reloadScheduledBackups(); });
    connect(m_saveSchedule, &QPushButton::clicked, this, [this] { m_backups.saveSchedule(); });
    layout->addWidget(scheduleGroup);

    auto *listGroup = new QGroupBox(localizedString("Backups on the Server"), page);
    m_backupList = new QListWidget(listGroup);
    m_backupList->setObjectName(QStringLiteral("backupList"));
    m_backupList->setAccessibleName(localizedString("Backups on the server"));
    m_backupList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_createBackup = new QPushButton(localizedString("&Create Backup Now"), listGroup);
    m_restoreBackup = new QPushButton(localizedString("Res&tore..."), listGroup);
    m_deleteBackups = new QPushButton(localizedString("&Delete..."), listGroup);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(m_createBackup);
    listButtons->addStretch();
    listButtons->addWidget(m_deleteBackups);
    listButtons->addWidget(m_restoreBackup);
    auto *listLayout = new QVBoxLayout(listGroup);
    listLayout->addWidget(m_backupList);
    listLayout->addLayout(listButtons);
    connect(m_backupList, &QListWidget::itemSelectionChanged, this, [this] {
        const int selected = int(m_backupList->selectedItems().size());
        m_restoreBackup->setEnabled(selected == 1);
        m_deleteBackups->setEnabled(selected >= 1);
    });
    connect(m_createBackup, &QPushButton::clicked, this, [this] {
        m_backups.createBackup();
        showBackupList();
    });
    connect(m_deleteBackups, &QPushButton::clicked, this, [this] {
        QList<int> rows;
        for (QListWidgetItem *item : m_backupList->selectedItems())
            rows << m_backupList->row(item);
        m_backups.deleteBackups(rows);
        showBackupList();
    });
    connect(m_restoreBackup, &QPushButton::clicked, this, [this] {
        if (m_backupList->selectedItems().size() == 1)
            m_backups.restoreBackup(m_backupList->row(m_backupList->selectedItems().first()));
    });
    layout->addWidget(listGroup, 1);
    return page;
}

void ServerAdminWindow::scheduleControlChanged(bool preselect)
{
    if (m_updating)
        return;
    VLBackupSchedule &s = m_backups.schedule();
    for (int i = 0; i < 7; ++i)
        s.days[size_t(i)] = m_days[i]->isChecked();
    s.preselect = std::max(0, m_preselect->checkedId());
    s.atFixedTime = m_atTime->isChecked();
    s.fixedTimeMinutes = m_time->time().hour() * 60 + m_time->time().minute();
    s.hoursInterval = m_hours->value();
    m_backups.scheduleEdited(preselect);
}

void ServerAdminWindow::showSchedule()
{
    const VLBackupSchedule &s = m_backups.schedule();
    const bool was = m_updating;
    m_updating = true;
    if (QAbstractButton *button = m_preselect->button(s.preselect))
        button->setChecked(true);
    for (int i = 0; i < 7; ++i) {
        m_days[i]->setChecked(s.days[size_t(i)]);
        m_days[i]->setEnabled(s.daysEditable());
    }
    (s.atFixedTime ? m_atTime : m_everyHours)->setChecked(true);
    m_time->setTime(QTime(s.fixedTimeMinutes / 60, s.fixedTimeMinutes % 60));
    m_time->setEnabled(s.atFixedTime);
    m_hours->setValue(std::clamp(s.hoursInterval, 1, 12));
    m_hours->setEnabled(!s.atFixedTime);
    m_serverClock->setText(m_backups.serverClockText());
    m_nextBackup->setText(m_backups.nextBackupText());
    m_weekly->setText(m_backups.weeklyText());
    m_currentSize->setText(m_backups.currentSizeText());
    m_revertSchedule->setEnabled(m_backups.isDirty());
    m_saveSchedule->setEnabled(m_backups.isDirty());
    m_updating = was;
    showBackupList();
}

void ServerAdminWindow::showBackupList()
{
    QStringList rows;
    for (const VLServerBackup &backup : m_backups.backups())
        rows << localizedString("Backup from %1").arg(backup.creationDate);
    QStringList shown;
    for (int i = 0; i < m_backupList->count(); ++i)
        shown << m_backupList->item(i)->text();
    if (rows != shown) {
        m_backupList->clear();
        m_backupList->addItems(rows);
    }
    const int selected = int(m_backupList->selectedItems().size());
    m_restoreBackup->setEnabled(selected == 1 && !m_backups.isRestoring());
    m_deleteBackups->setEnabled(selected >= 1);
}
