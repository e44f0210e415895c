#include "server/admin/vlserveroptions.h"

#include "server/admin/vltestmail.h"

#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "library/prompt.h"
#include "server/shared/vlframing.h"
#include "server/shared/vlmapobject.h"
#include "server/shared/vlxmlparser.h"

#include <algorithm>

const QStringList &VLServerOptions::switchKeys()
{
    static const QStringList keys = {
        QStringLiteral("lockDownLocalFonts"),       QStringLiteral("disableClientUpdate"),
        QStringLiteral("hidePasswordManagement"),   QStringLiteral("enableFontDownloadOnLogin"),
        QStringLiteral("enableFontAutoDownload"),   QStringLiteral("canBrowseAllFonts"),
        QStringLiteral("enableWYSIWYG"),            QStringLiteral("canMultilogin")};
    return keys;
}

namespace {

VLServerOptions::Hide hideFrom(int value)
{
    VLServerOptions::Hide hide;
    hide.on = value < 0;
    hide.tag = value == -2 ? -2 : -1;
    return hide;
}

std::string textOrZero(const QString &text)
{
    return text.isEmpty() ? std::string("0") : text.toStdString();
}

} // namespace

VLServerOptions VLServerOptions::fromData(const VLMapObject &data, const std::string &databaseIdentifier)
{
    VLServerOptions o;
    const auto number = [&](const char *key) { return data.intForKey(key); };
    o.compressionFactor = number("compressionFactor");
    o.compressFiles = o.compressionFactor != 0;
    const int logout = number("autoLogoutIdleTime");
    o.autoLogout = logout != 0;
    o.autoLogoutHours = logout == 0 ? 12 : std::clamp(logout, 1, 96);
    o.logging = number("LOGGING") != 0;
    o.logErrors = number("LOG_ERRORS") != 0;
    o.logWarnings = number("LOG_WARNINGS") != 0;
    o.logDebug = number("LOG_DEBUG") != 0;
    o.smtpFromAddress = QString::fromStdString(data.stringForKey("SMTP_FROM_MAIL_ADDRESS"));
    o.smtpAuthentication = number("SMTP_AUTHENICATION_TYPE");
    o.smtpUsername = QString::fromStdString(data.stringForKey("SMTP_USERNAME"));
    o.smtpAddress = QString::fromStdString(data.stringForKey("SMTP_ADDRESS"));
    o.smtpEncryption = number("SMTP_ENCRYPTION_TYPE");
    o.smtpPort = number("SMTP_PORT");
    o.smtpPassword = QString::fromStdString(DecryptString(data.stringForKey("SMTP_PASSWORD"), databaseIdentifier));
    const int offline = number("offlineUsage");
    o.allowOfflineUsage = offline == -1 || offline > 0;
    o.offlineTag = offline == -1 ? -1 : 1;
    o.offlineDays = offline;
    o.hideFontStore = hideFrom(number("hideFontstore"));
    o.hideLocalLibrary = hideFrom(number("hideLocal"));
    o.disableImporting = hideFrom(number("disableImportingFonts"));
    for (const QString &key : switchKeys()) {
        const int value = number(key.toUtf8().constData());
        o.switches[key] = key == QLatin1String("disableClientUpdate") ? value != 0 : value == -1;
    }
    return o;
}

void VLServerOptions::applyEnablingRules()
{
    if (!allowOfflineUsage)
        offlineTag = -1;
    if (offlineTag == -1)
        offlineDays = 0;
    else if (offlineDays < 1)
        offlineDays = 1;
}

std::map<std::string, std::string> VLServerOptions::dataForGroup(VLOptionGroup group, const QString &switchKey,
                                                                 const std::string &databaseIdentifier)
{
    std::map<std::string, std::string> out;
    const auto hide = [](const Hide &h) { return std::to_string(h.on ? h.tag : 0); };
    switch (group) {
    case VLOptionGroup::Compression:
        out.emplace("compressionFactor", compressFiles ? std::to_string(compressionFactor) : "0");
        break;
    case VLOptionGroup::AutoLogout:
        if (autoLogout) {
            autoLogoutHours = std::clamp(autoLogoutHours, 1, 96);
            out.emplace("autoLogoutIdleTime", std::to_string(autoLogoutHours));
        } else {
            out.emplace("autoLogoutIdleTime", "0");
        }
        break;
    case VLOptionGroup::Logging:
        out.emplace("LOGGING", logging ? "1" : "0");
        out.emplace("LOG_ERRORS", logErrors ? "1" : "0");
        out.emplace("LOG_WARNINGS", logWarnings ? "1" : "0");
        out.emplace("LOG_DEBUG", logDebug ? "1" : "0");
        break;
    case VLOptionGroup::Mail:
        out.emplace("SMTP_PASSWORD", smtpPassword.isEmpty()
                                         ? std::string("0")
                                         : EncryptString(smtpPassword.toUtf8().toStdString(), databaseIdentifier));
        out.emplace("SMTP_USERNAME", textOrZero(smtpUsername));
        out.emplace("SMTP_ADDRESS", textOrZero(smtpAddress));
        out.emplace("SMTP_FROM_MAIL_ADDRESS", textOrZero(smtpFromAddress));
        out.emplace("SMTP_AUTHENICATION_TYPE", std::to_string(smtpAuthentication));
        out.emplace("SMTP_ENCRYPTION_TYPE", std::to_string(smtpEncryption));
        out.emplace("SMTP_PORT", std::to_string(smtpPort));
        break;
    case VLOptionGroup::Offline:
        applyEnablingRules();
        out.emplace("offlineUsage", !allowOfflineUsage ? "-2" : offlineTag == -1 ? "-1" : std::to_string(offlineDays));
        break;
    case VLOptionGroup::FontStore: out.emplace("hideFontstore", hide(hideFontStore)); break;
    case VLOptionGroup::LocalLibrary: out.emplace("hideLocal", hide(hideLocalLibrary)); break;
    case VLOptionGroup::Import: out.emplace("disableImportingFonts", hide(disableImporting)); break;
    case VLOptionGroup::Single:
        if (switches.contains(switchKey))
            out.emplace(switchKey.toStdString(), switches.value(switchKey) ? "-1" : "0");
        break;
    case VLOptionGroup::None: break;
    }
    return out;
}

bool VLServerOptionsController::reloadOptions()
{
    const std::shared_ptr<VLXMLParser> reply = m_transport->sendOrAlert(1202);
    if (!reply)
        return false;
    m_options = VLServerOptions::fromData(*reply->data(), m_transport->databaseIdentifier().toStdString());
    m_options.applyEnablingRules();
    m_lastData.clear();
    reply->data()->copyContentMapToStringMap(m_lastData);
    return true;
}

bool VLServerOptionsController::optionsChanged(VLOptionGroup group, const QString &switchKey)
{
    if (!m_transport->isLoggedIn())
        return false;
    m_options.applyEnablingRules();
    const std::map<std::string, std::string> values = m_options.dataForGroup(group, switchKey, m_transport->databaseIdentifier().toStdString());
    if (values.empty())
        return false;
    return m_transport->sendOrAlert(1201, [&](VLData &data) {
        for (const auto &[key, value] : values)
            data.setStringForKey(value, key);
    }) != nullptr;
}

VLServerOptionsController::TestMailResult VLServerOptionsController::sendTestmail(const QString &address)
{
    if (!VLTestMail::acceptsAddress(address))
        return TestMailResult::InvalidAddress;
    // The mail settings as shown go first; their outcome does not stop the test.
    optionsChanged(VLOptionGroup::Mail);
    switch (VLTestMail::send(*m_transport, address)) {
    case VLTestMail::Result::Sent: return TestMailResult::Sent;
    case VLTestMail::Result::InvalidAddress: return TestMailResult::InvalidAddress;
    case VLTestMail::Result::Failed: break;
    }
    return TestMailResult::Failed;
}
