// The library engine's tables: lookups by path, id, file name and PostScript name, the
// shared-file index, descriptors, removal with the database rows, folders and vendors.
#include "../library/modeltestutil.h"
#include "testenv.h"

#include "additions/localization.h"
#include "additions/userdefaults.h"
#include "platform/paths.h"

#include <QFile>
#include <QTemporaryDir>

namespace fontcontroller_test {

namespace {

QString fixture(const char *name)
{
    return QString::fromStdString(TestPaths::fixture(name));
}

// A container row and its face rows as the loader hands them over.
struct RowsBuilder
{
    FontList fonts;
    FontContainerList containers;

    void add(int id, const QString &path, int format, const QList<QPair<QString, QString>> &faces)
    {
        // The row arrays hold bare pointers into these byte arrays, so each needs a named local
        // that lives until the call reading the array has returned; a temporary would leave its
        // pointer dangling.
        const QByteArray idText = QByteArray::number(id);
        const QByteArray pathText = path.toUtf8();
        const QByteArray formatText = QByteArray::number(format);
        // Columns after the fifth are null, since an initializer shorter than the array leaves the
        // rest zeroed.
        const char *row[41] = {idText.constData(), "0", pathText.constData(), "Fam",
                               formatText.constData()};
        containers.append(FontContainer::containerFromPlainArray(row, 41));
        // Counting starts at the container's id times 100, so container 2 gives its faces 201, 202
        // and so on; ids stay distinct while a container has no more than 100 faces.
        int rowID = id * 100;
        for (const auto &[psName, fileName] : faces) {
            const QByteArray ps = psName.toUtf8();
            const QByteArray file = fileName.toUtf8();
            const QByteArray rowText = QByteArray::number(++rowID);
            // The first column repeats the container's id and ties the face to its container when
            // the lists are joined.
            const char *face[21] = {idText.constData(), file.constData(), ps.constData(),
                                    nullptr, nullptr, nullptr, nullptr, "0", "0", nullptr, "0",
                                    "0.8", "0.2", "0", nullptr, nullptr, nullptr, nullptr, "0",
                                    "0", rowText.constData()};
            fonts.append(Font::fontFromPlainArray(face, 21));
        }
    }
};

} // namespace

TEST(FontController, LookupsByPathIdFileNameAndPostScriptName)
{
    createdSharedLibrary();
    // Two folders let the same file name and the same face stand under two paths, so that the
    // lookups by name have two results to tell apart.
    QTemporaryDir one, two;
    const QString a = one.filePath(QStringLiteral("Same.ttf"));
    const QString b = two.filePath(QStringLiteral("Same.ttf"));
    ASSERT_TRUE(QFile::copy(fixture("TypariumTest-Regular.ttf"), a));
    ASSERT_TRUE(QFile::copy(fixture("TypariumTest-Regular.ttf"), b));
    const FontContainerPtr first = importFile(a);
    const FontContainerPtr second = importFile(b);
    ASSERT_TRUE(first && second);
    FontController &engine = FontController::sharedController();

    EXPECT_EQ(engine.containerForPath(a), first);
    // Paths are matched with their case, so the same path in capitals finds nothing.
    EXPECT_FALSE(engine.containerForPath(a.toUpper()));
    EXPECT_EQ(engine.containerWithContainerID(second->containerID()), second);
    EXPECT_EQ(engine.containersWithMainFilename(QStringLiteral("Same.ttf")),
              (FontContainerList{first, second}));
    const QString psName = first->fonts().first()->psName();
    EXPECT_EQ(engine.fontsWithPsName(psName),
              (FontList{first->fonts().first(), second->fonts().first()}));
    EXPECT_EQ(engine.fontWithPsName(psName), first->fonts().first());
    EXPECT_TRUE(engine.fontsWithPsName(psName.toLower()).isEmpty());
    EXPECT_EQ(engine.fontsWithFullName(first->fonts().first()->fullName()).size(), 2);
    EXPECT_TRUE(engine.fontsContainFont(first->fonts().first()));

    // Neither is active: no duplicate name is active, for the face or the container.
    EXPECT_FALSE(engine.containerContainsActivePsName(*first));
    // From here the second copy is the active one, so the first, which shares its face name, would
    // clash with it.
    second->_setIsActive(true);
    EXPECT_TRUE(engine.containerContainsActivePsName(*first));
    EXPECT_TRUE(engine.containerContainsActivePsName(*first->fonts().first()));
    EXPECT_FALSE(engine.containerContainsActivePsName(*second)); // never its own faces
    EXPECT_EQ(engine.allActivePostScriptNames(), QSet<QString>{psName});

    // Descriptors: by name the active container wins; by family the database is asked.
    EXPECT_EQ(engine.containerWithFontDescriptor({psName, QString(), QString()}), second);
    // Both copies have this family, so the check is on the face's name and leaves open which of
    // the two came back.
    EXPECT_EQ(engine.containerWithFontDescriptor({QString(), first->fonts().first()->family(), QString()})
                  ->fonts().first()->psName(), psName);
    EXPECT_FALSE(engine.containerWithFontDescriptor({QStringLiteral("Nobody"), QString(), QString()}));
    // Two containers go in and one descriptor comes out, because the first copy has no active
    // face.
    EXPECT_EQ(engine.fontDescriptorsForContainersOnlyActiveFonts({first, second}, true).size(), 1);

    // Removal: tables and rows, the other container stays.
    DBController &db = DBController::sharedController();
    const QString metadata = engine.metadataCacheFolder()
                             + QStringLiteral("/%1.tpxfont").arg(first->containerID());
    QFile file(metadata);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Holding the face keeps it alive past the removal, so that its link to the container can be
    // seen to be cleared.
    const FontPtr removedFace = first->fonts().first();
    // Membership in the set gives the removal one more place to clear; the check of
    // containersActivatedTillQuit below depends on it.
    engine._moveContainersToActivationSet({first}, ActivationSetTillQuit);
    db.removeContainerFromDatabaseAndMetadata(*first);
    // The database and the engine's tables are cleared by separate calls, so both are needed
    // before the lookups and the row count can agree.
    engine._removeContainersAndFontsFromGlobalVarialbes({first});
    EXPECT_FALSE(QFile::exists(metadata));
    EXPECT_FALSE(engine.containerForPath(a));
    EXPECT_FALSE(engine.containerWithContainerID(first->containerID()));
    EXPECT_EQ(engine.containersWithMainFilename(QStringLiteral("Same.ttf")), FontContainerList{second});
    EXPECT_EQ(engine.fontsWithPsName(psName), FontList{second->fonts().first()});
    EXPECT_FALSE(engine.fontsContainFont(removedFace));
    EXPECT_FALSE(removedFace->container());
    EXPECT_TRUE(engine.containersActivatedTillQuit().isEmpty());
    EXPECT_EQ(sqliteLines(db.databasePath(),
                          QStringLiteral("SELECT count(*) FROM fonts WHERE containerID = %1;")
                              .arg(first->containerID())),
              QStringList{"0"});
}

TEST(FontController, RemovingManyContainersRunsOneBatchAndDeletesTheirMetadata)
{
    DBController &db = createdSharedLibrary();
    FontController &engine = FontController::sharedController();
    QTemporaryDir dir;
    FontContainerList containers;
    // The five imports share one transaction, which has to be committed before the counts below,
    // because they are read from the database file by its path.
    db.beginTransaction();
    for (int i = 0; i < 5; ++i) {
        const QString path = dir.filePath(QStringLiteral("Copy%1.ttf").arg(i));
        QFile::copy(fixture("TypariumTest-Regular.ttf"), path);
        containers.append(importFile(path));
        QFile marker(engine.metadataCacheFolder()
                     + QStringLiteral("/%1.tpxfont").arg(containers.last()->containerID()));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    db.commitTransaction();
    // A row that refers to the second copy, so the count of 0 in setContainers further down shows
    // that removal clears this table too.
    db.executeSqlQuery(QStringLiteral("INSERT INTO setContainers VALUES (9, %1);")
                           .arg(containers.at(1)->containerID()));
    const FontContainerList doomed{containers.at(1), containers.at(3)};
    db.removeContainersFromDatabaseAndMetadata(doomed);
    engine._removeContainersAndFontsFromGlobalVarialbes(doomed);

    const QString path = db.databasePath();
    // Five less two leaves three, and as each copy has a single face the fonts table gives the
    // same number.
    EXPECT_EQ(sqliteLines(path, "SELECT count(*) FROM containers;"), QStringList{"3"});
    EXPECT_EQ(sqliteLines(path, "SELECT count(*) FROM fonts;"), QStringList{"3"});
    EXPECT_EQ(sqliteLines(path, "SELECT count(*) FROM setContainers;"), QStringList{"0"});
    for (int i = 0; i < 5; ++i) {
        const bool gone = i == 1 || i == 3;
        EXPECT_EQ(QFile::exists(engine.metadataCacheFolder()
                                + QStringLiteral("/%1.tpxfont").arg(containers.at(i)->containerID())),
                  !gone);
        // The list of containers still owns the removed objects, so their ids and paths can be
        // read after the removal.
        EXPECT_EQ(engine.containerForPath(containers.at(i)->path()) == nullptr, gone);
    }
    EXPECT_EQ(engine.fontsWithPsName(containers.first()->fonts().first()->psName()).size(), 3);
}

TEST(FontController, SharedOutlineFilesAreFoundThroughTheIndex)
{
    // An engine of its own, filled from made-up rows alone, so its tables hold nothing from other
    // tests; none of the paths has to exist.
    FontController engine;
    RowsBuilder rows;
    // Two suitcases in one folder naming the same outline file, and one elsewhere.
    rows.add(1, QStringLiteral("/f/One.suit"), 2, {{"A-Bold", "ABold"}, {"A-Reg", "AReg"}});
    rows.add(2, QStringLiteral("/f/Two.suit"), 2, {{"A-Bold2", "ABold"}});
    rows.add(3, QStringLiteral("/g/Three.suit"), 2, {{"A-Reg3", "AReg"}});
    rows.add(4, QStringLiteral("/g/Plain.ttf"), 5, {{"Plain", "Plain.ttf"}});
    engine._addInitialFonts(rows.fonts, rows.containers);
    ASSERT_EQ(engine.allContainers().size(), 4);

    const FontContainerPtr one = engine.containerWithContainerID(1);
    const FontPtr bold = one->fontWithPsName(QStringLiteral("A-Bold"));
    const FontPtr regular = one->fontWithPsName(QStringLiteral("A-Reg"));
    // A face's file is looked for beside its container: the folder of /f/One.suit and the file
    // name ABold give /f/ABold. By the same rule container 3 gets /g/AReg, which is not the
    // /f/AReg of container 1.
    EXPECT_EQ(bold->path(), QStringLiteral("/f/ABold"));
    EXPECT_TRUE(engine.fileIsInUseWithOtherFontThan(*bold));
    EXPECT_FALSE(engine.fileIsInUseWithOtherFontThan(*regular)); // /f/AReg is its own
    EXPECT_FALSE(engine.fileIsInUseWithOtherFontThan(
        *engine.containerWithContainerID(4)->fonts().first()));

    // Container 2 was the one other user of /f/ABold, so the index has to forget its face or the
    // answer would stay true.
    engine._removeContainersAndFontsFromGlobalVarialbes({engine.containerWithContainerID(2)});
    EXPECT_FALSE(engine.fileIsInUseWithOtherFontThan(*bold));
}

TEST(FontController, LoadingJoinsFacesToContainersAndSkipsTheUnjoinable)
{
    FontController engine;
    RowsBuilder rows;
    rows.add(2, QStringLiteral("/a/Two.ttf"), 5, {{"Two", "Two.ttf"}});
    rows.add(5, QStringLiteral("/a/Five.ttf"), 5, {});
    rows.add(7, QStringLiteral("/a/Two.ttf"), 5, {{"Seven", "Two.ttf"}}); // path taken
    rows.add(8, QString(), 5, {{"Eight", "x"}});                            // no path
    // A face before the first container and one after the last.
    RowsBuilder early;
    // Just the faces of this builder are passed on, so face 101 names container 1, which the
    // engine never gets; face 901 below is the same for container 9.
    early.add(1, QStringLiteral("/none"), 5, {{"Early", "e"}});
    RowsBuilder late;
    late.add(9, QStringLiteral("/none"), 5, {{"Late", "l"}});
    FontList fonts = early.fonts + rows.fonts + late.fonts;
    engine._addInitialFonts(fonts, rows.containers);
    // Of the four containers only 2 stays: 5 has no face, 7 repeats the path of 2, and 8 has no
    // path. With them go the faces Seven and Eight.
    EXPECT_EQ(engine.allContainers().size(), 1);
    EXPECT_EQ(engine.allFonts().size(), 1);
    EXPECT_TRUE(engine.fontWithPsName(QStringLiteral("Two")));
    for (const char *name : {"Early", "Late", "Seven", "Eight"})
        EXPECT_FALSE(engine.fontWithPsName(QString::fromLatin1(name))) << name;
}

TEST(FontController, FoldersVolumesAndVendors)
{
    createdSharedLibrary();
    FontController &engine = FontController::sharedController();
    EXPECT_TRUE(engine._pathIsInSystemFolder(QStringLiteral("/usr/share/fonts/truetype/x.ttf")));
    EXPECT_TRUE(engine._pathIsInSystemFolder(Paths::dataHome() + QStringLiteral("/fonts/a.ttf")));
    // The folder above it counts as a system folder, so this subfolder has to be excepted; a plain
    // prefix test would get it wrong.
    EXPECT_FALSE(engine._pathIsInSystemFolder(Paths::dataHome() + QStringLiteral("/fonts/Typarium/a.ttf")));
    EXPECT_FALSE(engine._pathIsInSystemFolder(QStringLiteral("/opt/fonts/a.ttf")));
    EXPECT_EQ(engine.systemFolders().size(), engine.systemFolderNames().size());
    EXPECT_EQ(engine.systemFolderNames().last(), localizedString("System"));
    EXPECT_TRUE(FontController::pathIsSystemFont(QStringLiteral("/usr/share/fonts/a.ttf")));
    EXPECT_FALSE(FontController::pathIsSystemFont(QStringLiteral("/usr/local/share/fonts/a.ttf")));

    EXPECT_TRUE(engine.pathIsOnValidVolume(QStringLiteral("/home/someone/a.ttf")));
    EXPECT_FALSE(engine.pathIsOnValidVolume(QStringLiteral("/media/usbstick/a.ttf")));
    // With no path there is none that fails, so an empty list passes.
    EXPECT_TRUE(engine.pathsAreOnValidVolume({}));

    EXPECT_EQ(engine._vendorNameForID(0x41444245), QStringLiteral("Adobe")); // 'ADBE'
    EXPECT_EQ(engine._vendorNameForID(0x7a7a7a7a), localizedString("Unknown"));
    const QList<VendorMenuItem> menu = DBController::sharedController().vendorMenu();
    ASSERT_GE(menu.size(), 3);
    EXPECT_EQ(menu.at(0).title, localizedString("Unknown"));
    EXPECT_TRUE(menu.at(1).isSeparator);
}

// The library's list handed out again while nothing changed is the list a fresh walk of the
// library gives, in the same order, after an import, a file moved, a reload and a removal,
// and it follows the preference that shows the system's fonts in the library; so is the list
// of every face, which holds no removed face alive.
TEST(FontController, TheLibraryListFollowsEveryChangeOfTheLibrary)
{
    createdSharedLibrary();
    FontController &engine = FontController::sharedController();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString showSystem = QStringLiteral("showSystemFontsInLibrary");
    // The preference is read anew on each call, so the expected list follows setBool; the walk
    // itself goes through allContainersWhere and not through the list under test.
    const auto fresh = [&] {
        const bool withSystem = defaults.boolForKey(showSystem);
        return engine.allContainersWhere(
            [withSystem](const FontContainer &container) { return withSystem || !container.isInSystemFolder(); });
    };
    // The faces the same way: every face of every file, and no other.
    const auto listedFaces = [&] {
        const FontList list = engine.allFonts();
        QSet<const Font *> faces;
        for (const FontPtr &face : list)
            faces.insert(face.get());
        // A set drops repeats, so equal sizes mean that no face is listed twice.
        EXPECT_EQ(faces.size(), list.size());
        return faces;
    };
    const auto freshFaces = [&] {
        QSet<const Font *> faces;
        for (const FontContainerPtr &container : engine.allContainers())
            for (const FontPtr &face : container->fonts())
                faces.insert(face.get());
        return faces;
    };
    QTemporaryDir folder;
    const auto copied = [&](const char *name, const QString &as) {
        const QString path = folder.filePath(as);
        EXPECT_TRUE(QFile::copy(fixture(name), path));
        return path;
    };

    FontContainerPtr regular = importFile(copied("TypariumTest-Regular.ttf", QStringLiteral("Regular.ttf")));
    ASSERT_TRUE(regular);
    {
        // This copy must end with the block: it shares ownership of the container, and if it lived
        // on, the expired() checks after the removal would fail.
        const FontContainerList kept = engine.containers();
        EXPECT_EQ(kept, fresh());
        EXPECT_TRUE(kept.contains(regular));
        // Equal data pointers mean the same shared buffer; kept still holds it, so the address
        // cannot belong to a new list by chance.
        EXPECT_EQ(engine.containers().constData(), kept.constData()); // no walk while nothing changed
        EXPECT_EQ(listedFaces(), freshFaces());
        EXPECT_EQ(engine.allFonts().constData(), engine.allFonts().constData());
    }

    // An import.
    const FontContainerPtr pair = importFile(copied("TypariumPair.ttc", QStringLiteral("Pair.ttc")));
    ASSERT_TRUE(pair);
    EXPECT_EQ(engine.containers(), fresh());
    EXPECT_TRUE(engine.containers().contains(pair));
    EXPECT_EQ(listedFaces(), freshFaces());

    // A file moved: the same container under another path, which may take another place.
    const QString moved = folder.filePath(QStringLiteral("Moved Regular.ttf"));
    ASSERT_TRUE(QFile::rename(regular->path(), moved));
    regular->updatePathTo(moved);
    EXPECT_EQ(engine.containers(), fresh());
    EXPECT_EQ(engine.containerForPath(moved), regular);
    EXPECT_EQ(listedFaces(), freshFaces());

    // A reload: a new container in the old one's place.
    const FontContainerPtr reloaded = engine.reloadContainer(pair);
    ASSERT_TRUE(reloaded);
    // pair still holds the old object, so a different address proves a new one.
    ASSERT_NE(reloaded, pair);
    EXPECT_EQ(engine.containers(), fresh());
    EXPECT_TRUE(engine.containers().contains(reloaded));
    EXPECT_FALSE(engine.containers().contains(pair));
    EXPECT_EQ(listedFaces(), freshFaces());

    // A removal, and the list no longer holds the removed container alive.
    const std::weak_ptr<FontContainer> removed = regular;
    engine._removeContainersAndFontsFromGlobalVarialbes({regular});
    EXPECT_EQ(engine.containers(), fresh());
    EXPECT_FALSE(engine.containers().contains(regular));
    EXPECT_EQ(listedFaces(), freshFaces());
    // Taken as a weak pointer while regular still owns the face, since a strong one would keep it
    // alive through the check.
    const std::weak_ptr<Font> removedFace = regular->firstFont();
    // This was the test's last strong reference; any list in the engine that still held the
    // container or its face would keep it from expiring.
    regular.reset();
    EXPECT_TRUE(removed.expired());
    EXPECT_TRUE(removedFace.expired());

    // A font of the system's folders is listed only while the preference says so.
    const FontContainerPtr system = importFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_TRUE(system);
    ASSERT_TRUE(system->isInSystemFolder());
    const bool before = defaults.boolForKey(showSystem);
    // The opposite value comes first and the found one last, so with false before, the loop sets
    // true, then false, and leaves the preference as it was.
    for (const bool shown : {!before, before}) {
        defaults.setBool(shown, showSystem);
        // Nothing in the library changes between these two passes, so the list has to notice the
        // preference by itself.
        EXPECT_EQ(engine.containers(), fresh());
        EXPECT_EQ(engine.containers().contains(system), shown);
    }
}

} // namespace fontcontroller_test
