// A developer follows the store's traffic in the debug window: the addresses of the preview
// pictures reach it only while Debug > Developer Options > Log Store Image Loading is on.
#include "../activation/scriptedprompt.h"
#include "../peers/store/storecatalogue.h"
#include "../store_client/storetestsupport.h"
#include "storepaths.h"

#include "additions/corecontroller.h"
#include "shell/widgets/debugmenu.h"
#include "store/widgets/storepreviewtile.h"
#include "store/widgets/storewindow.h"

#include <QMenuBar>
#include <QPlainTextEdit>

namespace {

using namespace StorePaths;

QAction *actionTitled(const QList<QAction *> &actions, const QString &title)
{
    for (QAction *action : actions)
        if (action->text() == title)
            return action;
    return nullptr;
}

} // namespace

TEST(StoreDebugLog, PicturesReachTheDebugWindowOnlyWhileImageLoggingIsOn)
{
    StoreService service;
    StoreResources resources(service.url());
    StoreCatalogue::serve(service);
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("storeAutoloadPreview"));
    // The developer's own preference turns the developer mode on.
    UserDefaults::standardUserDefaults().setString(
        Configuration::stringForKey(QStringLiteral("DeveloperModeValue")),
        Configuration::stringForKey(QStringLiteral("DeveloperModeKey")));
    ASSERT_TRUE(CoreController::sharedController().devMode());

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        auto *debug = main.findChild<DebugWindow *>();
        ASSERT_TRUE(debug);
        QAction *menu = actionTitled(main.menuBar()->actions(), QStringLiteral("Debug"));
        ASSERT_TRUE(menu && menu->menu());
        QAction *options = actionTitled(menu->menu()->actions(), QStringLiteral("Developer Options"));
        ASSERT_TRUE(options && options->menu());
        QAction *imageLogging = actionTitled(options->menu()->actions(), QStringLiteral("Log Store Image Loading"));
        ASSERT_TRUE(imageLogging);
        EXPECT_FALSE(imageLogging->isChecked());

        StoreWindow *store = showStore(main);
        ASSERT_TRUE(store);
        // A search, then its family's tiles with their pictures; what the window last logged.
        const auto showFamily = [&](const QString &word) {
            main.validateAll();
            main.actionNamed(QStringLiteral("storeGoSearch:"))->trigger();
            ASSERT_TRUE(waitFor([&] { return focused() == store->searchField(); }));
            store->searchField()->selectAll();
            type(word);
            press(Qt::Key_Return);
            QTreeView *results = store->resultList();
            ASSERT_TRUE(waitFor([&] { return familiesShown(results).size() == 1; }));
            results->setFocus();
            press(Qt::Key_End);
            press(Qt::Key_Home);
            ASSERT_TRUE(waitFor([&] {
                const auto tiles = store->tiles();
                return !tiles.isEmpty()
                       && std::none_of(tiles.begin(), tiles.end(), [](StorePreviewTile *t) { return t->loading(); });
            }));
        };
        const auto loggedPicture = [&] {
            return debug->requestView()->toPlainText().contains(QStringLiteral("/typarium/preview"));
        };

        showFamily(QStringLiteral("aurelia"));
        ASSERT_FALSE(debug->requestView()->toPlainText().isEmpty()) << "the search itself is logged";
        EXPECT_FALSE(loggedPicture()) << debug->requestView()->toPlainText().toStdString();

        imageLogging->trigger();
        EXPECT_TRUE(imageLogging->isChecked());
        showFamily(QStringLiteral("brixton"));
        EXPECT_TRUE(waitFor(loggedPicture)) << debug->requestView()->toPlainText().toStdString();
        imageLogging->trigger();
        EXPECT_FALSE(CoreController::sharedController().shouldLogImageLoading());
    });
}
