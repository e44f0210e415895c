// Test main of the application as a user meets it: the application object main() makes, in a
// private HOME, offscreen; each test starts the application itself.
#include "qtisolation.h"
#include "offscreenscreen.h"
#include "testenv.h"
#include "testwatchdog.h"

#include "platform/fontconfigwarmup.h"
#include "shell/errorreports.h"
#include "shell/widgets/tpxapplication.h"
#include "webpreview/widgets/webpreviewinstall.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char **argv)
{
    // A restored backup has the application start again once it has quit: in a test, that
    // start is this program with the helper's option, and it has nothing to do.
    if (argc > 1 && std::strcmp(argv[1], Relauncher::kOption) == 0)
        return 0;
    testing::InitGoogleTest(&argc, argv);
    TestWatchdog::install();
    ScopedTestHome home;
    TestIsolation::install();
    installQtIsolation();
    useDesktopSizedOffscreenScreen(home.root());
    WebPreviewInstall::prepareProcess();
    TPXApplication app(argc, argv);
    // The load reads the environment that each test's own home then changes: it ends before
    // the first test starts.
    FontconfigWarmup::start();
    FontconfigWarmup::wait();
    return RUN_ALL_TESTS();
}
