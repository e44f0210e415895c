// The library's activation state is what every other program sees, across moves, scope
// changes and restarts.
#include "../library/modeltestutil.h"
#include "../platform/fontmanagertests.h"

#include "platform/fontmanager.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>

namespace activationintegrity_test {

namespace {

using fmtest::copyToHome;
using fmtest::home;

// The PostScript names of the faces of a family that a new fontconfig client lists.
QStringList listedFaces(const QString &family)
{
    // The format ends in a newline so that each face gives an entry of its own, and the sort in
    // the next line lets callers compare whole lists whatever order fontconfig answers in.
    QStringList names = fmtest::fcList(family, QStringLiteral("%{postscriptname}\n"));
    names.sort();
    return names;
}

// Runs one change in two halves on the calling thread: the container fills the sets and descriptor
// lists, then the engine method takes those same collections on. When deactivating, `permanently`
// and `setType` are not read, so callers may pass anything for them.
void runStep(const FontContainerPtr &container, bool activate, bool permanently, int setType)
{
    FontContainerSet containers;
    FontPtrSet changed;
    FontDescriptorList toEnable, toDisable;
    FontController &engine = FontController::sharedController();
    if (activate) {
        container->activatePermanently(permanently, containers, changed, toEnable, toDisable, {});
        engine._activateSemiactivatedContainers(containers, changed, toEnable, toDisable, false,
                                                false, false, setType);
    } else {
        container->deactivateByAddingToSet(containers, changed, toDisable);
        engine._deactivateSemideactivatedContainers(containers, changed, toDisable);
    }
}

// Takes a single face through the same two halves as runStep, starting from the face instead of
// its container, so the container's other face can stay active.
void disableFace(const FontPtr &font)
{
    FontContainerSet containers;
    FontPtrSet changed;
    FontDescriptorList toDisable;
    font->deactivateByAddingToSet(containers, changed, toDisable);
    FontController::sharedController()._deactivateSemideactivatedContainers(containers, changed,
                                                                           toDisable);
}

const QString kRegular = QStringLiteral("TypariumPair-Regular");
const QString kItalic = QStringLiteral("TypariumPair-Italic");

} // namespace

TEST(ActivationIntegrity, AMovedActiveFontStaysActiveUnderItsNewPathOnly)
{
    createdSharedLibrary();
    FontManager &manager = FontManager::sharedManager();
    const FontContainerPtr pair = importFile(copyToHome("TypariumPair.ttc"));
    ASSERT_TRUE(pair);
    runStep(pair, true, false, ActivationSetTillQuit);
    // With one of the two faces off, the move has to carry the state of each face: if the whole
    // file were enabled again at the new path, the list below would hold both names.
    disableFace(pair->fontWithPsName(kItalic));
    const QString oldPath = pair->path();
    const QString newPath = home() + QStringLiteral("/Managed/Pair.ttc");
    // QFile::rename does not create missing directories, so the target directory has to exist
    // first.
    QDir().mkpath(QFileInfo(newPath).absolutePath());
    ASSERT_TRUE(QFile::rename(oldPath, newPath));

    // The file has already moved on disk, so nothing exists at the old path when the container
    // learns the new one.
    pair->updatePathTo(newPath);
    EXPECT_TRUE(pair->isActive());
    EXPECT_EQ(manager.scopeForFile(newPath), FontManagerScope::SessionUntilQuit);
    EXPECT_EQ(manager.scopeForFile(oldPath), FontManagerScope::None);
    EXPECT_EQ(listedFaces(QStringLiteral("Typarium Pair")), QStringList{kRegular});

    // Only the regular face was still listed, so an empty list shows that deactivation reaches the
    // registration under the new path.
    runStep(pair, false, false, 0);
    EXPECT_TRUE(listedFaces(QStringLiteral("Typarium Pair")).isEmpty());
}

TEST(ActivationIntegrity, FacesDisabledBeforeAMoveToThePermanentSetStayDisabledAfterARestart)
{
    createdSharedLibrary();
    UserDefaults::standardUserDefaults().setInteger(1, QStringLiteral("activationStyle"));
    const FontContainerPtr pair = importFile(copyToHome("TypariumPair.ttc"));
    ASSERT_TRUE(pair);
    runStep(pair, true, false, ActivationSetTillLogOut);
    disableFace(pair->fontWithPsName(kItalic));
    FontController::sharedController().moveActivatedFontsAndContainers({}, {pair},
                                                                       ActivationSetPermanent);
    EXPECT_EQ(FontManager::sharedManager().scopeForFile(pair->path()), FontManagerScope::Persistent);
    EXPECT_EQ(listedFaces(QStringLiteral("Typarium Pair")), QStringList{kRegular});

    // What the start-up does: the library from the database, then what fontconfig lists.
    FontController reloaded;
    // A second controller is filled here, so the checks below read state restored from the
    // database and fontconfig, not flags left in the shared engine's objects.
    DBController::sharedController()._loadAllFontsFromDB(&reloaded);
    reloaded.__refreshAndImportActiveFontsAndDeactivateServerFontsIfNeeded();
    const FontContainerPtr again = reloaded.containerForPath(pair->path());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isActivePermanently());
    EXPECT_TRUE(again->fontWithPsName(kItalic)->isDisabled());
    EXPECT_TRUE(again->fontWithPsName(kRegular)->isActive());
}

TEST(ActivationIntegrity, AWindowsType1FontDrawsFromItsFirstFacesWebPreviewData)
{
    createdSharedLibrary();
    const QString pfb = copyToHome("TypariumSans-Bold.pfb");
    copyToHome("TypariumSans-Bold.pfm");
    const FontContainerPtr type1 = importFile(pfb);
    ASSERT_TRUE(type1);
    ASSERT_EQ(type1->formatType(), kFormatPostScriptWin);
    // "OTTO" is the tag that opens an OpenType file with CFF outlines, whereas a PFB file starts
    // with the byte 0x80, so the prefix tells converted data from the raw file.
    EXPECT_TRUE(type1->_fontDataToCreateCGFont().startsWith("OTTO"));
}

} // namespace activationintegrity_test
