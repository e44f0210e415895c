// The library's activation state against what fontconfig offers: fonts deleted from a font
// folder between runs, and change scans that straddle an activation change.
#include "importtestsupport.h"

#include "library/font.h"
#include "library/fontcontainer.h"
#include "platform/fontmanager.h"
#include "platform/paths.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>

namespace reconciliation_state_test {

namespace {

FontController &engine() { return FontController::sharedController(); }

} // namespace

// Both files go through a first refresh, which gives each an active container, and then one is
// deleted on disk and the refresh runs again. The container pointer is held across both runs, so
// the checks see the same object change state instead of a newly made one.
TEST(ReconciliationState, FontDeletedFromAUserFontFolderTurnsInactiveAtTheNextStart)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    const QString userFonts = Paths::dataHome() + QStringLiteral("/fonts");
    QDir().mkpath(userFonts);
    const QString kept = userFonts + QStringLiteral("/Kept.otf");
    const QString deleted = userFonts + QStringLiteral("/Deleted.ttf");
    ASSERT_TRUE(QFile::copy(fixturePath("TypariumSans-Bold.otf"), kept));
    ASSERT_TRUE(QFile::copy(fixturePath("TypariumTest-Regular.ttf"), deleted));

    // This run must come before the deletion: it creates the container whose later change is
    // checked.
    engine().__refreshAndImportActiveFontsAndDeactivateServerFontsIfNeeded();
    const FontContainerPtr keptContainer = engine().containerForPath(kept);
    const FontContainerPtr deletedContainer = engine().containerForPath(deleted);
    ASSERT_TRUE(keptContainer && deletedContainer);
    ASSERT_TRUE(deletedContainer->isActive());

    ASSERT_TRUE(QFile::remove(deleted));
    engine().__refreshAndImportActiveFontsAndDeactivateServerFontsIfNeeded();
    EXPECT_FALSE(deletedContainer->isActive());
    // Fonts carry an active flag of their own, so the container turning inactive is not enough;
    // each font in it has to follow.
    for (const FontPtr &font : deletedContainer->fonts())
        EXPECT_FALSE(font->isActive());
    EXPECT_TRUE(keptContainer->isActive());
    EXPECT_EQ(engine().containerForPath(deleted), deletedContainer); // still in the library
}

TEST(ReconciliationState, ScanTakenBeforeAnActivationChangeIsDropped)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/import-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("Font.ttf"));
    ASSERT_TRUE(QFile::copy(fixturePath("TypariumTest-Regular.ttf"), path));
    // The import has to leave the container active, otherwise the deactivation below would change
    // nothing and the test would prove nothing.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("activateWhileImporting"));
    FontController::ImportArguments args;
    args.folders = {folder.path()};
    engine()._importFontsInThreadWithArgs(args);
    const FontContainerPtr container = engine().containerForPath(path);
    ASSERT_TRUE(container && container->isActive());

    // The scan saw the file registered; a deactivation ended before its result arrived.
    const quint64 atScan = FontController::activationChangeCount();
    // The stamp above is read before this call on purpose. Taken afterwards it would equal the
    // current count, which is the accepted case at the end of the test.
    FontController::_deactivateContainersWithoutModifyingDatabase({container}, false);
    ASSERT_FALSE(container->isActive());
    EXPECT_FALSE(engine()._applyFontFolderScan({path}, {}, atScan));
    EXPECT_FALSE(container->isActive());

    // While an activation worker runs, no scan result is trusted either.
    engine().workerStarted();
    // The stamp is current here, so the refusal can come only from the worker that is marked as
    // running.
    EXPECT_FALSE(engine()._applyFontFolderScan({path}, {}, FontController::activationChangeCount()));
    // Balances workerStarted(); with the worker still marked as running, the last scan would be
    // refused as well.
    engine().workerEnded();
    EXPECT_FALSE(container->isActive());

    // A scan taken after the change stands: another program registered the file.
    EXPECT_TRUE(engine()._applyFontFolderScan({path}, {}, FontController::activationChangeCount()));
    // The scan result alone turned the container active again; no activation call was made in
    // between.
    EXPECT_TRUE(container->isActive());
}

TEST(ReconciliationState, NewFontsEnterTheLibraryInFontconfigsOrderWithTheirMetadata)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    const QString userFonts = Paths::dataHome() + QStringLiteral("/fonts");
    QDir().mkpath(userFonts);
    // Even numbers copy the .ttf and odd ones the .otf, giving Copy0.ttf, Copy1.otf and so on up
    // to Copy5.otf: six paths, but only two different font files.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(QFile::copy(fixturePath(i % 2 ? "TypariumSans-Bold.otf" : "TypariumTest-Regular.ttf"),
                                userFonts + QStringLiteral("/Copy%1.%2").arg(i).arg(i % 2 ? "otf" : "ttf")));

    engine().__refreshAndImportActiveFontsAndDeactivateServerFontsIfNeeded();
    // The metadata files are written beside, by the engine's worker.
    QElapsedTimer waited;
    waited.start();
    // Events are pumped while waiting, so that work the engine hands back to this thread can
    // finish. The limit of 30000 ms turns a hang into the failure below.
    while (engine().isWorking() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(engine().isWorking()) << "the engine's worker did not end within 30 s";
    QList<qint64> ids;
    // The ids are gathered in the order in which fontconfig's files are listed. If they come out
    // ascending, the containers were numbered in that same order.
    for (const QString &path : FontManager::sharedManager().availableFontFiles()) {
        // Fonts installed on the machine are listed too and would upset the count of six.
        if (!path.startsWith(userFonts))
            continue;
        const FontContainerPtr container = engine().containerForPath(path);
        ASSERT_TRUE(container) << qPrintable(path);
        EXPECT_TRUE(container->isActive());
        EXPECT_FALSE(container->fonts().isEmpty());
        // One metadata file is expected per container, named by its id: container 12 would have
        // 12.tpxfont in the cache folder.
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral("%1/%2.tpxfont")
                                          .arg(engine().metadataCacheFolder())
                                          .arg(container->containerID())));
        ids.append(container->containerID());
    }
    // Must hold before the order is checked, since an empty or shortened list would also count as
    // sorted.
    ASSERT_EQ(ids.size(), 6);
    EXPECT_TRUE(std::is_sorted(ids.cbegin(), ids.cend()));

    // Known files are not taken again.
    const qsizetype containers = engine().numberOfContainers();
    engine().__refreshAndImportActiveFontsAndDeactivateServerFontsIfNeeded();
    EXPECT_EQ(engine().numberOfContainers(), containers);
}

} // namespace reconciliation_state_test
