/*
 * Builds the store parameters and the user-agent text from a version and a language that are read
 * once, when sharedController() first runs, so a preference changed later has no effect on them
 * until the next start.
 */
#include "shell/corecontroller.h"

#include "additions/configuration.h"
#include "additions/systeminfo.h"
#include "shell/userdefaults.h"

#include <QLocale>
#include <QSysInfo>
#include <QUrl>

CoreController &CoreController::sharedController()
{
    static CoreController shared;
    return shared;
}

CoreController::CoreController()
    : m_version(appShortVersion())
{
    const QVariantList languages =
        UserDefaults::standardUserDefaults().arrayForKey(QStringLiteral("AppleLanguages"));
    m_language = languages.isEmpty() ? QString() : languages.first().toString();
    // An empty first entry counts like a missing list: the system's first interface language is
    // used, and "en" when there is none.
    if (m_language.isEmpty())
        m_language = QLocale::system().uiLanguages().value(0, QStringLiteral("en"));
}

QString CoreController::storeURL() const
{
    return Configuration::stringForKey(QStringLiteral("StoreURL"));
}

QString CoreController::storeAdditionalURLSuffix() const
{
    // One arg() call fills the three places in a single pass, so a "%20" left by the
    // percent-encoding is not taken for another placeholder.
    return QStringLiteral("&platform=%1&version=%2&language=%3")
        .arg(QStringLiteral("linux"), QString::fromLatin1(QUrl::toPercentEncoding(m_version)),
             QString::fromLatin1(QUrl::toPercentEncoding(m_language)));
}

QString CoreController::storeAdditionalURL() const
{
    return storeAdditionalURLSuffix();
}

QString CoreController::userAgent() const
{
    return QStringLiteral("Typarium/%1 (X11; Linux %2)")
        .arg(m_version, QSysInfo::currentCpuArchitecture());
}

QString CoreController::tpxVersion() const { return m_version; }
QString CoreController::tpxLanguage() const { return m_language; }
