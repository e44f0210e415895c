/*
 * Drives the browser's drop and drag-out code and checks what reaches the sets, the active fonts
 * and the disk. A drop on the source list takes two steps: validate() turns a Request into a
 * Decision, and acceptFiles() or acceptFonts() carries it out, while ScriptedPrompt replies to the
 * alerts in place of a user. A drag out runs through exportable(), exportName() and stage().
 * Preferences and the server seam are reached through static accessors, so a test has to set them
 * before the call that depends on them.
 */
#include "browsertestlibrary.h"

#include "../activation/fontconfigview.h"
#include "browser/dragexport.h"
#include "browser/dropvalidation.h"
#include "browser/serverseam.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "library/dbcontroller.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace listdrops_test {

namespace {

// Keeps the text of each alert and replies from a queue, so a test can check what was asked and
// choose the outcome. Each reply serves one alert: with answers = {1} the first alert gets 1 and
// later ones get 0, the reply for an empty queue. In the collection test 1 declines and 0
// proceeds.
class ScriptedPrompt : public Prompt
{
public:
    QList<int> answers;
    QStringList titles, messages;
    int alert(const QString &title, const QString &message, const QStringList &, Style) override
    {
        titles.append(title);
        messages.append(message);
        return answers.isEmpty() ? 0 : answers.takeFirst();
    }
    void beep() override {}
};

// Overrides just the import question. ServerSeam::setCurrent() takes its address, so the object
// has to live until another seam, or nullptr, is set.
struct ForbiddingServer : ServerSeam
{
    bool importDisabled() const override { return true; }
};

// Members are initialised in the order they are declared, and the later ones use the earlier:
// sources takes the address of list, ops refers to sources, and plain is made through both. Moving
// a line up would use a member before it is constructed.
struct Fixture
{
    BrowserTestLibrary lib;
    LibraryController list;
    SourcesController sources{&list};
    SourceListOperations ops{sources};
    ScriptedPrompt prompt;
    // Starts without fonts, which is why two dropped files can be checked against a stored count
    // of exactly 2.
    FontSet::Ptr plain = ops.addSet("Plain", sources.normalSetsSet(), false).item;
};


// A file that cannot be opened gives an empty array, so a missing copy compares unequal to a font
// file that has bytes.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files below the folder by name.
QMap<QString, QString> filesUnder(const QString &folder)
{
    QMap<QString, QString> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The key is the bare file name, so files of one name in two subfolders share an entry and
        // the later one stays: a/x.ttf and b/x.ttf count as 1.
        files.insert(QFileInfo(path).fileName(), path);
    }
    return files;
}

} // namespace

TEST(ListDropsTest, FilesDroppedOnTheFontListAreImportedIntoTheShownSet)
{
    Fixture f;
    QTemporaryDir dropped;
    for (const char *name : {"TypariumTest-Regular.ttf", "TypariumRestricted-Regular.ttf"})
        ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture(name)), dropped.filePath(name)));

    // Only "Fonts" and plain sets take files.
    const SourceItemPtr smart = FontSet::smartSetWithTitle("Smart", f.sources.normalSetsSet().get());
    EXPECT_TRUE(FontListDrops::acceptsFiles(f.sources.fontsSet(), false));
    EXPECT_TRUE(FontListDrops::acceptsFiles(f.plain, false));
    // The same set with the second argument turned on is refused, so the target alone does not
    // decide.
    EXPECT_FALSE(FontListDrops::acceptsFiles(f.plain, true));
    EXPECT_FALSE(FontListDrops::acceptsFiles(smart, false));
    EXPECT_FALSE(FontListDrops::acceptsFiles(f.ops.addFolder("Folder").item, false));

    // A server forbidding imports: the alert, and nothing is imported.
    ForbiddingServer forbidding;
    // Stays in force until setCurrent(nullptr) below. The later drop on the same set is expected
    // to succeed and needs the seam gone by then.
    ServerSeam::setCurrent(&forbidding);
    EXPECT_FALSE(FontListDrops::acceptFiles(f.prompt, f.plain, {dropped.path()}));
    ServerSeam::setCurrent(nullptr);
    // Comparing the whole list also proves that just one alert came up.
    EXPECT_EQ(f.prompt.titles, QStringList{"Error"});
    EXPECT_EQ(f.prompt.messages.first(), "You do not have permission to import fonts into the local library. Contact "
                                         "your system administrator for assistance.");

    // The folder as the file manager drops it: a text/uri-list.
    QMimeData data;
    // Two URLs go in and one path comes out: the web address has no local file behind it and is
    // left out.
    data.setUrls({QUrl::fromLocalFile(dropped.path()), QUrl(QStringLiteral("https://example.org/a.ttf"))});
    EXPECT_EQ(ListDrags::droppedPaths(&data), QStringList{dropped.path()});
    ASSERT_TRUE(FontListDrops::acceptFiles(f.prompt, f.plain, ListDrags::droppedPaths(&data)));
    // The import may still be under way when acceptFiles() returns, so the containers are looked
    // up after the wait.
    waitForEngine();
    const FontContainerPtr first = FontController::sharedController().containerForPath(
        dropped.filePath("TypariumTest-Regular.ttf"));
    const FontContainerPtr second = FontController::sharedController().containerForPath(
        dropped.filePath("TypariumRestricted-Regular.ttf"));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(f.plain->containers().contains(first));
    EXPECT_TRUE(f.plain->containers().contains(second));
    // The checks above read the set in memory; this one asks for the stored members, so a
    // membership that was never saved would fail here.
    EXPECT_EQ(storedMemberCount(*f.plain), QStringList{"2"});
    f.sources.reloadData();
    f.sources.selectItem(f.plain);
    EXPECT_EQ(f.list.rows().size(), 2);
}

TEST(ListDropsTest, FilesDroppedOnTheSourceListGoWhereTheDropSays)
{
    Fixture f;
    using namespace SourceListDrops;
    QList<FileImport> imports;
    // Stands in for the real import and only notes what it is asked to do, so the paths below need
    // not exist. It holds imports by reference, and the list is cleared before each drop.
    const Importer record = [&](const FileImport &import) { imports.append(import); };
    const QStringList paths{QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")};
    // Fields a Request leaves out take their defaults; the sixth one, true in the second case,
    // stands for Ctrl.
    const struct {
        const char *name;
        Request request;
        bool accepted;
        // Null when the files go to the library without joining a set, as on Fonts.
        SourceItemPtr set;
        bool perFolder;
    } cases[] = {
        {"on a set", {Kind::Files, f.plain}, true, f.plain, false},
        {"with Ctrl, a set per folder", {Kind::Files, f.plain, -1, {}, {}, true}, true, f.plain, true},
        {"on Fonts: the library only", {Kind::Files, f.sources.fontsSet()}, true, {}, false},
        {"below the rows: into Sets", {Kind::Files, nullptr}, true, f.sources.normalSetsSet(), false},
    };
    for (const auto &c : cases) {
        imports.clear();
        EXPECT_EQ(acceptFiles(f.prompt, c.request, validate(f.sources, c.request), paths, record), c.accepted) << c.name;
        // Must stop the test on failure, because first() may not be called on an empty list.
        ASSERT_EQ(imports.size(), 1) << c.name;
        EXPECT_EQ(imports.first().paths, paths) << c.name;
        EXPECT_EQ(imports.first().set, c.set) << c.name;
        EXPECT_EQ(imports.first().setPerFolder, c.perFolder) << c.name;
    }
    // The preference gives a set per folder without Ctrl. It is set after the loop because the
    // first case, the same drop, expects false.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("importCreateMultipleFolders"));
    imports.clear();
    const Request plainDrop{Kind::Files, f.plain};
    acceptFiles(f.prompt, plainDrop, validate(f.sources, plainDrop), paths, record);
    // value(0) yields a default import when nothing was recorded, where first() would be
    // undefined.
    EXPECT_TRUE(imports.value(0).setPerFolder);
}

TEST(ListDropsTest, FontsDroppedOnActivationSetsAndCollectionsAreActivated)
{
    // Both switches are set before the fixture builds its SourcesController, so the controller
    // finds them on from the start.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showCollections"));
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showActivationSets"));
    Fixture f;
    using namespace SourceListDrops;
    const FontContainerPtr pair = f.lib.containerNamed("TypariumPair");
    const FontContainerPtr system = f.lib.containerNamed("DejaVu Sans");
    // The alert about System Fonts depends on this font lying in a system folder.
    ASSERT_TRUE(system->isInSystemFolder());

    // Stays null if no subset has type 60, and the ASSERT after the loop then ends the test before
    // the set is used.
    SourceItemPtr permanent;
    for (const SpecialSet::Ptr &child : f.sources.activeFontsSet()->specialSubSets())
        if (child->type() == 60)
            permanent = child;
    ASSERT_TRUE(permanent);
    const Request onPermanent{Kind::Fonts, permanent, -1, f.sources.fontsSet()};
    const Decision link = validate(f.sources, onPermanent);
    EXPECT_EQ(link.operation, Operation::Link);
    // A mixed drop is not refused as a whole: the system font is left out after the alert, the
    // other is taken, and the set that took it is returned.
    EXPECT_EQ(acceptFonts(f.sources, f.ops, onPermanent, link, {pair, system}, f.prompt), permanent);
    EXPECT_EQ(f.prompt.messages, QStringList{"System Fonts cannot be placed in an Activation Control Set. The "
                                             "System Fonts will be ignored."});
    // One container can stand for several faces: the pair's file holds two, so a single activated
    // font gives two entries.
    EXPECT_EQ(fcFaces(), (QStringList{"TypariumPair-Italic", "TypariumPair-Regular"}));
    EXPECT_TRUE(permanent->containers().contains(pair));
    EXPECT_FALSE(permanent->containers().contains(system));

    // A collection asks first; declining changes nothing.
    FontController::sharedController().deactivateContainers({ActivationObject(pair)}, true, false);
    // With no face active at this point, the empty list after the declined drop shows that
    // declining activated nothing.
    ASSERT_TRUE(fcFaces().isEmpty());
    const auto collection = f.ops.addCollection("Posters").item;
    // Drops the System Fonts message, so the count of 1 below covers this alert alone.
    f.prompt.messages.clear();
    f.prompt.answers = {1};
    const Request onCollection{Kind::Fonts, collection, -1, f.sources.fontsSet()};
    // Declining is reported as a null result.
    EXPECT_FALSE(acceptFonts(f.sources, f.ops, onCollection, validate(f.sources, onCollection), {pair}, f.prompt));
    ASSERT_EQ(f.prompt.messages.size(), 1);
    EXPECT_TRUE(f.prompt.messages.first().startsWith("You're about to move fonts into a collection"));
    EXPECT_EQ(collection->numberOfContainers(), 0);
    EXPECT_TRUE(fcFaces().isEmpty());

    // "Proceed" activates them; on System Collections a new collection takes the font's title.
    f.prompt.answers = {0};
    // The target is the heading and not a collection, so the item returned is a newly made one and
    // differs from the target.
    const Request onCollections{Kind::Fonts, f.sources.collectionsSet(), -1, f.sources.fontsSet()};
    const SourceItemPtr made =
        acceptFonts(f.sources, f.ops, onCollections, validate(f.sources, onCollections), {pair}, f.prompt);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->type(), 21);
    EXPECT_EQ(made->title(), "TypariumPair");
    EXPECT_EQ(made->containers(), FontContainerList{pair});
    EXPECT_EQ(fcFaces(), (QStringList{"TypariumPair-Italic", "TypariumPair-Regular"}));
}

TEST(ListDragsTest, ADragOutOffersRealCopiesOfTheFiles)
{
    BrowserTestLibrary lib;
    const FontContainerPtr pair = lib.containerNamed("TypariumPair");
    FontContainerPtr bold;
    for (const FontContainerPtr &container : lib.containers)
        if (container->path().endsWith("/TypariumSans-Bold.otf"))
            bold = container;
    ASSERT_TRUE(bold);
    // The pair is passed twice and counted once: three containers in, two out.
    const FontContainerList exported = ListDrags::exportable({pair, bold, pair});
    ASSERT_EQ(exported.size(), 2);
    // One font without a set name gives its own title. A single set name wins over the fonts and
    // loses its leading dots, so "..Family" becomes "Family". Several names, or several fonts
    // without one, give "Untitled".
    EXPECT_EQ(ListDrags::exportName({pair}, {}), "TypariumPair");
    EXPECT_EQ(ListDrags::exportName(exported, {"..Family"}), "Family");
    EXPECT_EQ(ListDrags::exportName(exported, {"A", "B"}), "Untitled");

    // Nothing is written until a receiver asks for the files.
    int staged = 0;
    // The callback holds staged and exported by reference, so both are declared before data and
    // outlive it.
    ListDrags::StagedDragData data(ListDrags::kFontsMimeType, [&](QString *error) {
        ++staged;
        return ListDrags::stage(exported, ListDrags::exportName(exported, {}), error);
    });
    // Asking which formats are on offer must not run the callback; the count of 0 below proves it.
    EXPECT_TRUE(data.hasFormat(ListDrags::kFontsMimeType));
    EXPECT_TRUE(data.hasUrls());
    EXPECT_EQ(staged, 0);
    const QList<QUrl> urls = data.urls();
    ASSERT_EQ(urls.size(), 1);
    // A receiver may ask more than once. The second call returns the same list and staged stays at
    // 1, so the fonts are not copied again.
    EXPECT_EQ(data.urls(), urls);
    EXPECT_EQ(staged, 1);

    // A private folder of its own, beside no other drag's.
    const QString folder = urls.first().toLocalFile();
    EXPECT_EQ(QFileInfo(folder).fileName(), "Untitled");
    // The named folder lies inside the private one, so the permissions are read from its parent.
    const QFileInfo privateFolder(QFileInfo(folder).path());
    EXPECT_EQ(privateFolder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    EXPECT_TRUE(folder.startsWith(ListDrags::stagingRoot()));
    const QMap<QString, QString> files = filesUnder(folder);
    ASSERT_EQ(files.size(), 2) << files.keys().join(",").toStdString();
    EXPECT_EQ(bytesOf(files.value("TypariumPair.ttc")), bytesOf(pair->path()));
    EXPECT_EQ(bytesOf(files.value("TypariumSans-Bold.otf")), bytesOf(bold->path()));
    const QString again = ListDrags::stage({pair}, "TypariumPair");
    // The parents are compared because the folder names, "TypariumPair" and "Untitled", differ
    // anyway.
    EXPECT_NE(QFileInfo(again).path(), QFileInfo(folder).path());

    // As a zip archive when the preference asks for one.
    UserDefaults::standardUserDefaults().setInteger(0, QStringLiteral("libraryDragToFinderOption"));
    const QString zip = ListDrags::stage({pair}, "TypariumPair");
    EXPECT_TRUE(zip.endsWith("/TypariumPair.zip"));
    EXPECT_TRUE(QFileInfo(zip).isFile());

    // Only a gone file: nothing to offer, and the reason to show after the drag.
    QString error;
    EXPECT_TRUE(ListDrags::stage({}, "None", &error).isEmpty());
    EXPECT_EQ(error, "The selected fonts could not be exported because the original fonts files are no longer "
                     "available.");
}

TEST(ListDragsTest, AFolderDraggedOutKeepsItsStructureWhenAsked)
{
    Fixture f;
    const FontContainerPtr pair = f.lib.containerNamed("TypariumPair");
    const auto folder = f.ops.addFolder("Work", f.sources.normalSetsSet(), false).item;
    // The font belongs to the inner set alone; folder->containers() below still has to deliver it.
    f.ops.addSet("Inner", folder, false, {pair});
    // Null means the files are exported without structure. The same folder is asked again once the
    // preference is on, so the preference alone makes the difference.
    EXPECT_FALSE(ListDrags::structureSourceFor(folder));
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("libraryDragToFinderMaintainStructureOption"));
    ASSERT_EQ(ListDrags::structureSourceFor(folder), folder);
    EXPECT_FALSE(ListDrags::structureSourceFor(f.sources.fontsSet()));

    // Passing the folder as the last argument makes stage() write a subfolder for each set in it,
    // here Work/Inner/TypariumPair.ttc.
    const QString staged = ListDrags::stage(ListDrags::exportable(folder->containers()), "Work", nullptr, folder);
    // A plain folder is expected and not Work.zip, so libraryDragToFinderOption must not be 0 when
    // this test runs.
    ASSERT_TRUE(staged.endsWith("/Work"));
    EXPECT_EQ(bytesOf(staged + "/Inner/TypariumPair.ttc"), bytesOf(pair->path()));
}

} // namespace listdrops_test
