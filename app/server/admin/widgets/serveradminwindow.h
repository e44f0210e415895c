#pragma once
// The server view of a font server: the server's settings (logging, mail, font files, licence
// information), the settings it hands its clients, its backups and its font licences. Each
// tab is open to users whose rights allow it; every change of a control goes to the server.

#include "server/admin/vllicenseinfo.h"
#include "server/admin/vlserverbackups.h"
#include "server/admin/vlserveroptions.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class LicenseView;
class VLServerSession;

class ServerAdminWindow : public QWidget
{
    Q_OBJECT
public:
    enum Tab { ServerSettings = 0, ClientSettings = 1, Backups = 2, Licences = 3 };

    explicit ServerAdminWindow(VLServerSession *session, QWidget *parent = nullptr);
    ~ServerAdminWindow() override;

    // One window per session, made when first asked for.
    static ServerAdminWindow *showForSession(VLServerSession *session, Tab tab = ServerSettings);
    // The licence tab with the over-licensed fonts; none when the user may not see it.
    static LicenseView *showLicencesForSession(VLServerSession *session);

    QTabWidget *tabs() const { return m_tabs; }
    LicenseView *licenseView() const { return m_licenses; }
    // Chooses a tab the way a click on it does (asking about an unsaved schedule first).
    bool chooseTab(int index);
    QCheckBox *switchBox(const QString &key) const { return m_switches.value(key); }
    QCheckBox *loggingBox() const { return m_logging; }
    QCheckBox *autoLogoutBox() const { return m_autoLogout; }
    QSpinBox *autoLogoutField() const { return m_autoLogoutHours; }
    QCheckBox *allowOfflineBox() const { return m_allowOffline; }
    QLineEdit *testMailField() const { return m_testMail; }
    QLineEdit *licenseNameField(int index) const { return m_licenseNames.value(index); }
    QCheckBox *licenseInUseBox(int index) const { return m_licenseInUse.value(index); }
    QListWidget *backupList() const { return m_backupList; }
    QPushButton *saveScheduleButton() const { return m_saveSchedule; }
    QLabel *nextBackupField() const { return m_nextBackup; }
    VLServerOptionsController &options() { return m_options; }
    VLServerBackupsController &backups() { return m_backups; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildServerSettings();
    QWidget *buildClientSettings();
    QWidget *buildBackups();
    QGroupBox *buildLicenseInfo();
    void reloadTab(int index);
    void showOptions();
    void showLicenseInfo();
    void showLicenseRow(const VLLicenseInfoEditor::Row &row);
    // The controls into the option values, then the group to the server.
    void optionChanged(VLOptionGroup group, const QString &switchKey = {});
    void readControls();
    void showSchedule();
    void scheduleControlChanged(bool preselect);
    void showBackupList();
    void showRights();

    QPointer<VLServerSession> m_session;
    VLServerOptionsController m_options;
    VLServerBackupsController m_backups;
    VLLicenseInfoEditor m_licenseEditor;
    bool m_updating = false;
    int m_shownTab = -1;

    QTabWidget *m_tabs;
    // Server settings
    QCheckBox *m_logging;
    QCheckBox *m_logErrors;
    QCheckBox *m_logWarnings;
    QCheckBox *m_logDebug;
    QGroupBox *m_mailGroup;
    QLineEdit *m_smtpFrom;
    QLineEdit *m_smtpAddress;
    QSpinBox *m_smtpPort;
    QComboBox *m_smtpAuthentication;
    QComboBox *m_smtpEncryption;
    QLineEdit *m_smtpUser;
    QLineEdit *m_smtpPassword;
    QLineEdit *m_testMail;
    QCheckBox *m_compress;
    QSpinBox *m_compressionFactor;
    QCheckBox *m_autoLogout;
    QSpinBox *m_autoLogoutHours;
    QGroupBox *m_licenseGroup;
    QMap<int, QCheckBox *> m_licenseInUse;
    QMap<int, QLineEdit *> m_licenseNames;
    QMap<int, QLineEdit *> m_licenseDefaults;
    // Client settings
    QCheckBox *m_allowOffline;
    QRadioButton *m_offlineDays;
    QRadioButton *m_offlineUnlimited;
    QSpinBox *m_offlineDaysField;
    struct HideControls
    {
        QCheckBox *box = nullptr;
        QRadioButton *connected = nullptr; // tag -1
        QRadioButton *always = nullptr;    // tag -2
    };
    HideControls m_hideStore;
    HideControls m_hideLibrary;
    HideControls m_disableImport;
    QMap<QString, QCheckBox *> m_switches;
    // Backups
    QButtonGroup *m_preselect;
    QCheckBox *m_days[7];
    QRadioButton *m_atTime;
    QRadioButton *m_everyHours;
    QTimeEdit *m_time;
    QSpinBox *m_hours;
    QLabel *m_serverClock;
    QLabel *m_nextBackup;
    QLabel *m_currentSize;
    QLabel *m_weekly;
    QPushButton *m_revertSchedule;
    QPushButton *m_saveSchedule;
    QListWidget *m_backupList;
    QPushButton *m_createBackup;
    QPushButton *m_restoreBackup;
    QPushButton *m_deleteBackups;
    QPointer<QProgressDialog> m_progress;
    // Font licences
    LicenseView *m_licenses;
};
