#pragma once

#include "library/engineaccess.h"

#include <QSet>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <mutex>

// The link to the font-streaming application: which font files belong to it, whether it is
// there and running, and its announcements of fonts it activated or deactivated. The
// application installs and activates its fonts itself; the library only follows.
class NimbrelController final : public StreamingAccess
{
public:
    // Its desktop-entry id and the keys of its announcements.
    static constexpr const char *kApplicationId = "com.velmora.Nimbrel";
    static constexpr const char *kNotificationTypeKey = "notificationType";
    static constexpr const char *kAddedFontsKey = "addedFonts";
    static constexpr const char *kRemovedFontsKey = "removedFonts";
    static constexpr const char *kContentIdKey = "contentId";
    static constexpr const char *kFontNameKey = "fontName";
    static constexpr const char *kLogoutSuccessKey = "logoutSuccess";
    static constexpr int kFontsChanged = 15;
    static constexpr int kLogout = 20;

    static NimbrelController &sharedController();
    // Drops the shared one; the next call makes a fresh one (each test case starts anew).
    static void resetShared();
    static QString sourceItemTitle();

    // True for a hidden file in the streaming application's hidden folder, and for every file
    // in its folder of fonts from other sources.
    bool isNimbrelPath(const QString &path) const override;

    const QString &nimbrelBasePath() const { return _nimbrelBasePath; }
    const QString &nimbrelThirdPartyBasePath() const { return _nimbrelThirdPartyBasePath; }

    // The desktop entry of the streaming application; empty when it is not installed.
    QString nimbrelApplicationPath();
    bool isInstalled();
    bool isRunning() const { return _isRunning; }
    bool shouldRefresh() const { return _shouldRefresh; }
    void setShouldNotRefresh() { _shouldRefresh = false; }
    void refreshNimbrel();
    // False when the application is not installed.
    bool launchNimbrelApplication();
    void showInformation();
    // One announcement of the streaming application. Ignored while none of its folders
    // exists: without them it cannot have installed anything. Returns whether the views
    // need redrawing. One of another shape (no integer type, lists of something other than
    // dictionaries of texts) is ignored with a log line.
    bool nimbrelExtensionNotification(const QVariantMap &userInfo);
    static bool isWellFormedNotification(const QVariantMap &userInfo);

private:
    static NimbrelController *s_shared;
    NimbrelController();
    bool foldersExist() const;

    QString _nimbrelBasePath;
    QString _nimbrelThirdPartyBasePath;
    std::mutex _applicationPathLock;
    QString _nimbrelApplicationPath;
    std::atomic_bool _isRunning{false};
    std::atomic_bool _shouldRefresh{false};
};
