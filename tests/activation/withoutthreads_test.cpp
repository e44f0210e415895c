// The library engine in a process the system refuses new threads (an address-space limit):
// an import or a removal that cannot start its worker tells the user and leaves nothing
// counted, locked or written; an activation, whose queue has no thread, runs on its caller.
#include "addresslimit.h"
#include "fontconfigview.h"
#include "importtestsupport.h"

#include <gtest/gtest.h>

namespace withoutthreads_test {

namespace {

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

TEST(EngineWithoutThreads, ImportAndRemovalSayTheyCannotStartAndActivationRunsOnItsCaller)
{
    const AddressLimit::ChildEnd end = AddressLimit::runInChild([] {
        ImportTestLibrary library;
        ScriptedPrompt prompt;
        FontController &engine = FontController::sharedController();
        const FontContainerPtr kept = importFile(copyToHome("TypariumTest-Regular.ttf"));
        const QString fresh = copyToHome("TypariumSans-Bold.otf");
        if (!kept)
            return std::string("the fixture was not imported");
        if (std::string refused = AddressLimit::leaveNoRoomForThreads(); !refused.empty())
            return refused;
        Findings found;
        const auto alerted = [&](const char *title) {
            // The alert is queued to this (the main) thread.
            QCoreApplication::sendPostedEvents();
            return prompt.alerts.contains(QString::fromLatin1(title));
        };

        found.expect(!engine.loadFontsForPaths({fresh}, library.sets, nullptr, nullptr),
                     "the import said it started");
        found.expect(alerted("The fonts could not be imported."), "the import failed silently");
        found.expect(!engine.isWorking(), "the import is still counted");
        found.expect(!engine.containerForPath(fresh)
                         && countOf(QStringLiteral("SELECT COUNT(*) FROM containers WHERE path = '%1';")
                                        .arg(fresh))
                                == 0,
                     "the import wrote something");

        found.expect(engine.activateContainers({kept}, true), "the activation was refused");
        found.expect(kept->isActive(), "the font was not activated");
        found.expect(!engine.isActivatingOrDeactivatingFonts(), "the activation is still counted");
        engine.deactivateContainers({kept}, true);
        found.expect(!kept->isActive(), "the font was not deactivated");

        found.expect(!engine.removeContainers({kept}), "the removal said it started");
        found.expect(alerted("The fonts could not be removed."), "the removal failed silently");
        found.expect(!engine.isWorking(), "the removal is still counted");
        found.expect(engine.containerForPath(kept->path()) != nullptr, "the font was removed all the same");
        return found.text;
    });
    EXPECT_TRUE(AddressLimit::endedWell(end)) << AddressLimit::describe(end);
}

} // namespace withoutthreads_test
