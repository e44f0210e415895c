// Activation through the library model: the model steps of containers and faces, the
// engine's registration with fontconfig, the activation sets and the state rows; platform
// font objects of faces; the user's values.
#include "../library/modeltestutil.h"
#include "testenv.h"

#include "additions/localization.h"
#include "library/fontadditions.h"
#include "platform/fontmanager.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include <algorithm>

namespace modelactivation_test {

namespace {

QString fixture(const char *name) { return QString::fromStdString(TestPaths::fixture(name)); }
QString home() { return QString::fromLocal8Bit(qgetenv("HOME")); }
QString libraryFile() { return DBController::sharedController().databasePath(); }

// A copy of the fixture in the private HOME (on the same file system as the folders).
QString copyToHome(const char *name, const QString &sub = QStringLiteral("Fonts"))
{
    const QString dir = home() + QLatin1Char('/') + sub;
    QDir().mkpath(dir);
    const QString target = dir + QLatin1Char('/') + QString::fromLatin1(name);
    // QFile::copy refuses to overwrite, so a copy left by an earlier call is removed first.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(fixture(name), target)) << name;
    // The copy inherits the permissions of the fixture, which may be read-only; a test that
    // overwrites its copy needs write access.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// What another program sees: PostScript names of the faces fontconfig lists.
QStringList fcPostScriptNames(const QString &pattern = QStringLiteral(":"))
{
    QProcess process;
    process.start(QStringLiteral("fc-list"),
                  {pattern, QStringLiteral("--format"), QStringLiteral("%{postscriptname}\n")});
    EXPECT_TRUE(process.waitForFinished(60000));
    QStringList names = QString::fromUtf8(process.readAllStandardOutput())
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Fonts installed on the machine are filtered out by the prefix. Sorting makes the result
    // comparable with a literal list, so expected lists must be in sorted order. With duplicates
    // removed, a name shared by two files, as TypariumSans-Bold is by the .otf and the .pfb,
    // appears once.
    names.removeIf([](const QString &name) { return !name.startsWith(QLatin1String("Typarium")); });
    names.sort();
    names.removeDuplicates();
    return names;
}

// fc-match answers with the nearest font even when nothing fits the pattern, so a result means
// something only when compared with the exact expected name.
QString fcMatchPostScriptName(const QString &pattern)
{
    QProcess process;
    process.start(QStringLiteral("fc-match"),
                  {pattern, QStringLiteral("--format"), QStringLiteral("%{postscriptname}")});
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Collects what the model steps decide: containers whose file is to be registered or removed,
// faces that changed, and single faces to switch on or off. The model steps fill it and one call
// to the engine then carries it out.
struct Request
{
    FontContainerSet containers;
    FontPtrSet changedFonts;
    FontDescriptorList toEnable;
    FontDescriptorList toDisable;
};

// Activation takes two phases: each container records its changes in the request, then the engine
// applies them together. The result tells whether a model step accepted, not whether fontconfig
// did: a damaged file can give true here and still stay inactive.
bool activate(const FontContainerList &containers, bool permanently, int setType = 0)
{
    Request r;
    bool any = false;
    // The compound assignment does not short-circuit, so each container's step runs even after an
    // earlier one has accepted.
    for (const FontContainerPtr &c : containers)
        any |= c->activatePermanently(permanently, r.containers, r.changedFonts, r.toEnable,
                                      r.toDisable, {});
    FontController::sharedController()._activateSemiactivatedContainers(
        r.containers, r.changedFonts, r.toEnable, r.toDisable, false, false, false, setType);
    return any;
}

// Mirrors activate() with the two deactivation steps. It returns false when no container had
// anything to switch off, though the engine is still called with the empty request.
bool deactivate(const FontContainerList &containers)
{
    Request r;
    bool any = false;
    for (const FontContainerPtr &c : containers)
        any |= c->deactivateByAddingToSet(r.containers, r.changedFonts, r.toDisable);
    FontController::sharedController()._deactivateSemideactivatedContainers(
        r.containers, r.changedFonts, r.toDisable);
    return any;
}

// The faces of one request, through the face steps.
Request activateFaces(const FontList &fonts)
{
    Request r;
    // Each face is told which others are requested with it, so that they are not put on the
    // disable list. For a collection of regular and italic, requesting the italic alone lists the
    // regular in toDisable, while requesting both leaves that list empty.
    const FontPtrSet requested(fonts.begin(), fonts.end());
    for (const FontPtr &font : fonts)
        font->activatePermanently(false, r.containers, r.changedFonts, r.toEnable, r.toDisable,
                                  requested);
    FontController::sharedController()._activateSemiactivatedContainers(
        r.containers, r.changedFonts, r.toEnable, r.toDisable);
    return r;
}

// The returned request shows how far the step reached: containers stays empty while another face
// of the file is active, and holds the container once the last face goes.
Request deactivateFace(const FontPtr &font)
{
    Request r;
    font->deactivateByAddingToSet(r.containers, r.changedFonts, r.toDisable);
    FontController::sharedController()._deactivateSemideactivatedContainers(
        r.containers, r.changedFonts, r.toDisable);
    return r;
}

// Gives the two columns as "activate|count", for example "1|1" after a first permanent activation,
// or an empty string when there is no such row.
QString containerRow(const FontContainerPtr &c)
{
    return sqliteLines(libraryFile(),
                       QStringLiteral("SELECT activate, count FROM containers WHERE containerID = %1;")
                           .arg(c->containerID()))
        .value(0);
}

QStringList disabledFaces()
{
    return sqliteLines(libraryFile(), QStringLiteral("SELECT psName FROM fonts WHERE disable = 1 "
                                                     "ORDER BY psName;"));
}

bool inSet(const FontContainerList &set, const FontContainerPtr &c) { return set.contains(c); }

// Reruns the current test in a GUI application (platform fonts need one).
bool rerunInGuiApplication(const char *filter)
{
    // Ends the recursion: the child process runs the same test with a GUI application and gets
    // false here, so it goes on to the test body. The parent gets true and must return at once.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    QProcess self;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TYPARIUM_TEST_GUI"), QStringLiteral("1"));
    // The offscreen platform lets the GUI application start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    self.setProcessEnvironment(env);
    self.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    EXPECT_TRUE(self.waitForFinished(120000));
    // A failure inside the child shows up only through its exit code, so its output is attached to
    // the message.
    EXPECT_EQ(self.exitCode(), 0) << self.readAllStandardOutput().toStdString();
    return true;
}

} // namespace

// Runs the whole cycle for three containers, first permanently and then for the session, and
// compares four views after each step: the model, the engine's sets, the font manager's scope and
// the stored row. fontconfig is asked from outside the process.
TEST(ModelActivation, ActivatesPermanentlyAndForTheSessionForEveryProgram)
{
    createdSharedLibrary();
    FontController &engine = FontController::sharedController();
    // The metrics file is placed beside the Type 1 program, under the same base name, before that
    // program is imported.
    copyToHome("TypariumSans-Bold.afm");
    const FontContainerList containers = {importFile(copyToHome("TypariumTest-Regular.ttf")),
                                          importFile(copyToHome("TypariumSans-Bold.otf")),
                                          importFile(copyToHome("TypariumPair.ttc"))};
    for (const FontContainerPtr &c : containers)
        ASSERT_TRUE(c);
    const QStringList everyFace = {"TypariumPair-Italic", "TypariumPair-Regular",
                                   "TypariumSans-Bold", "TypariumTest-Regular"};
    // Nothing may be listed beforehand, or the checks after activation would prove nothing.
    ASSERT_TRUE(fcPostScriptNames().isEmpty());

    // A Type 1 program (format 9) is activated like the others, its metrics file linked
    // along; the engine registers such a file for a caller that asks, too.
    const FontContainerPtr type1 = importFile(copyToHome("TypariumSans-Bold.pfb"));
    ASSERT_TRUE(type1);
    ASSERT_EQ(type1->formatType(), kFormatPostScriptWin);
    EXPECT_TRUE(activate({type1}, true));
    EXPECT_TRUE(type1->canDeactivateNonSystemFont());
    EXPECT_EQ(fcPostScriptNames(), QStringList{QStringLiteral("TypariumSans-Bold")});
    EXPECT_TRUE(deactivate({type1}));
    EXPECT_TRUE(fcPostScriptNames().isEmpty());
    QSet<QString> failed;
    // This goes straight to the engine by path, without the container's model step, so it tests
    // the registration alone.
    engine._activateURLs({type1->path()}, FontManagerScope::Persistent, failed);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(fcPostScriptNames(), QStringList{QStringLiteral("TypariumSans-Bold")});
    FontController::_deactivateFontURLs({type1->path()});
    // The .pfb must be gone before the loop: it has the same PostScript name as the .otf, and the
    // list of names could not tell the two apart.
    EXPECT_TRUE(fcPostScriptNames().isEmpty());

    for (const bool permanently : {true, false}) {
        SCOPED_TRACE(permanently ? "permanently" : "session");
        ASSERT_TRUE(activate(containers, permanently));
        EXPECT_EQ(fcPostScriptNames(), everyFace);
        // The italic lives in the same file as the regular, so this shows that fontconfig tells
        // the faces of a collection apart.
        EXPECT_EQ(fcMatchPostScriptName(QStringLiteral("Typarium Pair:italic")),
                  QStringLiteral("TypariumPair-Italic"));
        for (const FontContainerPtr &c : containers) {
            EXPECT_TRUE(c->isActive());
            EXPECT_EQ(c->isActivePermanently(), permanently);
            EXPECT_EQ(c->stateForContainerActivity(), ContainerActivityStateActive);
            // Without a preference a session activation lasts until quit.
            EXPECT_EQ(inSet(engine.containersActivatedPermanently(), c), permanently);
            EXPECT_EQ(inSet(engine.containersActivatedTillQuit(), c), !permanently);
            EXPECT_EQ(FontManager::sharedManager().scopeForFile(c->path()),
                      permanently ? FontManagerScope::Persistent
                                  : FontManagerScope::SessionUntilQuit);
            // A local session activation is stored as not active.
            EXPECT_EQ(containerRow(c), QStringLiteral("%1|%2").arg(permanently ? 1 : 0)
                                           .arg(permanently ? 1 : 2));
            // The count carries over from pass to pass: the permanent pass gives 1 and the row
            // "1|1", the session pass gives 2 and the row "0|2".
            EXPECT_EQ(c->activationCount(), permanently ? 1 : 2);
        }
        // Everything active already: the step refuses.
        Request again;
        EXPECT_FALSE(containers.first()->activatePermanently(
            true, again.containers, again.changedFonts, again.toEnable, again.toDisable, {}));
        // A refused step must leave the request untouched, or the engine would register the file
        // again.
        EXPECT_TRUE(again.containers.empty());

        ASSERT_TRUE(deactivate(containers));
        EXPECT_TRUE(fcPostScriptNames().isEmpty());
        for (const FontContainerPtr &c : containers) {
            EXPECT_FALSE(c->isActive());
            EXPECT_EQ(FontManager::sharedManager().scopeForFile(c->path()), FontManagerScope::None);
            EXPECT_FALSE(inSet(engine.containersActivatedPermanently(), c));
            EXPECT_FALSE(inSet(engine.containersActivatedTillQuit(), c));
            // Only the first column is compared, because the count differs between the passes and
            // deactivation does not reset it to a fixed value.
            EXPECT_TRUE(containerRow(c).startsWith(QStringLiteral("0|")));
        }
        // Nothing active: refused.
        EXPECT_FALSE(deactivate(containers));
    }
}

// Moves one active container from set to set and checks that the font manager's scope follows each
// time, without the font being switched off in between.
TEST(ModelActivation, SessionSetFollowsThePreferenceAndMovesBetweenScopes)
{
    createdSharedLibrary();
    FontController &engine = FontController::sharedController();
    FontManager &manager = FontManager::sharedManager();
    const FontContainerPtr c = importFile(copyToHome("TypariumTest-Regular.ttf"));
    ASSERT_TRUE(c);
    // The value 1 sends a session activation to the set that lasts until log out; without a
    // preference it lands in the one that lasts until quit.
    UserDefaults::standardUserDefaults().setInteger(1, QStringLiteral("activationStyle"));
    ASSERT_TRUE(activate({c}, false));
    EXPECT_TRUE(inSet(engine.containersActivatedTillLogOut(), c));
    EXPECT_EQ(manager.scopeForFile(c->path()), FontManagerScope::Session);

    engine.moveActivatedFontsAndContainers({}, {c}, ActivationSetTillQuit);
    EXPECT_TRUE(inSet(engine.containersActivatedTillQuit(), c));
    EXPECT_FALSE(inSet(engine.containersActivatedTillLogOut(), c));
    EXPECT_EQ(manager.scopeForFile(c->path()), FontManagerScope::SessionUntilQuit);

    // This move names faces instead of the container, and the container goes along with them.
    engine.moveActivatedFontsAndContainers(c->fonts(), {}, ActivationSetPermanent);
    EXPECT_TRUE(c->isActivePermanently());
    EXPECT_TRUE(inSet(engine.containersActivatedPermanently(), c));
    // The container must leave its old set on a move, as it may be in one of the sets at a time
    // here.
    EXPECT_TRUE(engine.containersActivatedTillQuit().isEmpty());
    EXPECT_EQ(manager.scopeForFile(c->path()), FontManagerScope::Persistent);
    EXPECT_TRUE(containerRow(c).startsWith(QStringLiteral("1|")));
    EXPECT_EQ(fcPostScriptNames(), QStringList{QStringLiteral("TypariumTest-Regular")});
    // Other types do nothing.
    engine.moveActivatedFontsAndContainers({}, {c}, 63);
    EXPECT_TRUE(inSet(engine.containersActivatedPermanently(), c));

    // Quit and removal: gone for every program, the sets and the row left alone.
    FontController::_deactivateContainersWithoutModifyingDatabase({c}, true);
    // Model and database now differ on purpose: the container is inactive in memory while its row
    // still says active, which is the state a later load reads.
    EXPECT_FALSE(c->isActive());
    EXPECT_TRUE(fcPostScriptNames().isEmpty());
    EXPECT_TRUE(inSet(engine.containersActivatedPermanently(), c));
    EXPECT_TRUE(containerRow(c).startsWith(QStringLiteral("1|")));
}

// Separates two kinds of refusal: fontconfig rejecting a file that the model accepted, and the
// model step turning a container down before the engine has anything to do.
TEST(ModelActivation, AFileFontconfigRefusesStaysInactiveAndOutsideTheSets)
{
    createdSharedLibrary();
    FontController &engine = FontController::sharedController();
    const FontContainerPtr good = importFile(copyToHome("TypariumTest-Regular.ttf"));
    const QString damagedPath = copyToHome("TypariumSans-Bold.otf");
    // Imported while still intact, so the container is a normal one; the damage is done afterwards
    // under the same path.
    const FontContainerPtr damaged = importFile(damagedPath);
    ASSERT_TRUE(good && damaged);
    {
        // The inner block closes the file, so the new bytes are written out before the activation
        // reads it.
        QFile file(damagedPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(2048, 'x'));
    }
    // True although one file will fail: the model step accepts both, and the failure surfaces only
    // in the engine. The good file must not be held back by the damaged one.
    ASSERT_TRUE(activate({good, damaged}, true));
    EXPECT_TRUE(good->isActivePermanently());
    EXPECT_FALSE(damaged->isActive());
    EXPECT_FALSE(inSet(engine.containersActivatedPermanently(), damaged));
    EXPECT_TRUE(inSet(engine.containersActivatedPermanently(), good));
    EXPECT_TRUE(containerRow(damaged).startsWith(QStringLiteral("0|")));
    // A failed activation is not counted, neither here nor as active in the row.
    EXPECT_EQ(damaged->activationCount(), 0);
    EXPECT_EQ(fcPostScriptNames(), QStringList{QStringLiteral("TypariumTest-Regular")});

    // A missing file and a web font are refused by the model step itself.
    const FontContainerPtr web = importFile(copyToHome("TypariumWeb-Regular.woff"));
    ASSERT_TRUE(web);
    QFile::remove(damagedPath);
    // False needs both to refuse, since one acceptance would be enough for true.
    EXPECT_FALSE(activate({damaged, web}, true));
    EXPECT_FALSE(web->canActivateOrDeactivateContainedFonts());
}

// Walks one collection through its states: one face on, both on, one off, none on, both on at
// once. The file is registered when the first face goes on and removed when the last goes off; in
// between only face descriptors change.
TEST(ModelActivation, FacesOfACollectionAreSwitchedOneByOne)
{
    createdSharedLibrary();
    const FontContainerPtr pair = importFile(copyToHome("TypariumPair.ttc"));
    ASSERT_TRUE(pair);
    const FontPtr regular = pair->fontWithPsName(QStringLiteral("TypariumPair-Regular"));
    const FontPtr italic = pair->fontWithPsName(QStringLiteral("TypariumPair-Italic"));
    ASSERT_TRUE(regular && italic);

    // The italic alone: the file is registered and the regular stays off.
    Request r = activateFaces({italic});
    EXPECT_EQ(r.containers.size(), 1u);
    // Registering the file would bring in both faces, so the one not asked for is disabled
    // explicitly by path and PostScript name.
    EXPECT_EQ(r.toDisable, (FontDescriptorList{{pair->path(), regular->psName()}}));
    EXPECT_TRUE(italic->isActive());
    EXPECT_FALSE(regular->isActive());
    EXPECT_EQ(pair->stateForContainerActivity(), ContainerActivityStateMixed);
    EXPECT_EQ(pair->numberOfActiveFonts(), 1);
    EXPECT_EQ(fcPostScriptNames(), QStringList{QStringLiteral("TypariumPair-Italic")});
    EXPECT_EQ(disabledFaces(), QStringList{QStringLiteral("TypariumPair-Regular")});

    // The regular too: enabled through its descriptor; the file stays registered.
    r = activateFaces({regular});
    // No container in the request means that the file's registration is not touched.
    EXPECT_TRUE(r.containers.empty());
    EXPECT_EQ(r.toEnable, (FontDescriptorList{{pair->path(), regular->psName()}}));
    EXPECT_EQ(fcPostScriptNames().size(), 2);
    EXPECT_TRUE(disabledFaces().isEmpty());

    // Switching one face off rejects that face only; the last one takes the file away.
    r = deactivateFace(regular);
    EXPECT_TRUE(r.containers.empty());
    EXPECT_EQ(fcPostScriptNames(), QStringList{QStringLiteral("TypariumPair-Italic")});
    // The regular is rejected by its descriptor while the file remains registered for the italic.
    EXPECT_FALSE(FontManager::sharedManager().isFontEnabled({pair->path(), regular->psName()}));
    r = deactivateFace(italic);
    // The italic was the last active face, so this time the container itself is in the request.
    EXPECT_EQ(r.containers.size(), 1u);
    EXPECT_FALSE(pair->isActive());
    EXPECT_TRUE(fcPostScriptNames().isEmpty());

    // Both faces in one request: neither is disabled.
    r = activateFaces({regular, italic});
    EXPECT_TRUE(r.toDisable.isEmpty());
    EXPECT_EQ(fcPostScriptNames().size(), 2);
}

// Prepares three containers in different states, then loads them into a second controller: a
// permanent collection with one face off, a session activation, and a permanent one whose link is
// gone.
TEST(ModelActivation, StateAndSetsComeBackAtTheNextStart)
{
    createdSharedLibrary();
    FontManager &manager = FontManager::sharedManager();
    const FontContainerPtr pair = importFile(copyToHome("TypariumPair.ttc"));
    const FontContainerPtr test = importFile(copyToHome("TypariumTest-Regular.ttf"));
    const FontContainerPtr sans = importFile(copyToHome("TypariumSans-Bold.otf"));
    ASSERT_TRUE(pair && test && sans);
    ASSERT_TRUE(activate({pair}, true));
    deactivateFace(pair->fontWithPsName(QStringLiteral("TypariumPair-Italic")));
    // Set after the collection was activated; it decides where the session activation of the next
    // line goes.
    UserDefaults::standardUserDefaults().setInteger(1, QStringLiteral("activationStyle"));
    ASSERT_TRUE(activate({test}, false));
    // The permanent link vanished while the application was not running.
    ASSERT_TRUE(activate({sans}, true));
    // Removes the link in the persistent folder, not the imported file, which stays in the private
    // HOME.
    QFile::remove(QDir(manager.persistentFolder()).entryInfoList({"*Sans*"}, QDir::Files).value(0).filePath());

    // What the start-up does: the library from the database, then what fontconfig lists.
    FontController reloaded;
    // A new controller starts without the shared one's objects, so what it knows comes from the
    // database. The refresh comes second because it matches the registered files against the
    // containers loaded here.
    DBController::sharedController()._loadAllFontsFromDB(&reloaded);
    reloaded.__refreshAndImportActiveFontsAndDeactivateServerFontsIfNeeded();
    const FontContainerPtr pairAgain = reloaded.containerForPath(pair->path());
    const FontContainerPtr testAgain = reloaded.containerForPath(test->path());
    const FontContainerPtr sansAgain = reloaded.containerForPath(sans->path());
    ASSERT_TRUE(pairAgain && testAgain && sansAgain);
    EXPECT_TRUE(pairAgain->isActivePermanently());
    // Restoring is not an activation by the user, so the count stays at 1.
    EXPECT_EQ(pairAgain->activationCount(), 1);
    EXPECT_TRUE(pairAgain->fontWithPsName(QStringLiteral("TypariumPair-Italic"))->isDisabled());
    EXPECT_TRUE(pairAgain->fontWithPsName(QStringLiteral("TypariumPair-Regular"))->isActive());
    EXPECT_TRUE(inSet(reloaded.containersActivatedPermanently(), pairAgain));
    // The row of a session activation says inactive, so this state can only come from the file
    // still being registered.
    EXPECT_TRUE(testAgain->isActive());
    EXPECT_FALSE(testAgain->isActivePermanently());
    EXPECT_TRUE(inSet(reloaded.containersActivatedTillLogOut(), testAgain));
    // Here it is the other way round: the row says permanent while the link is missing, and the
    // refresh registers the file again.
    EXPECT_TRUE(sansAgain->isActivePermanently());
    EXPECT_EQ(manager.scopeForFile(sans->path()), FontManagerScope::Persistent);
    EXPECT_EQ(fcPostScriptNames(), (QStringList{"TypariumPair-Regular", "TypariumSans-Bold",
                                                "TypariumTest-Regular"}));
}

// Checks the rows in memory before they are written, then their effect on the database. The two
// branches exclude each other: session activations write a row per face, a permanent one with no
// face disabled writes a single entry for the container.
TEST(ModelActivation, StateRowsOfSessionAndPermanentActivations)
{
    createdSharedLibrary();
    const FontContainerPtr pair = importFile(copyToHome("TypariumPair.ttc"));
    ASSERT_TRUE(pair);
    const qint64 id = qint64(pair->containerID());
    ActivationStateRows rows;
    pair->___setIsActive(true, false);
    // Three days and five seconds: 86400 * 3 + 5 = 259205, chosen so that the cut to whole days
    // can be seen below.
    pair->___increaseActivationCountAndSetLastActivationDate(86400 * 3 + 5);
    pair->_appendStateUpdateToRows(rows);
    // A session activation: stored as inactive, each face with its own state.
    EXPECT_EQ(rows.containers, (QList<QVariantList>{{0, qint64(1), qint64(259205), id}}));
    // One row for each of the two faces of the collection.
    ASSERT_EQ(rows.facesByRowID.size(), 2);
    EXPECT_EQ(rows.facesByRowID.at(0).at(0), QVariant(0));
    EXPECT_TRUE(rows.allFacesEnabled.isEmpty());
    // The time is cut down to the start of the day: 259205 - 5 = 259200, which is 3 * 86400.
    EXPECT_EQ(pair->truncatedLastActivated(), 259200);

    // The rows written: a face stored as disabled is enabled again, the others left alone.
    DBController &db = DBController::sharedController();
    // Both faces are disabled behind the model's back, so that the written rows have something to
    // correct.
    ASSERT_TRUE(db.executeSqlQuery(
        QStringLiteral("UPDATE fonts SET disable = 1 WHERE containerID = %1;").arg(id)));
    ASSERT_TRUE(db.executeRowBatchesByAddingTransaction(rows.batches()));
    EXPECT_EQ(containerRow(pair), QStringLiteral("0|1"));
    EXPECT_TRUE(disabledFaces().isEmpty());

    // Appending adds to what is already there, so the session rows are cleared before the
    // permanent ones are collected.
    rows = {};
    pair->___setIsActive(true, true);
    pair->_appendStateUpdateToRows(rows);
    EXPECT_EQ(rows.containers.value(0).value(0), QVariant(1));
    EXPECT_EQ(rows.allFacesEnabled, (QList<QVariantList>{{id}}));
    EXPECT_TRUE(rows.facesByRowID.isEmpty());
    ASSERT_TRUE(db.executeSqlQuery(
        QStringLiteral("UPDATE fonts SET disable = 1 WHERE containerID = %1;").arg(id)));
    ASSERT_TRUE(db.executeRowBatchesByAddingTransaction(rows.batches()));
    // Setting the state flag does not raise the count, which is still the 1 from above.
    EXPECT_EQ(containerRow(pair), QStringLiteral("1|1"));
    EXPECT_TRUE(disabledFaces().isEmpty());
    // Not active: the permanent flag is masked.
    pair->___setIsActive(false, true);
    EXPECT_FALSE(pair->isActivePermanently());
}

// Follows a face from its descriptor to a platform font, then takes away the conditions one at a
// time: the file holds another font, the face is missing or broken, the file is gone.
TEST(ModelActivation, PlatformFontsOfFaces)
{
    // The parent process stops here, as the child has already run the body.
    if (rerunInGuiApplication("ModelActivation.PlatformFontsOfFaces"))
        return;
    createdSharedLibrary();
    const FontContainerPtr pair = importFile(copyToHome("TypariumPair.ttc"));
    const QString testPath = copyToHome("TypariumTest-Regular.ttf");
    const FontContainerPtr test = importFile(testPath);
    ASSERT_TRUE(pair && test);
    const FontPtr italic = pair->fontWithPsName(QStringLiteral("TypariumPair-Italic"));
    const FontPtr regular = test->firstFont();

    // A face of a collection is named by its PostScript name; a one-face file by the file.
    EXPECT_EQ(FontAdditions::fontDescriptorWithURL(pair->path(), *italic)->postScriptName,
              italic->psName());
    EXPECT_TRUE(FontAdditions::fontDescriptorWithURL(testPath, *regular)->postScriptName.isEmpty());
    EXPECT_EQ(FontAdditions::fontDescriptorForEnablingOrDisablingWithPath(testPath, QString()),
              (FontFileDescriptor{testPath, QString()}));

    const QRawFont own = italic->generateCTFontWithSize(0);
    ASSERT_TRUE(own.isValid());
    EXPECT_EQ(FontAdditions::postScriptNameOfRawFont(own), italic->psName());
    EXPECT_EQ(italic->generateCTFontWithSize(24).pixelSize(), 24);
    EXPECT_TRUE(italic->isEqualToCTFontRef(own));
    // The order of the faces is not assumed. If the first face is the italic itself, it would
    // rightly equal the font, so the comparison is replaced by false.
    EXPECT_FALSE(pair->firstFont() == italic ? false
                                             : pair->firstFont()->isEqualToCTFontRef(own));
    italic->updateAscenderAndDescender();
    // The ascender is read after the update above, which takes the measurements from the platform
    // font.
    EXPECT_GT(italic->ascenderForPointSize(10), 0);

    // The file now holds another font: no platform font.
    QFile::remove(testPath);
    ASSERT_TRUE(QFile::copy(fixture("TypariumSans-Bold.otf"), testPath));
    EXPECT_FALSE(FontAdditions::fontWithFont(regular, QString(), 12).isValid());
    // A broken face, or none, gives none without reading.
    EXPECT_FALSE(FontAdditions::fontWithFont(nullptr, testPath, 12).isValid());
    const char *row[21] = {"1", "x.ttf", "Broken-Face", nullptr, nullptr, nullptr, nullptr, "1",
                           "0", nullptr, "0", "0.8", "0.2", "0", nullptr, nullptr, nullptr,
                           nullptr, "0", "0", "7"};
    const FontPtr broken = Font::fontFromPlainArray(row, 21);
    ASSERT_TRUE(broken && broken->_isBroken());
    // The path holds a valid font at this point, so the refusal is due to the face and not to the
    // file.
    EXPECT_FALSE(FontAdditions::fontWithFont(broken, testPath, 12).isValid());
    // A face whose file is gone loses its font.
    QFile::remove(pair->path());
    // The same call succeeded earlier in this test, so the font is not kept from then but depends
    // on the file being there.
    EXPECT_FALSE(italic->generateCTFontWithSize(0).isValid());
}

TEST(ModelActivation, UserValuesWithAndWithoutABatch)
{
    createdSharedLibrary();
    const FontContainerPtr test = importFile(copyToHome("TypariumTest-Regular.ttf"));
    const FontContainerPtr pair = importFile(copyToHome("TypariumPair.ttc"));
    ASSERT_TRUE(test && pair);
    const QString db = libraryFile();

    // At once: one statement for the container and one for its only face.
    test->setComment(QStringLiteral("it's mine"));
    // The apostrophe in the text checks that the value is quoted correctly in the SQL statement.
    EXPECT_EQ(sqliteLines(db, QStringLiteral("SELECT comment FROM containers WHERE containerID = %1;")
                                  .arg(test->containerID())),
              QStringList{QStringLiteral("it's mine")});
    // For a container with one face, the comment reaches that face as well.
    EXPECT_EQ(test->firstFont()->comment(), QStringLiteral("it's mine"));

    // With a batch nothing runs until the caller runs the text.
    QString batch;
    // Given a batch, the setters change the objects at once but only append their SQL to the text.
    // Memory and database therefore differ until the caller runs it.
    pair->setRating(4, &batch);
    pair->setLabelColorID(3, &batch);
    pair->setComment(QStringLiteral("pair"), &batch);
    EXPECT_EQ(pair->rating(), 4);
    EXPECT_EQ(pair->labelColorID(), 3);
    EXPECT_TRUE(sqliteLines(db, QStringLiteral("SELECT psName FROM fonts WHERE rating = 4;")).isEmpty());
    // Each line has to be a complete statement, so that the text of several setters can be joined
    // and run as one.
    for (const QString &line : batch.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(line.endsWith(QLatin1Char(';'))) << line.toStdString();
    ASSERT_TRUE(DBController::sharedController().executeSqlQueryByAddingTransaction(batch));
    // Two matches, because a rating and a label set on the container are stored for both of its
    // faces.
    EXPECT_EQ(sqliteLines(db, QStringLiteral("SELECT COUNT(*) FROM fonts WHERE rating = 4 AND "
                                             "labelColorID = 3;")),
              QStringList{QStringLiteral("2")});

    // Mixed labels, highest rating.
    pair->firstFont()->setLabelColorID(5);
    pair->firstFont()->setRating(5);
    // The faces now have labels 5 and 3, which gives -1 for mixed, and ratings 5 and 4, of which
    // the container reports the higher.
    EXPECT_EQ(pair->labelColorID(), -1);
    EXPECT_EQ(pair->labelColorAsString(), localizedString("Multiple Labels"));
    EXPECT_EQ(pair->rating(), 5);

    // Counts and dates.
    EXPECT_EQ(pair->activationCountAsString(), QStringLiteral("0 ") + localizedString("Times"));
    pair->___setIsActive(true, false);
    // Setting the flag alone records no date, so the date stays unknown.
    EXPECT_EQ(pair->lastActivatedAsString(), localizedString("Unknown"));
    // Nothing was counted since the "0 Times" above; an active container reports at least 1.
    EXPECT_EQ(pair->activationCount(), 1);
    EXPECT_EQ(pair->activationCountAsString(), QStringLiteral("1 ") + localizedString("Time"));
    EXPECT_EQ(pair->licenseCustomN(6), QString());

    // A server object refuses changes of the user's values.
    std::unique_ptr<PureContainer> pure = PureFontController::sharedController().pureContainerForPath(
        fixture("TypariumSans-Bold.otf").toStdString());
    ASSERT_TRUE(pure);
    const FontContainerPtr server =
        FontContainer::containerWithPureContainer(*pure, 77, QStringLiteral("server-1"));
    ASSERT_TRUE(server && server->isOnServer());
    // The setters give no sign of refusal, so the values are read back instead. The last one gets
    // a batch, to show that this way is closed too.
    server->setComment(QStringLiteral("no"));
    server->setRating(3);
    server->setLabelColorID(2, &batch);
    EXPECT_TRUE(server->comment().isEmpty());
    EXPECT_EQ(server->rating(), 0);
    EXPECT_EQ(server->firstFont()->labelColorID(), 0);
    EXPECT_FALSE(server->isNotDownloadedFromServerAndCanNotDownload());
}

} // namespace modelactivation_test
