#pragma once
// The option set of a font server as the two settings tabs edit it: read from the server in
// full, written back one group at a time whenever a control changes, and the test mail.

#include "server/admin/vllicenseinfo.h"
#include "server/admin/vladmintransport.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <string>

class VLMapObject;

// The groups one change writes.
enum class VLOptionGroup { None, Compression, AutoLogout, Logging, Mail, Offline, FontStore, LocalLibrary, Import, Single };

// The controls of the settings tabs, as values.
struct VLServerOptions
{
    bool compressFiles = false;
    int compressionFactor = 0;
    bool autoLogout = false;
    int autoLogoutHours = 12;
    bool logging = false;
    bool logErrors = false;
    bool logWarnings = false;
    bool logDebug = false;
    QString smtpFromAddress;
    int smtpAuthentication = 0;
    QString smtpUsername;
    QString smtpAddress;
    int smtpEncryption = 0;
    int smtpPort = 0;
    QString smtpPassword;
    bool allowOfflineUsage = false;
    int offlineTag = -1; // 1: for some days, -1: without limit
    int offlineDays = 0; // shown empty while the tag is -1
    // A feature hidden or disabled: on, and the chosen cell (-1 while connected, -2 always).
    struct Hide
    {
        bool on = false;
        int tag = -1;
        bool operator==(const Hide &) const = default;
    };
    Hide hideFontStore;
    Hide hideLocalLibrary;
    Hide disableImporting;
    // The single switches by option key.
    QMap<QString, bool> switches;

    // The keys of the single switches, in the order the client settings show them.
    static const QStringList &switchKeys();

    // The controls as the data of an option-set reply fills them (before the enabling rules).
    static VLServerOptions fromData(const VLMapObject &data, const std::string &databaseIdentifier);
    // The corrections the enabled states bring: without disconnected use the choice falls
    // back to "without limit", whose field is empty; a number of days is at least 1.
    void applyEnablingRules();
    bool offlineFieldEnabled() const { return allowOfflineUsage && offlineTag != -1; }
    // What one change of a control in group writes; may correct the controls (the logout
    // hours are limited to 1..96). switchKey names the single switch.
    std::map<std::string, std::string> dataForGroup(VLOptionGroup group, const QString &switchKey,
                                                    const std::string &databaseIdentifier);
};

class VLServerOptionsController
{
public:
    explicit VLServerOptionsController(std::shared_ptr<VLAdminTransport> transport) : m_transport(std::move(transport)) {}

    // Request 1202 into the controls; false (after the alert) when the server did not answer
    // with status 1, and the controls keep their values.
    bool reloadOptions();
    VLServerOptions &options() { return m_options; }
    const std::map<std::string, std::string> &lastData() const { return m_lastData; }

    // A control of group changed: sends that group (request 1201) when logged in; false when
    // nothing went or the server refused it.
    bool optionsChanged(VLOptionGroup group, const QString &switchKey = {});

    enum class TestMailResult { InvalidAddress, Sent, Failed };
    // Saves the mail settings, then asks the server to mail address; messages to the user
    // go through the prompt.
    TestMailResult sendTestmail(const QString &address);

private:
    std::shared_ptr<VLAdminTransport> m_transport;
    VLServerOptions m_options;
    std::map<std::string, std::string> m_lastData;
};
