#include "fakenotificationserver.h"
#include "privatebus.h"
#include "scriptedprompt.h"
#include "testenv.h"

#include "platform/notifications.h"
#include "additions/desktopnotificationcontroller.h"
#include "additions/userdefaults.h"


#include <thread>

#include <gtest/gtest.h>

namespace desktopnotices_test {


TEST(DesktopNotices, ServiceNoticesAreNamedAndClickable)
{
    SKIP_WITHOUT_PROGRAM("dbus-daemon", "dbus-daemon");
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    FakeNotificationServer server(bus.address());
    ASSERT_TRUE(server.registered);

    UserDefaults::standardUserDefaults().setBool(true, "useNotificationService");
    DesktopNotificationController &controller = DesktopNotificationController::sharedController();
    controller.registerTpx();
    int activate = 0;
    QObject::connect(&controller, &DesktopNotificationController::applicationShouldActivate, &server, [&] { ++activate; });
    SignalLog<uint> shown(&DesktopNotices::shared(), &DesktopNotices::noticeShown);

    // Workers post too.
    std::thread([&] { controller.postNotificationWithTitle("Fonts Activated", "Activated 5 Fonts"); })
        .join();
    ASSERT_TRUE(turnEventLoopUntil([&] { return shown.count() == 1; }));
    ASSERT_EQ(server.notices.size(), 1);
    const auto &notice = server.notices[0];
    EXPECT_EQ(notice.app, "Typarium");
    EXPECT_EQ(notice.summary, "Fonts Activated");
    EXPECT_EQ(notice.body, "Activated 5 Fonts");
    EXPECT_EQ(notice.actions, (QStringList{"default", ""}));
    EXPECT_EQ(notice.timeout, -1);

    server.click(shown.values[0]);
    EXPECT_TRUE(turnEventLoopUntil([&] { return activate == 1; }));
    // A click on some other program's notice is not ours.
    server.click(7);

    // Without the service chosen, a plain system notice without an action. The server
    // answers it after its click went out, so the click has come in by the time it shows.
    UserDefaults::standardUserDefaults().setBool(false, "useNotificationService");
    controller.postNotificationWithTitle("Font Deactivated", "Deactivated Pair");
    ASSERT_TRUE(turnEventLoopUntil([&] { return shown.count() == 2; }));
    EXPECT_EQ(activate, 1);
    EXPECT_EQ(server.notices[1].summary, "Font Deactivated");
    EXPECT_TRUE(server.notices[1].actions.isEmpty());
}

TEST(DesktopNotices, WithoutANoticeServerNothingIsShownAndNothingFails)
{
    DesktopNotificationController &controller = DesktopNotificationController::sharedController();
    SignalLog<uint> shown(&DesktopNotices::shared(), &DesktopNotices::noticeShown);
    // No bus at all.
    ASSERT_FALSE(DesktopNotices::sessionBusAvailable());
    controller.postNotificationWithTitle("Import Finished", "3 fonts");

    // A bus without a notice service.
    SKIP_WITHOUT_PROGRAM("dbus-daemon", "dbus-daemon");
    PrivateBus bus;
    ASSERT_TRUE(DesktopNotices::sessionBusAvailable());
    for (bool service : {true, false}) {
        UserDefaults::standardUserDefaults().setBool(service, "useNotificationService");
        std::thread([&] { controller.postNotificationWithTitle("Fonts Removed", "2 fonts"); }).join();
    }
    // Then a server comes: its notice is the only one shown. The bus answers in order, so
    // the refusals of the earlier posts were in before the answer to this one.
    FakeNotificationServer server(bus.address());
    ASSERT_TRUE(server.registered);
    controller.postNotificationWithTitle("Import Finished", "1 font");
    ASSERT_TRUE(turnEventLoopUntil([&] { return server.notices.size() == 1 && shown.count() >= 1; }));
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(server.notices[0].summary, "Import Finished");
}

} // namespace desktopnotices_test
