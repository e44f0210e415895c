// The streaming application's announcements change only the flags of its fonts, and nothing
// happens while its folders do not exist.
#include "../library/modeltestutil.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "activation/nimbrelcontroller.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace nimbrel_test {

namespace {
QVariantMap fontsChanged(const QVariantList &added, const QVariantList &removed)
{
    return {{NimbrelController::kNotificationTypeKey, NimbrelController::kFontsChanged},
            {NimbrelController::kAddedFontsKey, added},
            {NimbrelController::kRemovedFontsKey, removed}};
}
QVariantMap entry(const QString &contentId, const QString &name = QString())
{
    return {{NimbrelController::kContentIdKey, contentId}, {NimbrelController::kFontNameKey, name}};
}
} // namespace

TEST(Nimbrel, AnnouncementsFollowTheStreamingApplication)
{
    createdSharedLibrary();
    NimbrelController &link = NimbrelController::sharedController();
    // Not installed here, and inert without its folders.
    EXPECT_FALSE(link.isInstalled());
    EXPECT_FALSE(link.launchNimbrelApplication());
    EXPECT_FALSE(link.nimbrelExtensionNotification(fontsChanged({entry("x")}, {})));
    EXPECT_FALSE(link.isRunning());

    const QString folder = Paths::dataHome() + QStringLiteral("/nimbrel");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString single = folder + QStringLiteral("/Stream1.otf");
    const QString pair = folder + QStringLiteral("/Stream2.ttc");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf")), single));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumPair.ttc")), pair));
    const FontContainerPtr one = importFile(single);
    const FontContainerPtr two = importFile(pair);
    ASSERT_TRUE(one && two && one->isNimbrel() && two->isNimbrel());

    // One of two announced fonts is in the library: it turns active, an import is due.
    EXPECT_TRUE(link.nimbrelExtensionNotification(
        fontsChanged({entry(one->nimbrelContetnId()), entry(QString(), "Elsewhere")}, {})));
    EXPECT_TRUE(link.isRunning());
    EXPECT_TRUE(one->isActive());
    EXPECT_FALSE(one->isActivePermanently());
    EXPECT_TRUE(link.shouldRefresh());
    link.setShouldNotRefresh();

    // A container of several faces is only ever deactivated by an announcement.
    two->___setIsActive(true, false);
    link.nimbrelExtensionNotification(fontsChanged({entry(two->nimbrelContetnId())}, {}));
    EXPECT_TRUE(link.shouldRefresh());
    link.nimbrelExtensionNotification(
        fontsChanged({}, {entry(two->nimbrelContetnId()), entry(one->nimbrelContetnId())}));
    EXPECT_FALSE(two->isActive());
    EXPECT_FALSE(one->isActive());
    // Nothing of it is stored.
    EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                          QStringLiteral("SELECT COUNT(*) FROM containers WHERE activate = 1;")),
              QStringList{QStringLiteral("0")});

    // A failed log-out only proves the application runs; a successful one ends it.
    EXPECT_FALSE(link.nimbrelExtensionNotification(
        {{NimbrelController::kNotificationTypeKey, NimbrelController::kLogout},
         {NimbrelController::kLogoutSuccessKey, 0}}));
    EXPECT_TRUE(link.isRunning());
    EXPECT_TRUE(link.nimbrelExtensionNotification(
        {{NimbrelController::kNotificationTypeKey, NimbrelController::kLogout},
         {NimbrelController::kLogoutSuccessKey, 1}}));
    EXPECT_FALSE(link.isRunning());
}

} // namespace nimbrel_test
