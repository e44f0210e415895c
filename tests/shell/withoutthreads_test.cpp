// The shell in a process the system refuses new threads (an address-space limit): the loader
// says it did not start, a backup ends with the reason, and the quit deactivates the fonts
// activated until quit on the main thread instead.
#include "../activation/fontconfigview.h"
#include "../library/modeltestutil.h"
#include "addresslimit.h"

#include "activation/fontcontroller.h"
#include "library/activationtypes.h"
#include "library/fontcontainer.h"
#include "shell/appcontroller.h"
#include "shell/backupcontroller.h"
#include "shell/quitcontroller.h"
#include "shell/startuploader.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace withoutthreads_test {

namespace {

// Gathers failed conditions as text inside the child process, where a gtest expectation would not
// reach the parent's result. The text is the return value of the child's body, and an empty one
// means that everything held.
struct Findings
{
    std::string text;
    void expect(bool holds, const std::string &what)
    {
        if (!holds)
            text += what + "; ";
    }
};

} // namespace

TEST(ShellWithoutThreads, TheLoaderAndABackupThatCannotStartSaySo)
{
    const AddressLimit::ChildEnd end = AddressLimit::runInChild([] {
        // The library and the folder are made while threads can still be started; the limit comes
        // after them.
        createdSharedLibrary();
        QTemporaryDir destination;
        // A text that is not empty says why the limit could not be set up, and it ends the child
        // before anything is tested.
        if (std::string refused = AddressLimit::leaveNoRoomForThreads(); !refused.empty())
            return refused;
        Findings found;
        StartupLoader loader;
        bool loadedControllers = false;
        found.expect(!loader.start({}, [&] { loadedControllers = true; }), "the loader said it started");
        found.expect(!loader.isRunning() && !loadedControllers, "the loader is taken for running");
        found.expect(!loader.startAnalysis() && !loader.isAnalysing(), "the analysis said it started");
        // Joining a loader that never started has to return at once.
        loader.join();

        BackupController &backups = BackupController::sharedController();
        // Stays empty until the signal arrives, which tells a backup that never ended from one
        // that ended with an error.
        std::optional<BackupController::Result> result;
        QObject::connect(&backups, &BackupController::backupFinished,
                         [&](const BackupController::Result &r) { result = r; });
        BackupController::Options options;
        options.destinationFolder = destination.path();
        options.configBackup = true;
        backups.createBackup(options);
        // Delivers events already posted to this thread, so a result reported that way arrives
        // without a running event loop.
        QCoreApplication::sendPostedEvents();
        // The order matters: result is read only once it is known to hold a value.
        found.expect(result && !result->ok && result->error.contains(QLatin1String("did not let Typarium")),
                     "the backup did not end with the reason");
        found.expect(!backups.isRunning(), "the backup is taken for running");
        return found.text;
    });
    EXPECT_TRUE(AddressLimit::endedWell(end)) << AddressLimit::describe(end);
}

TEST(ShellWithoutThreads, TheQuitDeactivatesTheFontsActivatedUntilQuitOnTheMainThread)
{
    const AddressLimit::ChildEnd end = AddressLimit::runInChild([] {
        createdSharedLibrary();
        FontController &engine = FontController::sharedController();
        // Imported before the limit is set, so a failure here is a matter of the fixture and not
        // of the missing threads.
        const FontContainerPtr font = importFile(copyToHome("TypariumTest-Regular.ttf"));
        if (!font)
            return std::string("the fixture was not imported");
        if (std::string refused = AddressLimit::leaveNoRoomForThreads(); !refused.empty())
            return refused;
        Findings found;
        found.expect(engine.activateContainers({font}, true, int(ActivationSetTillQuit)) && font->isActive(),
                     "the font was not activated until quit");
        // Ends the starting-up state before the quit is requested.
        AppController::sharedController()._setIsStartingUp(false);
        QuitController quit;
        bool confirmed = false;
        QObject::connect(&quit, &QuitController::quitConfirmed, [&] { confirmed = true; });
        // The quit answers "later" even without a thread; the confirmation follows through the
        // posted events, so the signal has to be connected before this call.
        found.expect(quit.applicationShouldTerminate() == QuitController::QuitLater, "the quit did not wait");
        QCoreApplication::sendPostedEvents();
        found.expect(confirmed, "the quit was never confirmed");
        // Looked at only after the confirmation, by which time the font has to be inactive.
        found.expect(!font->isActive(), "the font outlived the quit");
        return found.text;
    });
    EXPECT_TRUE(AddressLimit::endedWell(end)) << AddressLimit::describe(end);
}

} // namespace withoutthreads_test
