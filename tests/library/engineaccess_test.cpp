// What the library asks of the engine, answered by an engine in memory, and the library with no
// engine at all.
#include "memoryengine.h"
#include "testenv.h"

#include "activation/sharedengine.h"
#include "fontfile/purecontainer.h"
#include "fontfile/purefontcontroller.h"

#include <gtest/gtest.h>

namespace engineaccess_test {

namespace {

std::unique_ptr<PureContainer> fixture(const char *name)
{
    return PureFontController::sharedController().pureContainerForPath(TestPaths::fixture(name));
}

} // namespace

TEST(EngineAccess, AnEngineStandsInForTheSharedOneWhileItLives)
{
    EngineAccess *shared = &EngineAccess::current();
    RequestRulesAccess *rules = &RequestRulesAccess::current();
    StreamingAccess *streaming = &StreamingAccess::current();
    {
        MemoryEngine engine;
        EXPECT_EQ(&EngineAccess::current(), &engine);
        EXPECT_EQ(&RequestRulesAccess::current(), &engine);
        EXPECT_EQ(&StreamingAccess::current(), &engine);
        MemoryEngine apart(MemoryEngine::Apart);
        EXPECT_EQ(&EngineAccess::current(), &engine);
    }
    EXPECT_EQ(&EngineAccess::current(), shared);
    EXPECT_EQ(&RequestRulesAccess::current(), rules);
    EXPECT_EQ(&StreamingAccess::current(), streaming);
}

// A new container takes its place in the library from the engine's answers: the system
// folders, the streaming application's files and the vendor names.
TEST(EngineAccess, ANewContainerIsPlacedByTheEnginesAnswers)
{
    const auto pure = fixture("TypariumTest-Regular.ttf");
    ASSERT_TRUE(pure);
    const QString path = QString::fromStdString(pure->path());
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    const struct
    {
        const char *name;
        QStringList folders;
        bool streaming;
        bool inSystemFolder, active, nimbrel;
    } cases[] = {
        {"plain", {}, false, false, false, false},
        {"in a system folder", {folder}, false, true, true, false},
        {"the streaming application's", {}, true, false, false, true},
    };
    for (const auto &c : cases) {
        MemoryEngine engine;
        engine.folders = c.folders;
        if (c.streaming)
            engine.streamingPaths.insert(path);
        engine.vendors.insert(pure->vendorID(), QStringLiteral("Vendor of the engine"));
        const FontContainerPtr container = FontContainer::containerWithPureContainer(*pure, false, false);
        ASSERT_TRUE(container) << c.name;
        EXPECT_EQ(container->isInSystemFolder(), c.inSystemFolder) << c.name;
        EXPECT_EQ(container->isActive(), c.active) << c.name;
        EXPECT_EQ(container->isNimbrel(), c.nimbrel) << c.name;
        EXPECT_EQ(container->vendorName(), QStringLiteral("Vendor of the engine")) << c.name;
        // Made, not yet imported: the engine holds nothing of it.
        EXPECT_FALSE(engine.containerForPath(path)) << c.name;
    }
}

// A program that never installed the engine sees an empty library; what it hands over is
// dropped, and nothing breaks.
TEST(EngineAccess, WithoutAnEngineTheLibraryIsEmpty)
{
    struct Uninstalled
    {
        Uninstalled()
        {
            EngineAccess::setShared(nullptr);
            RequestRulesAccess::setShared(nullptr);
            StreamingAccess::setShared(nullptr);
        }
        ~Uninstalled() { SharedEngine::install(); }
    } uninstalled;
    const auto pure = fixture("TypariumSans-Bold.otf");
    ASSERT_TRUE(pure);
    const FontContainerPtr container = FontContainer::containerWithPureContainer(*pure, false, false);
    ASSERT_TRUE(container);
    EngineAccess &none = EngineAccess::current();
    for (const FontPtr &font : container->fonts())
        none.addFont(font);
    EXPECT_TRUE(none.allFonts().isEmpty());
    EXPECT_FALSE(none.containerForPath(container->path()));
    EXPECT_EQ(none.numberOfContainers(), 0);
    EXPECT_TRUE(none.metadataCacheFolder().isEmpty());
    EXPECT_TRUE(none.shouldProceedMoveOrCopyProcessAfterError(QStringLiteral("disk full"), false));
    EXPECT_FALSE(StreamingAccess::current().isNimbrelPath(container->path()));
    RequestRulesAccess::current().reloadDefaultRulesAndCommit(false);
}

} // namespace engineaccess_test
