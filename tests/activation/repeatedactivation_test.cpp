// Two identical activation requests queued one behind the other: the second finds its faces
// on already, so the change is announced (locally, on the bus and to the hosts) only once.
#include "../library/modeltestutil.h"
#include "eventloop.h"
#include "fontconfigview.h"
#include "testenv.h"

#include "additions/notificationcenter.h"

#include <atomic>
#include <thread>

namespace repeatedactivation_test {

TEST(RepeatedActivation, RequestThatChangesNothingAnnouncesNothing)
{
    createdSharedLibrary();
    FontController &engine = FontController::sharedController();
    const FontContainerPtr pair = importFile(copyToHome("TypariumPair.ttc"));
    ASSERT_TRUE(pair);
    ASSERT_EQ(pair->fonts().size(), 2);
    QObject owner;
    int changes = 0;
    NotificationCenter::defaultCenter().addObserver(
        &owner, QStringLiteral("ActivationStateOfLoadedFontsChanged"),
        [&](const QVariant &, const QVariantMap &) { ++changes; });

    // A single face of the file, and a whole file, each asked for twice while the worker is
    // held, as a host's repeated request arrives before the first is done.
    const FontPtr face = pair->fonts().first();
    const FontContainerPtr single = importFile(copyToHome("TypariumTest-Regular.ttf"));
    ASSERT_TRUE(single);
    int expected = 0;
    for (const ActivationObject &object : {ActivationObject(face), ActivationObject(single)}) {
        std::atomic<bool> holding{false};
        std::atomic<bool> release{false};
        std::thread holder([&] {
            std::lock_guard hold(engine._activationLock);
            holding = true;
            while (!release)
                std::this_thread::yield();
        });
        while (!holding)
            std::this_thread::yield();
        EXPECT_TRUE(engine.activateContainers({object}, false));
        EXPECT_TRUE(engine.activateContainers({object}, false));
        release = true;
        holder.join();
        ASSERT_TRUE(turnEventLoopUntil([&] { return !engine.isActivatingOrDeactivatingFonts(); }));
        // The first announcement may come late on a loaded machine; then a moment for a second,
        // wrong one.
        ++expected;
        turnEventLoopUntil([&] { return changes >= expected; });
        turnEventLoopUntil([] { return false; }, 300);
        EXPECT_EQ(changes, expected);
    }
    EXPECT_TRUE(face->isActive());
    EXPECT_TRUE(single->isActive());
}

} // namespace repeatedactivation_test
