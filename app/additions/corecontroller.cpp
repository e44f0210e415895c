/*
 * Holds the store stage, the developer options and the sign-in key, and builds the store's
 * addresses and URL parameters from them. Developer and test mode come from the configuration and
 * the preferences and gate the rest: currentStage() gives the marked stage only where the modes
 * permit it, and the three store addresses are chosen by it. One mutex guards the marked stage,
 * the options and the key. loadMenuState() restores the marked stage and
 * applicationWillTerminate() saves it, while the options and the key are not saved here.
 */
#include "additions/corecontroller.h"

#include "additions/configuration.h"
#include "additions/systeminfo.h"
#include "additions/userdefaults.h"

#include <QDate>
#include <QDebug>
#include <QLocale>
#include <QMutexLocker>
#include <QSysInfo>
#include <QTimeZone>
#include <QUrl>

#include <sqlite3.h>

namespace {

UserDefaults &prefs() { return UserDefaults::standardUserDefaults(); }

const QString kLogRequests = QStringLiteral("log_client_request");
const QString kLogResponses = QStringLiteral("log_server_response");

// The developer mode is a preference holding a value both named in the configuration; the
// test mode is a key present in the configuration of a test build.
bool developerModeFromSettings()
{
    // Both configuration values must be present. Without the tests for empty texts, a missing
    // value could equal an unset preference and switch the mode on.
    const QString key = Configuration::stringForKey(QStringLiteral("DeveloperModeKey"));
    const QString value = Configuration::stringForKey(QStringLiteral("DeveloperModeValue"));
    return !key.isEmpty() && !value.isEmpty() && prefs().stringForKey(key) == value;
}

bool testModeFromSettings()
{
    // Any text that is not empty counts, even "0". The entry has to be a string, since
    // Configuration drops other types.
    return !Configuration::stringForKey(QStringLiteral("TestBuild")).isEmpty();
}

} // namespace

CoreController &CoreController::sharedController()
{
    static CoreController shared;
    return shared;
}

CoreController::CoreController() : CoreController(developerModeFromSettings(), testModeFromSettings()) {}

// Changes only the two flags. The marked stage stays as it is, and currentStage() judges it by the
// new flags at its next call.
void CoreController::reloadModes()
{
    m_developerMode = developerModeFromSettings();
    m_testMode = testModeFromSettings();
}

CoreController::CoreController(bool developerMode, bool testMode)
    : m_version(appShortVersion()), m_developerMode(developerMode), m_testMode(testMode)
{
    // The first preferred language wins, then the system's first, then "en".
    const QVariantList languages = prefs().arrayForKey(QStringLiteral("AppleLanguages"));
    m_language = languages.isEmpty() ? QString() : languages.first().toString();
    if (m_language.isEmpty())
        m_language = QLocale::system().uiLanguages().value(0, QStringLiteral("en"));
    // Taken once at construction, so the preview values of a running program do not change at
    // midnight. The C locale gives English day and month names whatever the user's language.
    const QDate today = QDate::currentDate();
    const QLocale c = QLocale::c();
    m_previewDate = today.toString(Qt::ISODate);
    m_previewDay = c.dayName(today.dayOfWeek(), QLocale::LongFormat);
    m_previewMonth = c.monthName(today.month(), QLocale::LongFormat);
    m_previewTimeZone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

QString CoreController::stageValue(const char *liveKey, const char *testKey, const char *devKey) const
{
    const Stage stage = currentStage();
    const char *key = stage == Test ? testKey : stage == Development ? devKey : liveKey;
    return Configuration::stringForKey(QString::fromLatin1(key));
}

QString CoreController::storeURL() const
{
    return stageValue("StoreURL", "StoreTestURL", "StoreDevelopmentURL");
}

QString CoreController::storeSSLURL() const
{
    return stageValue("StoreSSLURL", "StoreTestSSLURL", "StoreDevelopmentSSLURL");
}

QString CoreController::storeWebsiteURL() const
{
    return stageValue("StoreWebsiteURL", "StoreTestWebsiteURL", "StoreDevelopmentWebsiteURL");
}

QString CoreController::storeAdditionalURLSuffix() const
{
    // The platform the store serves is configuration; without it the store's own default.
    QString platform = Configuration::stringForKey(QStringLiteral("StorePlatform"));
    if (platform.isEmpty())
        platform = QStringLiteral("mac");
    // Encoding keeps an "&" or "=" inside a value from starting another parameter. The three
    // values go into one arg() call because chained calls would take the "%20" of an encoded blank
    // for a placeholder.
    return QStringLiteral("&platform=%1&version=%2&language=%3")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(platform)),
             QString::fromLatin1(QUrl::toPercentEncoding(m_version)),
             QString::fromLatin1(QUrl::toPercentEncoding(m_language)));
}

QString CoreController::storeAdditionalURL() const
{
    // The result begins with "&", so it continues a query that the address has already opened.
    QString parameters;
    const QString key = storeSignInKey();
    if (!key.isEmpty())
        parameters = QStringLiteral("&key=") + QString::fromLatin1(QUrl::toPercentEncoding(key));
    parameters += storeAdditionalURLSuffix();
    // The option can stay marked after developer mode is switched off, so the mode is tested as
    // well.
    if (m_developerMode && isOptionMarked(DisableStoreCache))
        parameters += QStringLiteral("&nocache=1");
    return parameters;
}

void CoreController::setStoreSignInKey(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_signInKey = key;
}

QString CoreController::storeSignInKey() const
{
    QMutexLocker lock(&m_mutex);
    return m_signInKey;
}

QString CoreController::userAgent() const
{
    return QStringLiteral("Typarium/%1 (X11; Linux %2)")
        .arg(m_version, QSysInfo::currentCpuArchitecture());
}

QString CoreController::tpxLanguage() const { return m_language; }

CoreController::Stage CoreController::markedStage() const
{
    QMutexLocker lock(&m_mutex);
    return m_markedStage;
}

// Filters the mark without changing it: a marked Development reads as Live while developer mode is
// off and takes effect again once the mode returns.
CoreController::Stage CoreController::currentStage() const
{
    if (!hasDebugMenu())
        return Live;
    const Stage marked = markedStage();
    if (marked == Development && !m_developerMode)
        return Live;
    return marked;
}

void CoreController::toggleStoreSystem(int tag)
{
    // The tag is a plain number, so it is checked before the cast to Stage; an unknown one leaves
    // the mark alone.
    if (tag != Live && tag != Test && tag != Development)
        return;
    if (tag == Development && !m_developerMode)
        return; // a test build has no development item
    QMutexLocker lock(&m_mutex);
    m_markedStage = Stage(tag);
}

bool CoreController::isOptionMarked(DeveloperOption option) const
{
    QMutexLocker lock(&m_mutex);
    return option == LogImageLoading ? m_logImageLoading : m_disableStoreCache;
}

void CoreController::toggleState(DeveloperOption option)
{
    QMutexLocker lock(&m_mutex);
    bool &mark = option == LogImageLoading ? m_logImageLoading : m_disableStoreCache;
    mark = !mark;
}

bool CoreController::shouldLogImageLoading() const
{
    return m_developerMode && isOptionMarked(LogImageLoading);
}

int CoreController::serverLoggingState()
{
    // Adds two booleans: 0 when neither is logged, 1 when only one is, 2 when both are.
    return int(prefs().boolForKey(kLogRequests)) + int(prefs().boolForKey(kLogResponses));
}

namespace {
std::function<void()> &serverLoggingListener()
{
    // A static inside the function is created at first use, so a listener can be set regardless of
    // the order in which globals are built.
    static std::function<void()> listener;
    return listener;
}
} // namespace

void CoreController::setServerLoggingListener(std::function<void()> listener)
{
    serverLoggingListener() = std::move(listener);
}

void CoreController::toggleServerLogging()
{
    // The mixed state 1 switches both on, as 0 does; only 2 switches both off. The listener runs
    // after both writes, so it reads the new state.
    const bool on = serverLoggingState() != 2;
    prefs().setBool(on, kLogRequests);
    prefs().setBool(on, kLogResponses);
    if (serverLoggingListener())
        serverLoggingListener()();
}

bool CoreController::validateMenuItem(int tag) const
{
    // Just one tag depends on developer mode; every other item is enabled.
    return tag != kDeveloperOnlyTag || m_developerMode;
}

// The configuration may rename the key. Loading and saving both ask here, so they use the same
// name.
QString CoreController::stagePreferenceKey()
{
    const QString key = Configuration::stringForKey(QStringLiteral("StagePreferenceKey"));
    return key.isEmpty() ? QStringLiteral("TPXStoreStage") : key;
}

QString CoreController::debugWindowPreferenceKey()
{
    const QString key = Configuration::stringForKey(QStringLiteral("DebugWindowPreferenceKey"));
    return key.isEmpty() ? QStringLiteral("TPXShowDebugWindow") : key;
}

void CoreController::loadMenuState()
{
    const int stored = int(prefs().integerForKey(stagePreferenceKey()));
    {
        // The inner block releases the mutex before anything is logged.
        QMutexLocker lock(&m_mutex);
        // A stage without an item (none stored, or development in a test build) falls back to live.
        if (stored == Test || (stored == Development && m_developerMode))
            m_markedStage = Stage(stored);
        else
            m_markedStage = Live;
    }
    if (m_developerMode) {
        qInfo().noquote() << QStringLiteral("Typarium %1 compiled at %2 on %3 is running in Developer-Mode on %4 @ %5")
                                 .arg(m_version, QStringLiteral(__TIME__), QStringLiteral(__DATE__),
                                      QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture());
        qInfo().noquote() << QStringLiteral("SQLite3 version: %1").arg(QString::fromLatin1(sqlite3_libversion()));
    }
}

bool CoreController::debugWindowWasVisible() const
{
    return hasDebugMenu() && prefs().boolForKey(debugWindowPreferenceKey());
}

void CoreController::applicationWillTerminate(bool debugWindowVisible) const
{
    // Without the debug menu nothing is written, so a stage saved by an earlier run is kept.
    if (!hasDebugMenu())
        return;
    // Saves the mark and not currentStage(), so the choice itself is kept even where the modes
    // hide it.
    prefs().setInteger(markedStage(), stagePreferenceKey());
    prefs().setBool(debugWindowVisible, debugWindowPreferenceKey());
}
