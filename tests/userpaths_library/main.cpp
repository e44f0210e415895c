// The test main of the user paths: the application starts once, as main() starts it, in a
// private HOME on a private session bus, with a folder of test fonts handed to it as a user
// would on the command line; the tests then run inside its event loop and drive its windows.
#include "privatebus.h"
#include "offscreenscreen.h"
#include "testenv.h"
#include "testwatchdog.h"
#include "userpaths.h"

#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/tpxapplication.h"
#include "webpreview/widgets/webpreviewinstall.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <optional>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {
ApplicationDelegate *g_delegate = nullptr;
QString g_fontsFolder;
} // namespace

ApplicationDelegate &UserPaths::delegate() { return *g_delegate; }
QString UserPaths::importedFolder() { return g_fontsFolder; }

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    TestWatchdog::install();
    // One HOME for the whole run: the application and its library live as long as it.
    ScopedTestHome home;
    useDesktopSizedOffscreenScreen(home.root());
    PrivateBus bus;

    // The user's fonts, in a folder named as the set the import makes of it.
    g_fontsFolder = QString::fromStdString(home.home()) + QStringLiteral("/Test Fonts");
    QDir().mkpath(g_fontsFolder);
    for (const char *name : {"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf", "TypariumMark-Regular.ttf",
                             "TypariumRestricted-Regular.ttf"})
        QFile::copy(QString::fromStdString(TestPaths::fixture(name)),
                    g_fontsFolder + QLatin1Char('/') + QLatin1String(name));

    // The web engine refuses to run as root with its sandbox; tests run so.
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage --no-sandbox");
    }
    WebPreviewInstall::prepareProcess();
    TPXApplication app(argc, argv);
    ApplicationDelegate delegate(app);
    g_delegate = &delegate;
    delegate.setWebPreview(WebPreviewInstall::attach);
    int status = 1;
    std::optional<TestWatchdog::Bound> quitting;
    QObject::connect(&delegate, &ApplicationDelegate::startupDone, &delegate, [&status, &quitting] {
        QTimer::singleShot(0, [&status, &quitting] {
            UserPaths::waitForImport();
            status = RUN_ALL_TESTS();
            quitting.emplace(TestWatchdog::kQuitSeconds, "the application to end after the last test");
            QCoreApplication::exit(status);
        });
    });
    ApplicationDelegate::Options options;
    options.arguments = {g_fontsFolder};
    // Questions are answered headless, as for every tool that drives the program.
    options.automation = true;
    const int exitStatus = delegate.run(options);
    quitting.reset();
    return status != 0 ? status : exitStatus;
}
