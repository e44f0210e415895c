/*
 * Tracks whether the Nimbrel application is installed and running, recognises its font files by
 * their path, and passes its announcements on to the font engine. An announcement is checked as a
 * whole first, then its added and removed fonts go to FontController and the smart groups are
 * refreshed. If the engine reports that it could not handle the added fonts, _shouldRefresh is
 * set, and refreshNimbrel clears it after importing the fonts that are active but not yet
 * imported.
 */
#include "activation/nimbrelcontroller.h"

#include "activation/fontcontroller.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "library/fontcontainer.h"
#include "platform/paths.h"
#include "platform/workspace.h"
#include "sets/smartgroupcontroller.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <mutex>

NimbrelController &NimbrelController::sharedController()
{
    // The lock keeps two threads from each creating an instance. It is held while the constructor
    // runs and is not recursive, so the constructor must not call sharedController, directly or
    // through other code.
    static std::mutex creationLock;
    std::lock_guard guard(creationLock);
    if (!s_shared)
        s_shared = new NimbrelController();
    return *s_shared;
}

QString NimbrelController::sourceItemTitle()
{
    return localizedString("Nimbrel");
}

NimbrelController::NimbrelController()
{
    // Both lie in the per-user application-data folder.
    _nimbrelBasePath = Paths::dataHome() + QStringLiteral("/.");
    _nimbrelThirdPartyBasePath = Paths::dataHome() + QStringLiteral("/nimbrel");
    // The running applications are listed only if a desktop entry was found, which spares that
    // work on machines without Nimbrel.
    if (isInstalled()) {
        const QString id = QString::fromLatin1(kApplicationId);
        for (const Workspace::RunningApplication &app : Workspace::runningApplications())
            if (app.desktopId == id)
                _isRunning = true;
    }
}

bool NimbrelController::isNimbrelPath(const QString &path) const
{
    // The base path ends in "/.", so this matches whatever lies in or under a hidden entry of the
    // data folder. The file name must start with a dot as well: ".x/.1.otf" counts, ".x/a.otf"
    // does not.
    if (path.startsWith(_nimbrelBasePath)) {
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        return name.startsWith(QLatin1Char('.'));
    }
    return path.startsWith(_nimbrelThirdPartyBasePath);
}

bool NimbrelController::foldersExist() const
{
    if (QFileInfo(_nimbrelThirdPartyBasePath).isDir())
        return true;
    // The hidden folders of the base path.
    const QDir data(QFileInfo(_nimbrelBasePath).path());
    // The base path ends in a dot, so its parent path is the data folder itself. One hidden folder
    // there is enough.
    return !data.entryList({QStringLiteral(".*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
                .isEmpty();
}

QString NimbrelController::nimbrelApplicationPath()
{
    std::lock_guard guard(_applicationPathLock);
    // The cached path is used only while the file still exists, so removing or moving the
    // application leads to a new search. An empty result is not remembered either, and a later
    // installation is found at the next call.
    if (!_nimbrelApplicationPath.isEmpty()) {
        if (QFileInfo::exists(_nimbrelApplicationPath))
            return _nimbrelApplicationPath;
        _nimbrelApplicationPath.clear();
    }
    const QString id = QString::fromLatin1(kApplicationId);
    for (const Workspace::DesktopEntry &entry : Workspace::desktopEntries()) {
        if (entry.id == id) {
            _nimbrelApplicationPath = entry.path;
            break;
        }
    }
    return _nimbrelApplicationPath;
}

bool NimbrelController::isInstalled()
{
    // A running application counts as installed even if no desktop entry is found for it.
    return _isRunning || !nimbrelApplicationPath().isEmpty();
}

void NimbrelController::refreshNimbrel()
{
    FontController::sharedController()._importFontsThatAreActivatedButNotImported();
    _shouldRefresh = false;
}

bool NimbrelController::launchNimbrelApplication()
{
    // The path only shows that the application is there; the start itself uses the desktop id. The
    // result tells whether gtk-launch could be started, not whether Nimbrel came up.
    if (nimbrelApplicationPath().isEmpty())
        return false;
    // Started through its desktop entry, in the background.
    return QProcess::startDetached(QStringLiteral("gtk-launch"),
                                   {QString::fromLatin1(kApplicationId)});
}

void NimbrelController::showInformation()
{
    const int answer = Prompt::current().alert(
        localizedString("Information"),
        localizedString("Nimbrel needs to be installed on your workstation in order to use this "
                        "feature. If you don't wish to use \"Nimbrel\" you can remove it with the "
                        "\"Configure Source List\" option in the \"View\" menu."),
        {localizedString("Learn about Nimbrel"), localizedString("OK")},
        Prompt::Style::Informational);
    // Button 0 is the one that opens the web page; any other answer ends here.
    if (answer != 0)
        return;
    const bool german = localizedString("short_language", "LocalizableSpecial")
                        == QLatin1String("de");
    QDesktopServices::openUrl(QUrl(german ? QStringLiteral("https://www.velmora.com/de/nimbrel")
                                          : QStringLiteral("https://www.velmora.com/nimbrel")));
}

namespace {

bool isInteger(const QVariant &value)
{
    // Booleans count as integers because toInt gives 0 or 1 for them. Doubles and numbers written
    // as text are refused.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant &value)
{
    // An absent value passes, since an entry may carry just an id or just a name.
    return !value.isValid() || value.metaType().id() == QMetaType::QString;
}

} // namespace

bool NimbrelController::isWellFormedNotification(const QVariantMap &userInfo)
{
    // The type is required: a missing key gives an invalid value, which is not an integer. The
    // logout flag and both lists may be absent.
    if (!isInteger(userInfo.value(QLatin1String(kNotificationTypeKey))))
        return false;
    const QVariant logout = userInfo.value(QLatin1String(kLogoutSuccessKey));
    if (logout.isValid() && !isInteger(logout))
        return false;
    for (const char *key : {kAddedFontsKey, kRemovedFontsKey}) {
        const QVariant list = userInfo.value(QLatin1String(key));
        if (!list.isValid())
            continue;
        if (list.metaType().id() != QMetaType::QVariantList)
            return false;
        for (const QVariant &item : list.toList()) {
            // One malformed entry rejects the whole announcement, so the engine is not left with
            // half of it applied.
            if (item.metaType().id() != QMetaType::QVariantMap)
                return false;
            const QVariantMap entry = item.toMap();
            if (!isText(entry.value(QLatin1String(kContentIdKey)))
                || !isText(entry.value(QLatin1String(kFontNameKey))))
                return false;
        }
    }
    return true;
}

bool NimbrelController::nimbrelExtensionNotification(const QVariantMap &userInfo)
{
    // The result tells the caller whether the running state or the fonts changed. A refused
    // announcement changes nothing, not even _isRunning.
    if (!isWellFormedNotification(userInfo)) {
        qWarning("Ignored an announcement of the streaming application of an unknown shape");
        return false;
    }
    if (!foldersExist())
        return false;
    bool changed = false;
    const int type = userInfo.value(QLatin1String(kNotificationTypeKey)).toInt();
    // Returns at once, because the end of the method would otherwise mark the application as
    // running again. A logout that reports 0 falls through and does count as a sign of life.
    if (type == kLogout && userInfo.value(QLatin1String(kLogoutSuccessKey)).toInt() != 0) {
        _isRunning = false;
        return true;
    }
    if (type == kFontsChanged) {
        const auto collect = [&](const char *key, QSet<QString> &ids, QSet<QString> &names) {
            for (const QVariant &item : userInfo.value(QLatin1String(key)).toList()) {
                const QVariantMap entry = item.toMap();
                const QString id = entry.value(QLatin1String(kContentIdKey)).toString();
                const QString name = entry.value(QLatin1String(kFontNameKey)).toString();
                // The id takes precedence and the name is used only without one, so an entry lands
                // in one set at most. An entry with neither is skipped, and if nothing remains the
                // engine is not called.
                if (!id.isEmpty())
                    ids.insert(id);
                else if (!name.isEmpty())
                    names.insert(name);
            }
        };
        QSet<QString> addedIds, addedNames, removedIds, removedNames;
        collect(kAddedFontsKey, addedIds, addedNames);
        collect(kRemovedFontsKey, removedIds, removedNames);
        FontController &engine = FontController::sharedController();
        if (!addedIds.isEmpty() || !addedNames.isEmpty()) {
            if (!engine.nimbrelContainersWithNimbrelContetnIdsDidActivate(addedIds, addedNames))
                _shouldRefresh = true;
            SmartGroupController::sharedController()._refreshSmartGroups();
            changed = true;
        }
        // Removals are handled after additions, so for a font named in both lists the deactivation
        // is the last call.
        if (!removedIds.isEmpty() || !removedNames.isEmpty()) {
            engine.nimbrelContainersWithNimbrelContetnIdsDidDeactivate(removedIds, removedNames);
            SmartGroupController::sharedController()._refreshSmartGroups();
            changed = true;
        }
    }
    // Any announcement proves the application runs.
    if (!_isRunning) {
        _isRunning = true;
        return true;
    }
    return changed;
}
