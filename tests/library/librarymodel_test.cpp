// Containers and faces: import of real fonts, their rows, reloading, rows by hand, server
// containers, grouping rows and the file bookmark.
#include "modeltestutil.h"
#include "testenv.h"

#include "additions/localization.h"
#include "sets/specialset.h"
#include "library/filebookmark.h"
#include "server/shared/vlmapobject.h"
#include "additions/userdefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <random>

namespace librarymodel_test {

namespace {

QString fixture(const char *name)
{
    return QString::fromStdString(TestPaths::fixture(name));
}

// Compares an imported container with its reloaded copy, value by value and then face by face. The
// checks are mostly EXPECTs, so one run names every field that was lost on the way through the
// database.
void expectSameContainer(const FontContainer &a, const FontContainer &b)
{
    const std::string where = a.path().toStdString();
    EXPECT_EQ(a.containerID(), b.containerID()) << where;
    EXPECT_EQ(a.path(), b.path()) << where;
    EXPECT_EQ(a.mainFilename(), b.mainFilename()) << where;
    EXPECT_EQ(a.title(), b.title()) << where;
    EXPECT_EQ(a.formatType(), b.formatType()) << where;
    EXPECT_EQ(a.isMultifile(), b.isMultifile()) << where;
    EXPECT_EQ(a._isBrokenValue(), b._isBrokenValue()) << where;
    EXPECT_EQ(a.isInSystemFolder(), b.isInSystemFolder()) << where;
    EXPECT_EQ(a.isSystemFont(), b.isSystemFont()) << where;
    EXPECT_EQ(a.isNimbrel(), b.isNimbrel()) << where;
    EXPECT_EQ(a.infoIsFromServerAndNotFromImport(), b.infoIsFromServerAndNotFromImport()) << where;
    EXPECT_EQ(a.vendorID(), b.vendorID()) << where;
    EXPECT_EQ(a.vendorName(), b.vendorName()) << where;
    EXPECT_EQ(a._embeddingRights(), b._embeddingRights()) << where;
    EXPECT_EQ(a.lastActivated(), b.lastActivated()) << where;
    EXPECT_EQ(a.importDate(), b.importDate()) << where;
    EXPECT_EQ(a.importDateAsString(), b.importDateAsString()) << where;
    EXPECT_EQ(a.activationCount(), b.activationCount()) << where;
    EXPECT_EQ(a.family(), b.family()) << where;
    EXPECT_EQ(a.psName(), b.psName()) << where;
    EXPECT_EQ(a.style(), b.style()) << where;
    EXPECT_EQ(a.uniqueName(), b.uniqueName()) << where;
    // These are the values the list sorts by, which are derived from the faces and could differ
    // although the plain getters agree.
    for (const char *column : {"psName", "style", "family", "uniqueName"})
        EXPECT_EQ(a.sortableValueForColumnIdentifier(QLatin1String(column)),
                  b.sortableValueForColumnIdentifier(QLatin1String(column))) << where << column;
    // The getters share one signature, so a single loop over member pointers covers the whole
    // group.
    for (auto get : {&FontContainer::copyright, &FontContainer::version, &FontContainer::trademark,
                     &FontContainer::description_, &FontContainer::manufacturer,
                     &FontContainer::vendorURL, &FontContainer::designer,
                     &FontContainer::designerURL, &FontContainer::license,
                     &FontContainer::licenseURL, &FontContainer::windowsFamily})
        EXPECT_EQ((a.*get)(), (b.*get)()) << where;
    EXPECT_EQ(a.comment(), b.comment()) << where;
    EXPECT_EQ(a.rating(), b.rating()) << where;
    EXPECT_EQ(a.labelColorID(), b.labelColorID()) << where;
    EXPECT_EQ(a.count(), b.count()) << where;
    EXPECT_EQ(a.nonBrokenCount(), b.nonBrokenCount()) << where;
    // Stops before the loop below would index past the shorter list. It leaves only this helper;
    // the calling test goes on with the next container.
    ASSERT_EQ(a.fonts().size(), b.fonts().size()) << where;
    for (qsizetype i = 0; i < a.fonts().size(); ++i) {
        const Font &f = *a.fonts().at(i);
        const Font &g = *b.fonts().at(i);
        EXPECT_EQ(f.rowID(), g.rowID()) << where;
        EXPECT_EQ(f.containerID(), g.containerID()) << where;
        EXPECT_EQ(f.psName(), g.psName()) << where;
        EXPECT_EQ(f.fullName(), g.fullName()) << where;
        EXPECT_EQ(f._familyNameValue(), g._familyNameValue()) << where;
        EXPECT_EQ(f.uniqueName(), g.uniqueName()) << where;
        EXPECT_EQ(f.style(), g.style()) << where;
        EXPECT_EQ(f.fileName(), g.fileName()) << where;
        EXPECT_EQ(f.path(), g.path()) << where;
        EXPECT_EQ(f._isBroken(), g._isBroken()) << where;
        EXPECT_EQ(f.rating(), g.rating()) << where;
        EXPECT_EQ(f.comment(), g.comment()) << where;
        EXPECT_EQ(f.labelColorID(), g.labelColorID()) << where;
        // The metrics are floating-point numbers that went through the database, so a tiny
        // tolerance replaces exact equality.
        EXPECT_NEAR(f._ascender(), g._ascender(), 1e-12) << where;
        EXPECT_NEAR(f._descender(), g._descender(), 1e-12) << where;
        EXPECT_EQ(f._opentypeFeatures(), g._opentypeFeatures()) << where;
        EXPECT_EQ(f._aatFeatures(), g._aatFeatures()) << where;
        EXPECT_EQ(f.supportedLanguageIds(), g.supportedLanguageIds()) << where;
        EXPECT_EQ(f.taggingUsages(), g.taggingUsages()) << where;
        // The face must point back to this very container; an equal one would mean that it hangs
        // on the wrong object.
        EXPECT_EQ(g.container().get(), &b) << where;
    }
}

} // namespace

// Imports the corpus, loads the database into a second engine and compares the two. Afterwards the
// same rows are counted with the sqlite command-line tool, which shares neither objects nor code
// with the engine.
TEST(LibraryModel, CorpusImportReloadsFieldForFieldIntoAFreshEngine)
{
    DBController &db = createdSharedLibrary();
    const QStringList files = fontFilesUnder(QString::fromStdString(TestPaths::fontCorpus()));
    ASSERT_FALSE(files.isEmpty());
    FontContainerList imported;
    // One transaction around the whole import; otherwise SQLite would commit after each statement,
    // which is very slow for this many files.
    db.beginTransaction();
    // A file that gives no container is passed over here; the comparison with fontconfig's count
    // below decides whether that was right.
    for (const QString &file : files)
        if (const FontContainerPtr container = importFile(file))
            imported.append(container);
    db.commitTransaction();
    std::vector<std::string> paths;
    for (const QString &file : files)
        paths.push_back(file.toStdString());
    ASSERT_EQ(size_t(imported.size()), Fontconfig::filesWithFaces(paths).size());

    // The engine starts empty, so everything it holds afterwards was read from the rows.
    FontController engine;
    db._loadAllFontsFromDB(&engine);
    ASSERT_EQ(engine.allContainers().size(), imported.size());
    qsizetype faces = 0;
    for (const FontContainerPtr &original : std::as_const(imported)) {
        const FontContainerPtr loaded = engine.containerWithContainerID(original->containerID());
        ASSERT_TRUE(loaded) << original->path().toStdString();
        // Must be a different object, or the comparison below would hold a container against
        // itself.
        EXPECT_NE(loaded, original);
        // The engine can be asked by id, path, file name and PostScript name; each way has to lead
        // to the same loaded object.
        EXPECT_EQ(engine.containerForPath(original->path()), loaded);
        EXPECT_TRUE(engine.containersWithMainFilename(original->mainFilename()).contains(loaded));
        for (const FontPtr &font : loaded->fonts())
            EXPECT_TRUE(engine.fontsWithPsName(font->psName()).contains(font));
        expectSameContainer(*original, *loaded);
        faces += loaded->fonts().size();
    }
    EXPECT_EQ(engine.allFonts().size(), faces);

    // The rows as the command-line tool sees them.
    const QString path = db.databasePath();
    EXPECT_EQ(sqliteLines(path, "SELECT count(*) FROM containers;"),
              QStringList{QString::number(imported.size())});
    EXPECT_EQ(sqliteLines(path, "SELECT count(*) FROM fonts;"), QStringList{QString::number(faces)});
    // DISTINCT reduces the table to one line only if all the containers agree. The ifnull is
    // needed because joining NULL with || would make the whole line NULL.
    EXPECT_EQ(sqliteLines(path, "SELECT DISTINCT hasLanguageSupportInfo || '|' || labelColorID || "
                                "'|' || ifnull(isMultifile, 'null') FROM containers;"),
              QStringList{"0|0|null"}); // languages are analysed after the import
    const FontContainerPtr first = imported.first();
    EXPECT_EQ(sqliteLines(path, QStringLiteral("SELECT path || '|' || format || '|' || "
                                               "isSystemFont || '|' || addedDate FROM containers "
                                               "WHERE containerID = %1;")
                                    .arg(first->containerID())),
              QStringList{QStringLiteral("%1|%2|1|%3")
                              .arg(first->path())
                              .arg(first->formatType())
                              .arg(first->importDate())});
    // Counts the rows that break a rule: a face with a rating or label straight after the import,
    // or one whose container does not exist.
    EXPECT_EQ(sqliteLines(path, "SELECT count(*) FROM fonts WHERE rating != 0 OR labelColorID != 0 "
                                "OR containerID NOT IN (SELECT containerID FROM containers);"),
              QStringList{"0"});
}

// Contrasts a file with one face, whose container takes title and sort values from that face, with
// a collection of two, which is named after the file.
TEST(LibraryModel, ImportOfOneAndTwoFaceFilesNamesAndKeys)
{
    createdSharedLibrary();
    const FontContainerPtr single = importFile(fixture("TypariumTest-Regular.ttf"), true);
    ASSERT_TRUE(single);
    ASSERT_EQ(single->count(), 1u);
    const FontPtr face = single->fonts().first();
    EXPECT_EQ(single->title(), face->fullName());
    EXPECT_EQ(single->sortableValueForColumnIdentifier(QStringLiteral("psName")), face->psName());
    EXPECT_EQ(single->sortableValueForColumnIdentifier(QStringLiteral("style")), face->style());
    EXPECT_EQ(single->lastActivated(), single->importDate()); // an active import
    EXPECT_FALSE(single->isSystemFont());
    EXPECT_FALSE(single->hasSupportedLanguageInfoAndOpentypeFeatures());
    EXPECT_EQ(face->containerID(), single->containerID());
    // An imported face knows its row, so the short condition by ROWID is used; the longer form
    // without a row id is checked in the next test.
    EXPECT_EQ(face->SqlWhereQuery(), QStringLiteral("(ROWID = %1)").arg(face->rowID()));

    const FontContainerPtr pair = importFile(fixture("TypariumPair.ttc"));
    ASSERT_TRUE(pair);
    ASSERT_EQ(pair->count(), 2u);
    EXPECT_EQ(pair->title(), QStringLiteral("TypariumPair"));
    // The two faces differ in their PostScript name, and a dash stands for values that are not the
    // same.
    EXPECT_EQ(pair->sortableValueForColumnIdentifier(QStringLiteral("psName")), QStringLiteral("-"));
    // Imported without the flag for an active import, so there is no date of activation.
    EXPECT_EQ(pair->lastActivated(), 0);
    // The container keeps its faces in their sort order.
    EXPECT_LE(pair->fonts().at(0)->compare(*pair->fonts().at(1)), 0);
}

// Comments, ratings and labels can be set on a face or on its container. The tests follow each
// change in both directions, into the row and, for comments, through a reload.
TEST(LibraryModel, UserValuesWriteTheirRowsAndFollowTheContainer)
{
    DBController &db = createdSharedLibrary();
    const FontContainerPtr single = importFile(fixture("TypariumTest-Regular.ttf"));
    const FontContainerPtr pair = importFile(fixture("TypariumPair.ttc"));
    ASSERT_TRUE(single && pair);
    const QString path = db.databasePath();

    // With a single face, its comment is the container's as well. The apostrophe shows that the
    // text reaches the row intact.
    single->fonts().first()->setComment(QStringLiteral("it's mine"));
    EXPECT_EQ(single->comment(), QStringLiteral("it's mine"));
    EXPECT_EQ(sqliteLines(path, QStringLiteral("SELECT comment FROM containers WHERE containerID = %1;")
                                    .arg(single->containerID())),
              QStringList{"it's mine"});
    // One of two faces does not speak for the whole container, whose comment stays empty.
    pair->fonts().first()->setComment(QStringLiteral("only the face"));
    EXPECT_EQ(pair->comment(), QString());
    // A comment changed again, one shared by two containers, then one cleared: each keeps its
    // own, in memory, in its row and after a load into a fresh engine.
    single->setComment(QStringLiteral("ours"));
    pair->setComment(QStringLiteral("ours"));
    single->setComment(QStringLiteral("not yours"));
    EXPECT_EQ(single->comment(), QStringLiteral("not yours"));
    // In the other direction the container's comment is handed down to its only face.
    EXPECT_EQ(single->fonts().first()->comment(), QStringLiteral("not yours"));
    EXPECT_EQ(pair->comment(), QStringLiteral("ours"));
    {
        FontController engine;
        db._loadAllFontsFromDB(&engine);
        const FontContainerPtr loadedSingle = engine.containerWithContainerID(single->containerID());
        const FontContainerPtr loadedPair = engine.containerWithContainerID(pair->containerID());
        ASSERT_TRUE(loadedSingle && loadedPair);
        EXPECT_EQ(loadedSingle->comment(), QStringLiteral("not yours"));
        EXPECT_EQ(loadedPair->comment(), QStringLiteral("ours"));
        // Changes the row through the second engine's object. The pair held by the shared engine
        // is a separate object and is not told.
        loadedPair->setComment(QString());
        EXPECT_EQ(loadedPair->comment(), QString());
        EXPECT_FALSE(loadedPair->comment().isNull()); // written back as '', not NULL
    }
    // quote() shows '' and NULL differently, which a plain SELECT would print alike.
    EXPECT_EQ(sqliteLines(path, QStringLiteral("SELECT quote(comment) FROM containers WHERE containerID = %1;")
                                    .arg(pair->containerID())),
              QStringList{"''"});
    EXPECT_EQ(single->comment(), QStringLiteral("not yours"));

    QString batch;
    // With a batch given, the statement is appended to the string and not yet run; the value in
    // memory changes at once.
    pair->fonts().first()->setRating(3, &batch);
    // The other face is still unrated, so the container shows the higher of the two ratings.
    EXPECT_EQ(pair->rating(), 3);
    EXPECT_TRUE(batch.startsWith(QStringLiteral("UPDATE fonts SET rating = 3 WHERE (ROWID = ")));
    const QString before = batch;
    pair->fonts().first()->setRating(3, &batch); // unchanged: nothing appended
    EXPECT_EQ(batch, before);
    pair->fonts().last()->setLabelColorID(2, &batch);
    // One face has label 2 and the other none; -1 stands for labels that differ.
    EXPECT_EQ(pair->labelColorID(), -1);
    // This is the point where the collected statements reach the database.
    EXPECT_TRUE(db.executeSqlQueryByAddingTransaction(batch));
    EXPECT_EQ(sqliteLines(path, QStringLiteral("SELECT rating || '|' || labelColorID FROM fonts WHERE "
                                               "containerID = %1 ORDER BY ROWID;")
                                    .arg(pair->containerID())).size(), 2);

    // Without a row id the condition names container and PostScript name, quoted.
    const char *row[21] = {"5", "a.ttf", "O'Brien", nullptr, nullptr, nullptr, nullptr, "0", "0",
                           nullptr, "0", "0", "0", "0", nullptr, nullptr, nullptr, nullptr, "0",
                           "0", "0"};
    const FontPtr fromRow = Font::fontFromPlainArray(row, 21);
    // The apostrophe is doubled, as SQL asks inside a quoted text; left single it would end the
    // text after the O.
    EXPECT_EQ(fromRow->SqlWhereQuery(), QStringLiteral("(containerID = 5 AND psName = 'O''Brien')"));
    // The row has no full name, so the PostScript name stands in for it.
    EXPECT_EQ(fromRow->fullName(), QStringLiteral("O'Brien"));
}

// Writes rows directly, past the import, to reach combinations that an import would not produce,
// and then checks what the loader keeps and how it reads each column.
TEST(LibraryModel, HandMadeRowsReadAsTheColumnsSay)
{
    DBController &db = createdSharedLibrary();
    const QString existing = fixture("TypariumTest-Regular.ttf");
    // Six containers: 1 and 2 differ in their flags, 3 to 5 have to be left out for one reason
    // each, and 6 points to a file that exists.
    ASSERT_TRUE(db.executeSqlQuery(QStringLiteral(
        "INSERT INTO containers (containerID, path, format, isMultifile, hasLanguageSupportInfo, "
        "isNimbrel, addedDate, vendorID) VALUES "
        "(1, '/x/a.pfb', 9, 0, 2, NULL, 0, 999),"
        "(2, '/x/b.pfb', 9, 1, 1, 1, 5, 1094992453),"
        "(3, '/x/c.otf', 13, 0, NULL, 0, 0, 0),"
        "(4, '/x/d.otf', 3, 0, NULL, 0, 0, 0),"
        "(5, NULL, 3, 0, NULL, 0, 0, 0),"
        "(6, '%1', 5, 0, NULL, 1, 0, 0);").arg(existing)));
    // The faces of containers 0 and 9 belong to no row, one id lying below and one above the
    // existing ones. Container 4 gets no face at all.
    ASSERT_TRUE(db.executeSqlQuery(QStringLiteral(
        "INSERT INTO fonts (containerID, psName, fullName, taggingUsages, isBroken) VALUES "
        "(0, 'Orphan', '', '', 0), (1, 'A', '', '3 12 7', 0), (2, 'B', 'B Full', NULL, 0),"
        "(3, 'C', '', '', 0), (5, 'E', '', '', 0), (6, 'F', '', '', 0), (9, 'Late', '', '', 0);")));
    // Analysed rows have languages (rows that claim an analysis without any are analysed
    // again).
    ASSERT_TRUE(db.executeSqlQuery(
        QStringLiteral("UPDATE fonts SET supportedLanguages = '1' WHERE psName = 'A';")));

    FontController engine;
    db._loadAllFontsFromDB(&engine);
    // 3: newer format; 4: no faces; 5: no path.
    EXPECT_EQ(engine.allContainers().size(), 3);
    EXPECT_FALSE(engine.containerWithContainerID(3));
    EXPECT_FALSE(engine.containerWithContainerID(4));
    EXPECT_FALSE(engine.containerWithContainerID(5));
    EXPECT_FALSE(engine.fontWithPsName(QStringLiteral("Orphan")));
    EXPECT_FALSE(engine.fontWithPsName(QStringLiteral("Late")));

    const FontContainerPtr a = engine.containerWithContainerID(1);
    ASSERT_TRUE(a);
    // The isMultifile column of this row is 0, so the answer does not come from there. That column
    // tells whether the information came from the server, as the 0 here and the 1 of row 2 show.
    EXPECT_TRUE(a->isMultifile());
    EXPECT_FALSE(a->infoIsFromServerAndNotFromImport());
    // Mark 2 together with a stored language counts as analysed; row 2, with mark 1, does not.
    EXPECT_TRUE(a->hasSupportedLanguageInfoAndOpentypeFeatures());
    EXPECT_FALSE(a->isNimbrel());
    // An import date of 0 is shown as a word and not as the start of the epoch.
    EXPECT_EQ(a->importDateAsString(), localizedString("Never"));
    EXPECT_EQ(a->vendorName(), localizedString("Unknown"));
    // The column holds numbers parted by spaces in any order, and NULL in row 2 reads as the empty
    // set.
    EXPECT_EQ(a->fonts().first()->taggingUsages(), (QSet<int>{3, 7, 12}));
    // The stored full name is empty, so the title falls back to the PostScript name.
    EXPECT_EQ(a->fonts().first()->title(), QStringLiteral("A"));

    const FontContainerPtr b = engine.containerWithContainerID(2);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->infoIsFromServerAndNotFromImport());
    EXPECT_FALSE(b->hasSupportedLanguageInfoAndOpentypeFeatures());
    EXPECT_TRUE(b->isNimbrel());
    // The flag alone is not enough: row 6 carries it too, and there, with a real file behind the
    // path, the answer is yes.
    EXPECT_FALSE(b->isNimbrelAvailable());
    EXPECT_EQ(b->vendorName(), QStringLiteral("Adobe"));
    EXPECT_TRUE(b->fonts().first()->taggingUsages().isEmpty());

    const FontContainerPtr f = engine.containerWithContainerID(6);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isNimbrel());
    EXPECT_TRUE(f->isNimbrelAvailable());

    EXPECT_EQ(FontContainer::nameForFormat(0), localizedString("Unknown"));
    // Format 13 has no name here, and the row with that format was not loaded above either.
    EXPECT_EQ(FontContainer::nameForFormat(13), localizedString("Unknown"));
    EXPECT_EQ(FontContainer::nameForFormat(9), QStringLiteral("Windows PostScript (Type1)"));

    // A row with a text that is not UTF-8 gives the empty text, not a crash.
    const char *bad[41] = {"7", "0", "/x/\xff\xfe.ttf"};
    const FontContainerPtr damaged = FontContainer::containerFromPlainArray(bad, 41);
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->path(), QString());
    // The number of columns is checked before the row is read: 40 instead of 41 gives no
    // container.
    EXPECT_FALSE(FontContainer::containerFromPlainArray(bad, 40));
}

// Follows a server container through its life: made from a record before its file is there,
// refreshed in place when the download arrives, and compared with containers made directly from a
// parsed file.
TEST(LibraryModel, ServerContainersFromRecordsAreRefreshedInPlace)
{
    createdSharedLibrary();
    auto record = std::make_shared<VLContainer>();
    record->setValueForKey("containerId", "77");
    record->setValueForKey("vendorID", "1094992453");
    record->setValueForKey("family", "Typarium Test");
    // The folders in this name must not reach the local path. Just the last part is kept, below a
    // folder made of the database identifier and the container id.
    record->setValueForKey("fileName", "../../etc/TypariumTest-Regular.ttf");
    record->setValueForKey("numOfLicenses", "3");
    record->setValueForKey("licenseComment", "from the record");
    auto face = std::make_shared<VLFontInfo>();
    face->setValueForKey("psName", "TypariumTest-Regular");
    face->setValueForKey("fullName", "");
    face->setValueForKey("fileName", "TypariumTest-Regular.ttf");
    record->fontInfos().push_back(face);

    ServerContainerBatch batch;
    const FontContainerPtr server = FontContainer::emptyServerContainerWithContainerWrapper(
        VLWrapper::wrapperWithContainer(record), 5, nullptr, QStringLiteral("srv1"), &batch);
    ASSERT_TRUE(server);
    // The batch collects the containers that were made or refreshed, in the order of the calls.
    EXPECT_EQ(batch, FontContainerList{server});
    EXPECT_EQ(server->containerID(), 77u);
    EXPECT_TRUE(server->isOnServer());
    EXPECT_TRUE(server->infoIsFromServerAndNotFromImport());
    EXPECT_TRUE(server->isNotDownloadedFromServer());
    EXPECT_EQ(server->mainFilename(), QStringLiteral("TypariumTest-Regular.ttf"));
    EXPECT_TRUE(server->path().endsWith(QStringLiteral("/srv1/77/TypariumTest-Regular.ttf")));
    EXPECT_EQ(server->availableLicenses(), 3u);
    EXPECT_EQ(server->licenseCount(), 3);
    EXPECT_EQ(server->vendorName(), QStringLiteral("Adobe"));
    // The record's full name is empty, so the PostScript name is taken.
    EXPECT_EQ(server->title(), QStringLiteral("TypariumTest-Regular")); // full name from psName
    // The location names the server item.
    const SpecialSet::Ptr serverItem = SpecialSet::specialSetWithTitle(QStringLiteral("Studio"), 101);
    // The container is given a plain pointer while serverItem owns the object, so the pointer is
    // taken back as soon as the text has been checked.
    server->_setServerItem(serverItem.get());
    EXPECT_EQ(server->infoPath(), QStringLiteral("Located on Server \"Studio\""));
    server->_setServerItem(nullptr);
    EXPECT_EQ(server->psName(), QStringLiteral("TypariumTest-Regular"));
    // Server faces live apart from the library's.
    EXPECT_FALSE(FontController::sharedController().fontWithPsName("TypariumTest-Regular"));
    EXPECT_EQ(FontController::sharedController().serverFonts().size(), 1);

    // A record without a file name, and one whose name is "..".
    auto bare = std::make_shared<VLContainer>();
    // The name ".." would lead out of the folder, so it counts as no name and the path ends with
    // the folder. Without a containerId the id is 0, and a null batch is accepted.
    bare->setValueForKey("fileName", "..");
    const FontContainerPtr empty = FontContainer::emptyServerContainerWithContainerWrapper(
        VLWrapper::wrapperWithContainer(bare), 3, nullptr, QStringLiteral("srv1"), nullptr);
    EXPECT_EQ(empty->containerID(), 0u);
    EXPECT_EQ(empty->count(), 0u);
    EXPECT_TRUE(empty->path().endsWith(QStringLiteral("/srv1/0/")));

    // The download arrives: the same object takes the file's data.
    QTemporaryDir dir;
    const QString downloaded = dir.filePath(QStringLiteral("TypariumTest-Regular.ttf"));
    ASSERT_TRUE(QFile::copy(fixture("TypariumTest-Regular.ttf"), downloaded));
    auto pure = PureFontController::sharedController().pureContainerForPath(downloaded.toStdString());
    ASSERT_TRUE(pure);
    auto licence = std::make_shared<VLContainer>();
    // The refresh takes the new number of licences but keeps the comment the container already
    // had.
    licence->setValueForKey("numOfLicenses", "5");
    licence->setValueForKey("licenseComment", "ignored");
    const VLWrapper licenceWrapper = VLWrapper::wrapperWithContainer(licence);
    // Held across the refresh to show that the face is filled in place: lists and selections that
    // point to it stay valid.
    const FontPtr sameFace = server->fonts().first();
    server->updateWithPureServerContainer(*pure, &licenceWrapper, &batch);
    // The refresh adds the same container a second time; entries are not merged.
    EXPECT_EQ(batch.size(), 2);
    EXPECT_FALSE(server->infoIsFromServerAndNotFromImport());
    EXPECT_EQ(server->path(), downloaded);
    EXPECT_EQ(server->licenseCount(), 5);
    EXPECT_EQ(server->licenseComment(), QStringLiteral("from the record"));
    EXPECT_EQ(server->fonts().first(), sameFace);
    // The full name was empty in the record, so this text can only come from the file.
    EXPECT_FALSE(sameFace->fullName().isEmpty());
    EXPECT_GT(sameFace->_ascender(), 0.0);
    EXPECT_EQ(server->formatType(), pure->format());

    // A library container is not touched by the refresh.
    const FontContainerPtr local = importFile(fixture("TypariumSans-Bold.otf"));
    ASSERT_TRUE(local);
    const QString localPath = local->path();
    // The call returns without effect for a container of the library: the path stays and the batch
    // still has two entries.
    local->updateWithPureServerContainer(*pure, nullptr, &batch);
    EXPECT_EQ(local->path(), localPath);
    EXPECT_EQ(batch.size(), 2);

    // A downloaded file parsed before its container existed.
    ServerContainerBatch second;
    // There was no earlier container whose comment could be kept, so this time the wrapper's own
    // comment is used.
    const FontContainerPtr parsed = FontContainer::containerWithPureServerContainer(
        *pure, QStringLiteral("srv1"), 78, &licenceWrapper, &second);
    EXPECT_EQ(parsed->containerID(), 78u);
    EXPECT_EQ(parsed->databaseIdentifier(), QStringLiteral("srv1"));
    // Without a server item the location falls back to the database identifier.
    EXPECT_EQ(parsed->infoPath(), QStringLiteral("Located on Server \"srv1\""));
    EXPECT_EQ(parsed->licenseComment(), QStringLiteral("ignored"));
    EXPECT_EQ(second, FontContainerList{parsed});
    EXPECT_FALSE(parsed->isInSystemFolder());

    // A temporary upload container: neither row nor registration.
    const qsizetype serverFacesBefore = FontController::sharedController().serverFonts().size();
    const FontContainerPtr upload =
        FontContainer::containerWithPureContainer(*pure, 1, QStringLiteral("srv1"));
    EXPECT_EQ(upload->containerID(), 1u);
    EXPECT_EQ(FontController::sharedController().serverFonts().size(), serverFacesBefore);
}

// Checks that a stored bookmark leads to a font after it was renamed and moved, and that data of
// another origin is treated as if there were no bookmark.
TEST(LibraryModel, FileBookmarkFindsARenamedFileAndRefusesForeignData)
{
    DBController &db = createdSharedLibrary();
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("Moving.ttf"));
    ASSERT_TRUE(QFile::copy(fixture("TypariumTest-Regular.ttf"), original));
    const FontContainerPtr container = importFile(original);
    ASSERT_TRUE(container);
    const QString path = db.databasePath();
    // The first eleven characters are the marker that begins our own bookmarks; the version and
    // the content after it are left open here.
    EXPECT_EQ(sqliteLines(path, QStringLiteral("SELECT substr(CAST(bookmarkData AS TEXT), 1, 11) || '|' "
                                               "|| (alias IS NULL) FROM containers WHERE containerID = %1;")
                                    .arg(container->containerID())),
              QStringList{"TPXBOOKMARK|1"});
    // Not moved: the engine has it at that path.
    EXPECT_EQ(db.pathTraversingAliasForContainer(*container), QString());

    // The folder and the name change together, so neither of them alone is enough to find the
    // file.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString moved = dir.filePath(QStringLiteral("sub/Renamed.ttf"));
    ASSERT_TRUE(QFile::rename(original, moved));
    EXPECT_EQ(db.pathTraversingAliasForContainer(*container), moved);

    // A bookmark made on a Mac, and a legacy alias record, read as absent.
    db.executeSqlQuery(QStringLiteral("UPDATE containers SET bookmarkData = X'626F6F6B0000', "
                                      "alias = X'00010203' WHERE containerID = %1;")
                           .arg(container->containerID()));
    EXPECT_EQ(db.pathTraversingAliasForContainer(*container), QString());
    // The marker is right but the content cannot be read, which must give no bookmark at all.
    EXPECT_FALSE(FileBookmark::fromData(QByteArray("TPXBOOKMARK1\n{broken")));

    // Fonts in a system folder get no bookmark.
    FontContainerPtr system;
    // Takes the first installed font that can be imported; which one it is does not matter.
    for (const QString &file : fontFilesUnder("/usr/share/fonts"))
        if ((system = importFile(file)))
            break;
    ASSERT_TRUE(system);
    EXPECT_TRUE(system->isInSystemFolder());
    EXPECT_EQ(db.saveAliasForContainer(*system), 0);
}

// Builds rows that group faces and checks what they show when the faces agree, when they differ
// and when there are none.
TEST(GroupingRows, FamilyRowsTitlesSummariesAndFormats)
{
    createdSharedLibrary();
    const FontContainerPtr sans = importFile(fixture("TypariumSans-Bold.otf"));
    const FontContainerPtr test = importFile(fixture("TypariumTest-Regular.ttf"));
    const FontContainerPtr pair = importFile(fixture("TypariumPair.ttc"));
    ASSERT_TRUE(sans && test && pair);
    pair->fonts().first()->setRating(3);
    pair->fonts().last()->setRating(5);

    // The setting adds the number of faces to the title, "(2)" for the pair. It belongs to the
    // whole process, so it is set back further down.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("familyViewCount"));
    const FontBaseContainerPtr row =
        FontBaseContainer::baseContainerWithFonts(pair->fonts(), BaseContainerTypeFamily);
    EXPECT_EQ(row->title(), QStringLiteral("%1 (2)").arg(pair->fonts().first()->family()));
    // Ratings of 3 and 5 give the row the higher one.
    EXPECT_EQ(row->rating(), 5);
    EXPECT_EQ(row->type(), int(FontObjectTypeGroupingRow));
    EXPECT_EQ(row->sortableValueForColumnIdentifier(QStringLiteral("psName")), QStringLiteral("-"));
    EXPECT_EQ(row->formatType(), pair->formatType());
    // Asks just for the sum, so the test does not depend on which of the two kinds the
    // collection's faces are counted as.
    EXPECT_EQ(row->TrueTypeCount() + row->OpenTypeCount(), 2u);

    UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("familyViewCount"));
    // Three faces from three containers of different formats, so there is no common format to
    // show.
    const FontList mixed{sans->fonts().first(), test->fonts().first(), pair->fonts().first()};
    const FontBaseContainerPtr mixedRow =
        FontBaseContainer::baseContainerWithFonts(mixed, BaseContainerTypeWindowsFamily);
    // Format 0 stands for mixed, and a mixed row counts none of its faces under a single kind.
    EXPECT_EQ(mixedRow->formatType(), 0);
    EXPECT_EQ(mixedRow->OpenTypeCount() + mixedRow->TrueTypeCount() + mixedRow->PostScriptCount()
                  + mixedRow->WebFontsCount(), 0u);
    EXPECT_EQ(mixedRow->labelColorID(), 0);
    EXPECT_EQ(mixedRow->stateForContainerActivity(), 0);

    const FontBaseContainerPtr nameless = FontBaseContainer::baseContainerWithFonts(
        {}, BaseContainerTypeFamily);
    EXPECT_EQ(nameless->title(), localizedString("No Family Name"));

    // The three containers own all the faces of the row, so it is left empty; true reports that
    // something was removed.
    EXPECT_TRUE(mixedRow->removeFontsBelongingToContainers({sans.get(), test.get(), pair.get()}));
    EXPECT_EQ(mixedRow->count(), 0u);
}

// A row may remember its sort values. The test asks for one, takes a container's faces away and
// asks again.
TEST(GroupingRows, SortValuesFollowTheFacesLeftAfterARemoval)
{
    createdSharedLibrary();
    const FontContainerPtr sans = importFile(fixture("TypariumSans-Bold.otf"));
    const FontContainerPtr pair = importFile(fixture("TypariumPair.ttc"));
    ASSERT_TRUE(sans && pair);
    const FontList faces{sans->fonts().first(), pair->fonts().first()};
    const FontBaseContainerPtr row =
        FontBaseContainer::baseContainerWithFonts(faces, BaseContainerTypeWindowsFamily);
    const QString psName = QStringLiteral("psName");
    EXPECT_EQ(row->sortableValueForColumnIdentifier(psName), QStringLiteral("-"));
    // The column "main" is the title, and an unknown column gives an empty text.
    EXPECT_EQ(row->sortableValueForColumnIdentifier(QStringLiteral("main")), row->title());
    EXPECT_EQ(row->sortableValueForColumnIdentifier(QStringLiteral("noSuchColumn")), QString(""));

    // A value asked for before the removal must not outlive the faces it was made from.
    ASSERT_TRUE(row->removeFontsBelongingToContainers({sans.get()}));
    // With one face left there is nothing mixed any more, so the dash gives way to the real name.
    EXPECT_EQ(row->sortableValueForColumnIdentifier(psName), pair->fonts().first()->psName());
}

// Rows are sorted by a key packed from the start of the text, with the title and the full text
// deciding where keys are equal. The test checks single pairs first and then the properties that
// std::sort requires of a comparison.
TEST(GroupingRows, PackedKeysSortLikeTheTextsAndFormAStrictWeakOrder)
{
    // Makes a row without faces. Its title is fixed here, while the sort key is set separately by
    // prepareForComparingWithIdentifier, which has to be called before rows are compared.
    const auto rowWith = [](const QString &title) {
        auto row = std::make_shared<FontBaseContainer>();
        row->_finishWithFonts({}, title);
        return row;
    };
    struct Case { const char *a; const char *b; int expected; };
    // The expected sign is seen from a. In the last pair "Font Family Name" fills the first
    // sixteen characters of both, so the numbers decide: 9 comes before 10, where plain text would
    // put "10" first.
    const Case cases[] = {
        {"abc", "ABC", 1},           // equal keys: then by title, "ABC" first
        {"Garamond", "Helvetica", -1},
        {"", "Zapf", 1},             // empty sorts after everything
        {"-", "Zapf", 1},            // mixed after every real value...
        {"-", "", -1},               // ...but before empty
        {"Font Family Name 9", "Font Family Name 10", -1}, // beyond sixteen: numeric
    };
    for (const Case &c : cases) {
        auto a = rowWith(QString::fromUtf8(c.a));
        auto b = rowWith(QString::fromUtf8(c.b));
        a->prepareForComparingWithIdentifier(a->title());
        b->prepareForComparingWithIdentifier(b->title());
        EXPECT_EQ(a->compareUsingInteger(*b), c.expected) << c.a << " / " << c.b;
        // The swapped comparison must give exactly the opposite sign.
        EXPECT_EQ(b->compareUsingInteger(*a), -c.expected) << c.a << " / " << c.b;
    }
    auto upper = rowWith(QStringLiteral("ABC"));
    upper->prepareForComparingWithIdentifier(QStringLiteral("ABC"));
    auto lower = rowWith(QStringLiteral("abc"));
    lower->prepareForComparingWithIdentifier(QStringLiteral("abc"));
    // The packed key ignores case, which is why "abc" and "ABC" needed their titles to be told
    // apart.
    EXPECT_EQ(upper->fourcharStringRep(), lower->fourcharStringRep());

    // Many rows with colliding prefixes: the comparator must be irreflexive, antisymmetric
    // and transitive, so std::sort is safe with it.
    std::mt19937 random(7);
    // Chosen to collide: texts that differ only in case, eight letters against nine, and two of
    // seventeen letters that differ just in the last one. The empty text, the dash and letters
    // outside ASCII are among them.
    const QStringList words{"a", "A", "ab", "Ab", "-", "", "abcdefgh", "ABCDEFGH", "abcdefghi",
                            "abcdefghijklmnopq", "ABCDEFGHIJKLMNOPQ", "abcdefghijklmnopr",
                            "x1", "x10", "x9", "\u00e9t\u00e9", "\u4e2d\u6587"};
    QList<FontBaseContainerPtr> rows;
    for (int i = 0; i < 60; ++i) {
        auto row = rowWith(words.at(int(random() % words.size())));
        // The key is drawn independently of the title, so rows with equal keys but different
        // titles occur as well.
        row->prepareForComparingWithIdentifier(words.at(int(random() % words.size())));
        rows.append(row);
    }
    // Sixty rows give 216000 triples, few enough to try them all.
    for (const auto &x : rows) {
        EXPECT_EQ(x->compareUsingInteger(*x), 0);
        for (const auto &y : rows) {
            EXPECT_EQ(x->compareUsingInteger(*y), -y->compareUsingInteger(*x));
            for (const auto &z : rows) {
                // Transitivity: whenever x comes before y and y before z, x must come before z.
                if (x->compareUsingInteger(*y) < 0 && y->compareUsingInteger(*z) < 0) {
                    EXPECT_LT(x->compareUsingInteger(*z), 0);
                }
            }
        }
    }
}

// Containers with the same title still need a fixed order, or their rows could change places from
// one sort to the next.
TEST(GroupingRows, ContainersCompareByTitleThenHigherIdFirstAndEqualOnlyToThemselves)
{
    const auto container = [](const char *id, const char *path) {
        // Just the id, the path and the format are of interest; the other columns stay null.
        const char *row[41] = {id, "0", path, nullptr, "5"};
        FontContainerPtr c = FontContainer::containerFromPlainArray(row, 41);
        // Finishing the container, even without faces, has to come before the comparison, which
        // uses its title.
        c->_finishWithFonts({}, false, true);
        return c;
    };
    // Both files are called Same.ttf and differ in folder and id, so the id has to decide: 9 comes
    // before 3.
    const FontContainerPtr low = container("3", "/x/Same.ttf");
    const FontContainerPtr high = container("9", "/y/Same.ttf");
    const FontContainerPtr other = container("1", "/y/Other.ttf");
    EXPECT_EQ(low->compare(*low), 0);
    EXPECT_EQ(high->compare(*low), -1);
    EXPECT_EQ(low->compare(*high), 1);
    EXPECT_EQ(other->compare(*low), -1);
    QList<FontContainerPtr> list{low, other, high};
    // Sorting must give the same order as compare(): first the other title, then the higher id.
    FontBaseContainer::sortRowsUsingPackedKeys(list, QStringLiteral("main"));
    EXPECT_EQ(list, (QList<FontContainerPtr>{other, high, low}));
}

// Checks that loading fills in a missing family name both in memory and in the row.
TEST(LibraryModel, FacesStoredWithoutTheirWindowsFamilyAreMendedOnLoad)
{
    DBController &db = createdSharedLibrary();
    const FontContainerPtr imported = importFile(fixture("TypariumWindows-Bold.otf"));
    ASSERT_TRUE(imported);
    ASSERT_EQ(imported->fonts().size(), 1);
    EXPECT_EQ(imported->fonts().first()->family(), QStringLiteral("Typarium Windows"));
    const QString path = db.databasePath();
    EXPECT_EQ(sqliteLines(path, "SELECT familyName FROM fonts;"),
              QStringList{QStringLiteral("Typarium Windows")});

    // A row as earlier releases stored it: the family only in the container's Windows family.
    ASSERT_TRUE(db.executeSqlQuery(QStringLiteral("UPDATE fonts SET familyName = '';")));
    FontController engine;
    db._loadAllFontsFromDB(&engine);
    const FontContainerPtr loaded = engine.containerWithContainerID(imported->containerID());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->fonts().first()->_familyNameValue(), QStringLiteral("Typarium Windows"));
    // The mended value was written back, so the next load finds it in place.
    EXPECT_EQ(sqliteLines(path, "SELECT familyName FROM fonts;"),
              QStringList{QStringLiteral("Typarium Windows")});
}

// Goes through the mark and the stored languages together, since mark 2 needs a language to be
// believed and mark 3 does not.
TEST(LibraryModel, ContainersStoredAsAnalysedWithoutLanguagesAreAnalysedAgainOnLoad)
{
    DBController &db = createdSharedLibrary();
    const FontContainerPtr imported = importFile(fixture("TypariumPair.ttc"));
    ASSERT_TRUE(imported);
    ASSERT_EQ(imported->fonts().size(), 2);
    // Rows written as analysed by earlier imports (2): with no language on any face the
    // container is analysed again; a language on one face is an analysis that ran. Rows the
    // analysis wrote (3) are never read again, though a symbol font's faces have no language.
    const struct { int mark; const char *languages; bool analysed; } cases[] = {
        {2, "", false}, {2, "5", true}, {3, "", true}, {3, "5", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mark << " '" << c.languages << "'");
        ASSERT_TRUE(db.executeSqlQuery(
            QStringLiteral("UPDATE containers SET hasLanguageSupportInfo = %1;").arg(c.mark)));
        // Clears both faces first, so a language from the case before cannot remain; then just one
        // of the two faces gets the languages of this case.
        ASSERT_TRUE(db.executeSqlQuery(QStringLiteral("UPDATE fonts SET supportedLanguages = '';")));
        ASSERT_TRUE(db.executeSqlQuery(
            QStringLiteral("UPDATE fonts SET supportedLanguages = ? WHERE psName = ?;"),
            {QString::fromLatin1(c.languages), imported->fonts().first()->psName()}));
        // A new engine for each case, as one that had already loaded the container would not show
        // how the changed row is read.
        FontController engine;
        db._loadAllFontsFromDB(&engine);
        const FontContainerPtr loaded = engine.containerWithContainerID(imported->containerID());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->hasSupportedLanguageInfoAndOpentypeFeatures(), c.analysed);
    }
}

} // namespace librarymodel_test
