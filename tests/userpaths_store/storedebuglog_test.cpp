// A developer follows the store's traffic in the debug window: the addresses of the preview
// pictures reach it only while Debug > Developer Options > Log Store Image Loading is on.
#include "../activation/scriptedprompt.h"
#include "../peers/store/storecatalogue.h"
#include "../store_client/storetestsupport.h"
#include "storepaths.h"

#include "additions/corecontroller.h"
#include "shell/widgets/debugmenu.h"
#include "store/widgets/storewindow.h"

#include <QMenuBar>
#include <QPlainTextEdit>

namespace storedebuglog_test {

using namespace StorePaths;

TEST(StoreDebugLog, PicturesReachTheDebugWindowOnlyWhileImageLoggingIsOn)
{
    StoreService service;
    StoreResources resources(service.url());
    StoreCatalogue::serve(service);
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("storeAutoloadPreview"));
    // The developer's own preference turns the developer mode on; off again for the tests after.
    const QString developerKey = Configuration::stringForKey(QStringLiteral("DeveloperModeKey"));
    UserDefaults::standardUserDefaults().setString(Configuration::stringForKey(QStringLiteral("DeveloperModeValue")),
                                                   developerKey);
    CoreController::sharedController().reloadModes();
    const auto developerModeOff = qScopeGuard([&] {
        UserDefaults::standardUserDefaults().removeObjectForKey(developerKey);
        CoreController::sharedController().reloadModes();
    });
    ASSERT_TRUE(CoreController::sharedController().devMode());

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        auto *debug = main.findChild<DebugWindow *>();
        ASSERT_TRUE(debug);
        QMenu *menu = nullptr;
        for (QAction *top : main.menuBar()->actions())
            if (top->text() == QStringLiteral("Debug"))
                menu = top->menu();
        ASSERT_TRUE(menu);
        QAction *options = menuEntry(menu, QStringLiteral("Developer Options"));
        ASSERT_TRUE(options && options->menu());
        QAction *imageLogging = menuEntry(options->menu(), QStringLiteral("Log Store Image Loading"));
        ASSERT_TRUE(imageLogging);
        EXPECT_FALSE(imageLogging->isChecked());

        StoreWindow *store = showStore(main);
        ASSERT_TRUE(store);
        const auto loggedPicture = [&] {
            return debug->requestView()->toPlainText().contains(QStringLiteral("/typarium/preview"));
        };

        ASSERT_TRUE(showFamilyFound(main, store, QStringLiteral("aurelia")));
        ASSERT_FALSE(debug->requestView()->toPlainText().isEmpty()) << "the search itself is logged";
        EXPECT_FALSE(loggedPicture()) << debug->requestView()->toPlainText().toStdString();

        imageLogging->trigger();
        EXPECT_TRUE(imageLogging->isChecked());
        // A new preview text: the tiles fetch their pictures again.
        activate(&main);
        store->previewTextField()->setFocus();
        store->previewTextField()->selectAll();
        type(QStringLiteral("Hamburgefonts"));
        press(Qt::Key_Return);
        EXPECT_TRUE(waitFor(loggedPicture)) << debug->requestView()->toPlainText().toStdString();
        imageLogging->trigger();
        EXPECT_FALSE(CoreController::sharedController().shouldLogImageLoading());
    });
}

} // namespace storedebuglog_test
