// Importing files and folders into the library: flat and one set per folder, in place and
// into the managed folder, the duplicate questions, stopping, removal and copy errors.
#include "importtestsupport.h"

#include "library/fontcontainer.h"
#include "library/fontimportreportinfo.h"
#include "fontfile/fontformatfilter.h"
#include "library/managedfontfolder.h"
#include "sets/fontset.h"
#include "browser/librarycontroller.h"
#include "library/font.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <sys/stat.h>

namespace import_test {

namespace {

FontController &engine() { return FontController::sharedController(); }

FontController::ImportArguments argsFor(const QStringList &paths, const SourceItemPtr &target,
                                        ImportUpdateTarget *updateTarget = nullptr)
{
    FontController::ImportArguments args;
    args.folders = paths;
    args.fontSet = target;
    args.updateTarget = updateTarget;
    return args;
}

enum class ManageOption { Copy = 0, Move = 1 };

// Imported fonts go into the managed folder, copied or moved there.
void manageFontsIn(const QString &folder, ManageOption option)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("manageFonts"));
    defaults.setInteger(int(option), QStringLiteral("manageFontsOption"));
    defaults.setObject(folder, QStringLiteral("fontFolderLocation"));
}

// The database, the engine's tables and the files agree.
void expectLibraryAgrees()
{
    const FontContainerList containers = engine().allContainers();
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM containers;")), containers.size());
    for (const FontContainerPtr &container : containers) {
        EXPECT_TRUE(QFileInfo::exists(container->path())) << container->path().toStdString();
        const SqlRows row = rowsOf(QStringLiteral("SELECT path FROM containers WHERE containerID = %1;")
                                       .arg(container->containerID()));
        EXPECT_EQ(row.value(0).value(0), container->path());
        EXPECT_EQ(engine().containerForPath(container->path()), container);
    }
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM lastImported;")),
              engine().lastImportedFonts().size());
}

// Stops the import after a number of files.
class StoppingTarget : public ImportUpdateTarget
{
public:
    explicit StoppingTarget(int after) : m_after(after) {}
    void setLoadingFontNamed(const QString &) override
    {
        if (++seen == m_after)
            FontController::sharedController().stopLoadingThread();
    }
    int seen = 0;

private:
    int m_after;
};

// How many of the files fontconfig reads a face from: what an import should take in.
qsizetype readableByFontconfig(const QStringList &files)
{
    std::vector<std::string> paths;
    for (const QString &file : files)
        paths.push_back(file.toStdString());
    return qsizetype(Fontconfig::filesWithFaces(paths).size());
}

} // namespace

TEST(FontImport, CorpusFlatInPlaceGoesIntoOneNewSet)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    const QString corpus = QString::fromStdString(TestPaths::fontCorpus());
    const QStringList files = FileManager::fullFontPathsInFolders({corpus});
    ASSERT_GT(files.size(), 50);
    engine()._importFontsInThreadWithArgs(argsFor({corpus}, library.sets));

    const FontContainerList containers = engine().allContainers();
    EXPECT_EQ(containers.size(), readableByFontconfig(files));
    for (const FontContainerPtr &container : containers)
        EXPECT_TRUE(container->path().startsWith(corpus)) << container->path().toStdString();
    expectLibraryAgrees();
    EXPECT_EQ(engine().lastImportedFonts().size(), containers.size());
    // One new set, titled after the folder, holding everything imported.
    ASSERT_EQ(library.sets->subSets().size(), 1);
    EXPECT_EQ(library.sets->subSets().first()->title(), QFileInfo(corpus).fileName());
    EXPECT_EQ(library.sets->subSets().first()->containers().size(), containers.size());
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("crashedWhileLoadingFonts")));
    EXPECT_TRUE(prompt.alerts.isEmpty()) << prompt.alerts.join(',').toStdString();
}

TEST(FontImport, CorpusOneSetPerFolderIntoTheManagedFolder)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir source, managed;
    const QString corpus = QString::fromStdString(TestPaths::fontCorpus());
    ASSERT_GT(copyTree(corpus, source.path()), 50);
    const QMap<QString, QByteArray> originals = filesWithDigests(source.path());
    manageFontsIn(managed.path(), ManageOption::Copy);

    engine()._importSubFolderStructuredFonts(argsFor({source.path()}, library.sets));

    const FontContainerList containers = engine().allContainers();
    ASSERT_FALSE(containers.isEmpty());
    for (const FontContainerPtr &container : containers)
        EXPECT_TRUE(FileManager::pathIsInsideFolder(container->path(), managed.path()))
            << container->path().toStdString();
    expectLibraryAgrees();
    // Copied, not moved: every original is still there with its bytes, and nothing was added.
    EXPECT_EQ(filesWithDigests(source.path()), originals);
    // Every set below "Sets" is titled after a folder of the corpus and holds its fonts.
    int setCount = 0;
    std::function<void(const SourceItemPtr &)> walk = [&](const SourceItemPtr &item) {
        for (const SourceItemPtr &child : item->subSets()) {
            if (child->type() == 7) {
                ++setCount;
                EXPECT_FALSE(child->containers().isEmpty());
                EXPECT_FALSE(child->title().isEmpty());
            }
            walk(child);
        }
    };
    walk(library.sets);
    EXPECT_GT(setCount, 1);
}

TEST(FontImport, MovingIntoTheManagedFolderTakesTheOriginalsAlong)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir source, managed;
    for (const char *name : {"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf"})
        ASSERT_TRUE(QFile::copy(fixturePath(name), source.filePath(QString::fromLatin1(name))));
    const QMap<QString, QByteArray> originals = filesWithDigests(source.path());
    manageFontsIn(managed.path(), ManageOption::Move);

    engine()._importSubFolderStructuredFonts(argsFor({source.path()}, library.sets));

    // The originals are gone from the user's folder; the managed folder holds the same bytes,
    // and the library's rows name the new places.
    EXPECT_TRUE(filesWithDigests(source.path()).isEmpty());
    const QMap<QString, QByteArray> moved = filesWithDigests(managed.path());
    QList<QByteArray> before = originals.values(), after = moved.values();
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    const FontContainerList containers = engine().allContainers();
    ASSERT_EQ(containers.size(), 2);
    for (const FontContainerPtr &container : containers)
        EXPECT_TRUE(moved.contains(container->path())) << container->path().toStdString();
    expectLibraryAgrees();
}

TEST(FontImport, SameFilesTwiceMeetTheDuplicateRules)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir one, two;
    for (const char *name : {"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf", "TypariumPair.ttc"})
        ASSERT_TRUE(QFile::copy(fixturePath(name), one.filePath(QString::fromLatin1(name))));
    engine()._importFontsInThreadWithArgs(argsFor({one.path()}, nullptr));
    ASSERT_EQ(engine().allContainers().size(), 3);

    // Same paths: asked once, "use the imported container" kept for this import.
    prompt.importAnswers.push_back({0, true, false});
    engine()._importFontsInThreadWithArgs(argsFor({one.path()}, nullptr));
    ASSERT_EQ(prompt.questions.size(), 1);
    EXPECT_EQ(prompt.questions.first().kind, Prompt::ImportQuestionKind::SamePath);
    EXPECT_EQ(engine().allContainers().size(), 3);
    EXPECT_EQ(engine().lastImportedFonts().size(), 0); // nothing new was imported

    // The same bytes under the same name elsewhere: the same-font question; a changed file of
    // the same name is simply imported.
    ASSERT_TRUE(QFile::copy(fixturePath("TypariumTest-Regular.ttf"), two.filePath("TypariumTest-Regular.ttf")));
    ASSERT_TRUE(QFile::copy(fixturePath("TypariumRestricted-Regular.ttf"), two.filePath("TypariumSans-Bold.otf")));
    prompt.questions.clear();
    prompt.importAnswers.push_back({3, false, false}); // import as a second container
    engine()._importFontsInThreadWithArgs(argsFor({two.path()}, nullptr));
    ASSERT_EQ(prompt.questions.size(), 1);
    EXPECT_EQ(prompt.questions.first().kind, Prompt::ImportQuestionKind::SameFont);
    EXPECT_EQ(prompt.questions.first().newPath, two.filePath("TypariumTest-Regular.ttf"));
    EXPECT_EQ(engine().allContainers().size(), 5);
    EXPECT_TRUE(engine().containerForPath(two.filePath("TypariumTest-Regular.ttf")));

    // Remembered "skip" answers always: a third import asks nothing and adds nothing.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("samePath_useGlobalImportingAdjustments"));
    UserDefaults::standardUserDefaults().setInteger(2, QStringLiteral("samePath_importingAdjustments"));
    prompt.questions.clear();
    engine()._importFontsInThreadWithArgs(argsFor({two.path()}, nullptr));
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_EQ(engine().allContainers().size(), 5);
    EXPECT_TRUE(prompt.alerts.contains(QStringLiteral("Note"))); // skipped, nothing imported
    expectLibraryAgrees();
}

TEST(FontImport, StopInTheMiddleLeavesAConsistentLibrary)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    const QString corpus = QString::fromStdString(TestPaths::fontCorpus());
    StoppingTarget target(7);
    engine().loadFontsForPaths({corpus}, library.sets, &target, nullptr);
    while (engine().isWorking())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(target.seen, 7);
    EXPECT_LE(engine().allContainers().size(), 7);
    EXPECT_GE(engine().allContainers().size(), 1);
    expectLibraryAgrees();
    // The stopped import still ends its transaction: a fresh read of the file sees the rows.
    EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                          QStringLiteral("SELECT COUNT(*) FROM containers;")).value(0).toInt(),
              engine().allContainers().size());
}

TEST(FontRemoval, RemovesRowsAndTablesButNeverFiles)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir folder;
    for (const char *name : {"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf"})
        ASSERT_TRUE(QFile::copy(fixturePath(name), folder.filePath(QString::fromLatin1(name))));
    engine()._importFontsInThreadWithArgs(argsFor({folder.path()}, library.sets));
    const FontContainerPtr kept = engine().containerForPath(folder.filePath("TypariumTest-Regular.ttf"));
    const FontContainerPtr gone = engine().containerForPath(folder.filePath("TypariumSans-Bold.otf"));
    ASSERT_TRUE(kept && gone);
    // One container whose file is already missing, one with its file.
    ASSERT_TRUE(QFile::remove(gone->path()));
    engine()._removeContainersThread({kept, gone}, false, nullptr);

    EXPECT_TRUE(engine().allContainers().isEmpty());
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM containers;")), 0);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM fonts;")), 0);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM setContainers;")), 0);
    EXPECT_TRUE(QFileInfo::exists(kept->path()));
    EXPECT_TRUE(library.sets->subSets().first()->containers().isEmpty());
    EXPECT_TRUE(engine().lastImportedFonts().isEmpty());

    // A healthy font of a system folder stays unless asked for.
    engine()._importFontsInThreadWithArgs(argsFor({QString::fromStdString(TestPaths::fontCorpus())}, nullptr));
    const FontContainerList system = engine().systemFonts();
    ASSERT_FALSE(system.isEmpty());
    engine()._removeContainersThread({system.first()}, false, nullptr);
    EXPECT_TRUE(engine().containerForPath(system.first()->path()));
    engine()._removeContainersThread({system.first()}, true, nullptr);
    EXPECT_FALSE(engine().containerForPath(system.first()->path()));
}

TEST(FontImport, MissingFileLetsTheImportGoOnARealCopyErrorStopsIt)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    engine()._loadingThreadShouldStop = false;
    EXPECT_TRUE(FileManager::shouldProceedMoveOrCopyProcessAfterError(QStringLiteral("gone"), true));
    EXPECT_FALSE(engine()._loadingThreadShouldStop);
    EXPECT_TRUE(prompt.alerts.isEmpty());

    // A managed folder that cannot be written: the copy fails, the user is told, the import stops.
    QTemporaryDir source, parent;
    for (const char *name : {"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf"})
        ASSERT_TRUE(QFile::copy(fixturePath(name), source.filePath(QString::fromLatin1(name))));
    const QString blocked = parent.filePath("blocked");
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)); // a file where the folder should be
    file.close();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("manageFonts"));
    defaults.setObject(blocked, QStringLiteral("fontFolderLocation"));
    engine()._importFontsInThreadWithArgs(argsFor({source.path()}, nullptr));
    EXPECT_TRUE(engine()._loadingThreadShouldStop);
    ASSERT_FALSE(prompt.styles.isEmpty());
    EXPECT_EQ(prompt.styles.first(), Prompt::Style::Critical);
    // The first container stays in the library at its old path; the second file was not read.
    ASSERT_EQ(engine().allContainers().size(), 1);
    EXPECT_TRUE(engine().allContainers().first()->path().startsWith(source.path()));
    expectLibraryAgrees();
}

// The import report names the files that are no readable fonts, and not those the format
// filter left out.
TEST(FontImport, TheReportNamesUnreadableFilesButNotFilteredOnes)
{
    ImportTestLibrary library;
    QTemporaryDir source;
    const QString good = source.filePath(QStringLiteral("TypariumSans-Bold.otf"));
    ASSERT_TRUE(QFile::copy(fixturePath("TypariumSans-Bold.otf"), good));
    const QString filtered = source.filePath(QStringLiteral("TypariumTest-Regular.ttf"));
    ASSERT_TRUE(QFile::copy(fixturePath("TypariumTest-Regular.ttf"), filtered));
    const QString broken = source.filePath(QStringLiteral("Broken.ttf"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x00\x01\x00\x00\x00\x09", 6) + QByteArray(64, '\x7f'));
    file.close();

    FontFormatFilter noTrueType;
    for (const int32_t format : {kFormatTrueTypeMac, kFormatTrueTypePC, kFormatOpenTypeTT})
        noTrueType.setFormat(format, true);
    FontImportReportInfo report;
    EXPECT_TRUE(engine().containerForFontAtPath(good, nullptr, QString(), false, &noTrueType, &report));
    EXPECT_FALSE(engine().containerForFontAtPath(filtered, nullptr, QString(), false, &noTrueType, &report));
    EXPECT_FALSE(engine().containerForFontAtPath(broken, nullptr, QString(), false, &noTrueType, &report));
    EXPECT_EQ(report.unreadableFiles(), QStringList{broken});
    const QString text = report.plainTextReport();
    EXPECT_TRUE(text.contains(QStringLiteral("1 file could not be read:\n\t") + broken)) << text.toStdString();
}

// A FIFO named as a font is not imported and the report says what it is; a font whose
// directory makes a table claim the rest of a 4 GB sparse file is imported without what
// lies beyond that table's bound, and the report says which table and what became of it.
TEST(FontImport, TheReportSaysWhatAFileIsAndWhatWasLeftOutOfADamagedOne)
{
    ImportTestLibrary library;
    QTemporaryDir source;
    const QString fifo = source.filePath(QStringLiteral("fifo.ttf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList sparse;
    for (const char *tag : {"name", "cmap"}) {
        const QString path = source.filePath(QStringLiteral("%1/TypariumTest-Regular.ttf").arg(QLatin1String(tag)));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(fixturePath("TypariumTest-Regular.ttf"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        const int tables = qFromBigEndian<quint16>(bytes.constData() + 4);
        for (int i = 0; i < tables; ++i) {
            char *entry = bytes.data() + 12 + 16 * i;
            if (QByteArray(entry, 4) == tag)
                qToBigEndian<quint32>(quint32((4ull << 30) - qFromBigEndian<quint32>(entry + 8) - 16), entry + 12);
        }
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        ASSERT_TRUE(out.resize(qint64(4) << 30)); // sparse
        sparse.append(path);
    }

    FontImportReportInfo report;
    EXPECT_FALSE(engine().containerForFontAtPath(fifo, nullptr, QString(), false, nullptr, &report));
    for (const QString &path : sparse)
        EXPECT_TRUE(engine().containerForFontAtPath(path, nullptr, QString(), true, nullptr, &report))
            << path.toStdString();
    EXPECT_EQ(report.unreadableFiles(), QStringList{fifo});
    EXPECT_EQ(report.damagedFiles(), sparse);
    const QString text = report.plainTextReport();
    for (const QString &line :
         {fifo + QStringLiteral(": It is a named pipe (FIFO), not a regular file."),
          QStringLiteral("2 files were imported without their damaged parts:"),
          sparse[0] + QStringLiteral(": Its \u201Cname\u201D table claims 4.3 GB, more than such a table "
                                     "can hold; only what such a table can use was read."),
          sparse[1] + QStringLiteral(": Its \u201Ccmap\u201D table claims 4.3 GB, more than such a table "
                                     "can hold; it was left out.")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
}

// A collection of PostScript-outline faces is imported as OpenType PostScript, as its kind
// in the list says, while each face still comes out of it alone; a collection of TrueType
// faces stays a TrueType collection.
TEST(FontImport, ACollectionOfCFFFacesIsOpenTypePostScript)
{
    ImportTestLibrary library;
    QTemporaryDir folder;
    for (const char *name : {"TypariumPress.ttc", "TypariumPair.ttc"})
        ASSERT_TRUE(QFile::copy(fixturePath(name), folder.filePath(QString::fromLatin1(name))));
    engine()._importFontsInThreadWithArgs(argsFor({folder.path()}, nullptr));
    const FontContainerPtr press = engine().containerForPath(folder.filePath("TypariumPress.ttc"));
    const FontContainerPtr pair = engine().containerForPath(folder.filePath("TypariumPair.ttc"));
    ASSERT_TRUE(press && pair);

    const struct
    {
        FontContainerPtr container;
        int format;
        const char *kind;
    } cases[] = {{press, kFormatOpenTypeCFF, "OpenType"}, {pair, kFormatTrueTypeCollection, "TrueType"}};
    LibraryController list;
    list.setColumnIdentifiers({"main", "formatNameShort"});
    list.setRootItem(engine().allContainers(), SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.container->count(), 2u);
        EXPECT_EQ(c.container->formatType(), c.format);
        EXPECT_EQ(countOf(QStringLiteral("SELECT format FROM containers WHERE containerID = %1;")
                              .arg(c.container->containerID())),
                  c.format);
        const QModelIndex row = list.indexForRow(c.container.get());
        ASSERT_TRUE(row.isValid());
        EXPECT_EQ(list.data(row.siblingAtColumn(1), Qt::DisplayRole).toString(), QLatin1String(c.kind));
    }
    // Each face alone, not the whole collection.
    for (const FontPtr &face : press->fonts()) {
        const QByteArray data = face->fontDataForWebPreview();
        EXPECT_TRUE(data.startsWith("OTTO")) << face->psName().toStdString();
    }
    EXPECT_EQ(press->formatName(), QStringLiteral("OpenType (PostScript Flavored)"));
}

} // namespace import_test
