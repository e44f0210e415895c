/*
 * Registers fixture fonts through a FontManager and checks the outcome twice: by the manager's own
 * answers, and by what fontconfig lists to a program started afterwards. Registering puts an entry
 * for each file into the persistent or the session folder, and unregistering takes it out, so
 * counts of files there are compared with the listed families. The manager's state outlives the
 * object: several tests build a second manager, or a forked one, to see what is read back from
 * disk. The later tests leave registration aside and look up faces in files, cut them out of
 * collections and make raw fonts from them.
 */
#include "platform/fontmanager.h"
#include "platform/activationfolder.h"
#include "platform/fontcachehelper.h"
#include "platform/fontfaces.h"

#include "fontmanagertests.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>

#include <sys/wait.h>
#include <unistd.h>

namespace fontmanager_test {

using namespace fmtest;

// Runs the same round of register, list and unregister once for each of the three scopes, with one
// file of each supported kind. The four files hold five faces, since the collection has two.
TEST(FontManager, ActivatesTrueTypeOpenTypeCollectionAndType1ForEveryProgramInEachScope)
{
    // The name serves only the trace, so that a failure says which scope it came from.
    const struct {
        FontManagerScope scope;
        const char *name;
    } scopes[] = {{FontManagerScope::Persistent, "persistent"},
                  {FontManagerScope::Session, "until log-out"},
                  {FontManagerScope::SessionUntilQuit, "until quit"}};
    for (const auto &c : scopes) {
        SCOPED_TRACE(c.name);
        FontManager manager;
        // Both session scopes share one folder; they differ in what the manager records, not in
        // where the entry lies.
        const QString folder = c.scope == FontManagerScope::Persistent ? manager.persistentFolder()
                                                                       : manager.sessionFolder();
        const QStringList files = {copyToHome("TypariumTest-Regular.ttf"),
                                   copyToHome("TypariumSans-Bold.otf"),
                                   copyToHome("TypariumPair.ttc"),
                                   copyToHome("TypariumSans-Bold.pfb")};
        // The metrics file is copied next to the .pfb but is not in the list to register. The
        // manager has to find it by itself, which the count of .afm files below checks.
        copyToHome("TypariumSans-Bold.afm");
        // Nothing may be listed before registering. From the second scope on, this also shows that
        // the round before left nothing behind.
        EXPECT_TRUE(fcList(QStringLiteral("Typarium Test")).isEmpty());

        QList<FontManagerError> errors;
        ASSERT_TRUE(manager.registerFontsForFiles(files, c.scope, &errors));
        EXPECT_TRUE(errors.isEmpty());
        for (const QString &file : files) {
            // The manager is asked by the path of the original file, while the entry on disk is
            // found through linkPathForFile, so both views of one registration must agree.
            EXPECT_EQ(manager.scopeForFile(file), c.scope) << file.toStdString();
            EXPECT_TRUE(isHardLink(ActivationFolder(folder).linkPathForFile(file)));
        }
        // Another program sees every face, from our folder.
        const QStringList listed = fcList(QStringLiteral(":"),
                                          QStringLiteral("%{postscriptname}|%{file}\n"));
        for (const char *ps : {"TypariumTest-Regular", "TypariumSans-Bold", "TypariumPair-Regular",
                               "TypariumPair-Italic"}) {
            // Each line reads as name, bar, path. Matching the name together with the bar keeps a
            // longer name with the same beginning from counting, and the folder in the path rules
            // out the same face listed from elsewhere.
            const auto hit = std::find_if(listed.begin(), listed.end(), [&](const QString &line) {
                return line.startsWith(QLatin1String(ps) + QLatin1Char('|'))
                       && line.contains(folder);
            });
            EXPECT_NE(hit, listed.end()) << ps;
        }
        // Two, because the .otf and the .pfb both belong to this family: one line for each format.
        EXPECT_EQ(fcList(QStringLiteral("Typarium Sans"), QStringLiteral("%{fontformat}\n")).size(), 2);
        EXPECT_TRUE(fcMatchFile(QStringLiteral("Typarium Test")).startsWith(folder));
        // The Type 1 font's metrics lie beside it under the same name.
        EXPECT_EQ(fontFilesIn(folder, QStringLiteral("TypariumSans-Bold-*.afm")), 1);
        // The available files are given by the paths the user registered, not by the names of the
        // entries in the manager's folder.
        const QStringList available = manager.availableFontFiles();
        for (const QString &file : files)
            EXPECT_TRUE(available.contains(file)) << file.toStdString();

        ASSERT_TRUE(manager.unregisterFontsForFiles(files, c.scope));
        EXPECT_TRUE(fcList(QStringLiteral("Typarium Test")).isEmpty());
        EXPECT_TRUE(fcList(QStringLiteral("Typarium Pair")).isEmpty());
        EXPECT_TRUE(fcList(QStringLiteral("Typarium Sans")).isEmpty());
        // Zero also covers the metrics, which were never named to unregisterFontsForFiles: they
        // must go with their .pfb.
        EXPECT_EQ(fontFilesIn(folder), 0);
        for (const QString &file : files)
            EXPECT_EQ(manager.scopeForFile(file), FontManagerScope::None);
    }
}

// Follows one collection through disabling a face, disabling the whole file and registering anew,
// checking each time both isFontEnabled or the scope call and the list other programs get.
TEST(FontManager, DisablesOneFaceOfACollectionOnly)
{
    FontManager manager;
    // Markup and quotes in the path must not break the configuration file.
    const QString ttc = copyToHome("TypariumPair.ttc", QStringLiteral("Pair & <Co> \"x\" 'y'.ttc"),
                                   QStringLiteral("a&b"));
    ASSERT_TRUE(manager.registerFontsForFiles({ttc}, FontManagerScope::Session));
    const QString regular = QStringLiteral("TypariumPair-Regular");
    const QString italic = QStringLiteral("TypariumPair-Italic");

    ASSERT_TRUE(manager.enableFontDescriptors({{ttc, italic}}, false));
    EXPECT_FALSE(manager.isFontEnabled({ttc, italic}));
    EXPECT_TRUE(manager.isFontEnabled({ttc, regular}));
    // The whole list is compared, so the check fails both when the italic is still there and when
    // the regular face has gone with it.
    EXPECT_EQ(fcList(QStringLiteral("Typarium Pair"), QStringLiteral("%{postscriptname}\n")),
              QStringList{regular});
    // The user's fontconfig folder holds the one file, and it is read.
    EXPECT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))
                                  + QStringLiteral("/fontconfig/conf.d/55-typarium.conf")));

    // A new run reads the disabled faces back.
    {
        // This manager is built while the first is still alive, so it can know of the disabled
        // face only from what was already written to disk.
        FontManager again;
        EXPECT_FALSE(again.isFontEnabled({ttc, italic}));
    }
    ASSERT_TRUE(manager.enableFontDescriptors({{ttc, italic}}, true));
    EXPECT_EQ(fcList(QStringLiteral("Typarium Pair"), QStringLiteral("%{postscriptname}\n")).size(), 2);

    // A descriptor without a PostScript name names the whole file.
    ASSERT_TRUE(manager.enableFontDescriptors({{ttc, QString()}}, false));
    EXPECT_TRUE(fcList(QStringLiteral("Typarium Pair")).isEmpty());
    ASSERT_TRUE(manager.enableFontDescriptors({{ttc, QString()}}, true));
    EXPECT_EQ(fcList(QStringLiteral("Typarium Pair")).size(), 2);

    // Registering the file anew enables its faces again, as a fresh activation does.
    ASSERT_TRUE(manager.enableFontDescriptors({{ttc, italic}}, false));
    // The italic is disabled at this point. Unregistering and then registering in another scope
    // must drop that state, or the file would come back with only one of its two faces listed.
    ASSERT_TRUE(manager.unregisterFontsForFiles({ttc}, FontManagerScope::Session));
    ASSERT_TRUE(manager.registerFontsForFiles({ttc}, FontManagerScope::Persistent));
    EXPECT_TRUE(manager.isFontEnabled({ttc, italic}));
    EXPECT_EQ(fcList(QStringLiteral("Typarium Pair")).size(), 2);
}

// The file is never registered with the manager, so disabling has to work through the fontconfig
// configuration alone, with no entry of the manager's to change.
TEST(FontManager, DisablesAFaceOfAFileItCannotUnregister)
{
    // A font in a folder fontconfig already reads (as the system folders are).
    const QString userFonts = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/fonts");
    const QString ttc = userFonts + QStringLiteral("/TypariumPair.ttc");
    // QFile::copy makes no folders, so the user font folder has to exist by now.
    ASSERT_TRUE(QFile::copy(fixture("TypariumPair.ttc"), ttc));
    runTool(QStringLiteral("fc-cache"), {userFonts});
    FontManager manager;
    ASSERT_TRUE(manager.enableFontDescriptors({{ttc, QStringLiteral("TypariumPair-Regular")}}, false));
    // Only the regular face was disabled, so the italic one of the same file must remain.
    EXPECT_EQ(fcList(QStringLiteral("Typarium Pair"), QStringLiteral("%{postscriptname}\n")),
              QStringList{QStringLiteral("TypariumPair-Italic")});
    // A file with a disabled face still counts as available; otherwise it could not be offered for
    // enabling again.
    EXPECT_TRUE(manager.availableFontFiles().contains(ttc));
}

// Plays three runs against one set of folders: one that dies, the next start that cleans up after
// it, and a second instance that must not clean up.
TEST(FontManager, UntilQuitFontsOfACrashedRunAreGoneAfterTheNextStart)
{
    const QString untilQuit = copyToHome("TypariumTest-Regular.ttf");
    const QString untilLogOut = copyToHome("TypariumSans-Bold.otf");
    // The fork comes before this process has a manager, so the state of the dead run reaches the
    // parent through the disk alone.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The earlier run registers and dies without quitting.
        FontManager crashing;
        const bool ok = crashing.registerFontsForFiles({untilQuit}, FontManagerScope::SessionUntilQuit)
                        && crashing.registerFontsForFiles({untilLogOut}, FontManagerScope::Session);
        // _exit skips destructors and exit handlers, so the child's manager gets no chance to tidy
        // up. The exit code carries the result, because a failed expectation in the child would
        // not be counted by the parent.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, hence WIFEXITED first; a child ended by
    // a signal fails here too.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The font is still listed after the crash. This gives the empty list below its meaning: the
    // next start removed it.
    EXPECT_EQ(fcList(QStringLiteral("Typarium Test")).size(), 1);

    // Building the manager is enough to clear the fonts of the dead run. The font registered until
    // log-out must survive the same start.
    FontManager next;
    EXPECT_TRUE(fcList(QStringLiteral("Typarium Test")).isEmpty());
    EXPECT_EQ(next.scopeForFile(untilQuit), FontManagerScope::None);
    EXPECT_EQ(fcList(QStringLiteral("Typarium Sans")).size(), 1);
    EXPECT_EQ(next.scopeForFile(untilLogOut), FontManagerScope::Session);

    // A second instance while the first runs leaves the first one's fonts alone.
    ASSERT_TRUE(next.registerFontsForFiles({untilQuit}, FontManagerScope::SessionUntilQuit));
    {
        // The second manager starts while the one that owns the entry is alive, so here the
        // clean-up at start must spare it.
        FontManager second;
        EXPECT_EQ(second.scopeForFile(untilQuit), FontManagerScope::SessionUntilQuit);
    }
    // Quitting removes them.
    next.endSession();
    // Quitting takes only the until-quit set away. The other font lies in the same folder, so the
    // folder cannot simply be emptied.
    EXPECT_TRUE(fcList(QStringLiteral("Typarium Test")).isEmpty());
    EXPECT_EQ(next.scopeForFile(untilLogOut), FontManagerScope::Session);
}

// Counts entries by file: two paths with equal file names make two entries, while one path named
// repeatedly, or moved between scopes, keeps one.
TEST(FontManager, TwoFilesOfTheSameNameBothActivateAndOneFileIsOneEntry)
{
    FontManager manager;
    // The two files are different fonts under one name, so the family lists below can tell which
    // of them was activated.
    const QString a = copyToHome("TypariumTest-Regular.ttf", QStringLiteral("Same.ttf"), QStringLiteral("a"));
    const QString b = copyToHome("TypariumRestricted-Regular.ttf", QStringLiteral("Same.ttf"), QStringLiteral("b"));
    // A file named twice in one call is one entry.
    QList<FontManagerError> errors;
    ASSERT_TRUE(manager.registerFontsForFiles({a, b, a}, FontManagerScope::Persistent, &errors));
    EXPECT_TRUE(errors.isEmpty());
    ASSERT_TRUE(manager.registerFontsForFiles({a}, FontManagerScope::Persistent));
    EXPECT_EQ(fontFilesIn(manager.persistentFolder()), 2);
    EXPECT_EQ(fcList(QStringLiteral("Typarium Test")).size(), 1);
    EXPECT_EQ(fcList(QStringLiteral("Typarium Restricted")).size(), 1);

    // Moving to the session leaves one entry, in the session folder.
    ASSERT_TRUE(manager.registerFontsForFiles({a}, FontManagerScope::Session));
    EXPECT_EQ(manager.scopeForFile(a), FontManagerScope::Session);
    // Of the two entries, a has moved away and b stays. Without the removal, a would lie in both
    // folders and be listed twice.
    EXPECT_EQ(fontFilesIn(manager.persistentFolder()), 1);
    EXPECT_EQ(fcList(QStringLiteral("Typarium Test")).size(), 1);
    // Between the two session sets only the record changes.
    ASSERT_TRUE(manager.registerFontsForFiles({a}, FontManagerScope::SessionUntilQuit));
    EXPECT_EQ(manager.scopeForFile(a), FontManagerScope::SessionUntilQuit);
    EXPECT_EQ(fontFilesIn(manager.sessionFolder()), 1);
}

// Registers one good file among bad ones. The call as a whole returns false, yet the good file is
// registered, so a caller has to read the error list to learn which files failed.
TEST(FontManager, RefusesDamagedAndMissingFilesOneByOneAndLinksNothingForThem)
{
    FontManager manager;
    const QString good = copyToHome("TypariumTest-Regular.ttf");
    const QString damaged = home() + QStringLiteral("/Fonts/Damaged.ttf");
    QFile source(fixture("TypariumSans-Bold.otf"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Sixty bytes hold the 12-byte header and three 16-byte table records at the most, so the file
    // begins like a font but the tables it names are missing.
    out.write(source.read(60));
    out.close();
    const QString notAFont = home() + QStringLiteral("/Fonts/notes.ttf");
    QFile text(notAFont);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a font at all");
    text.close();
    const QString missing = home() + QStringLiteral("/Fonts/Missing.ttf");

    QList<FontManagerError> errors;
    EXPECT_FALSE(manager.registerFontsForFiles({damaged, good, notAFont, missing, damaged},
                                               FontManagerScope::Persistent, &errors));
    // Five paths go in and one is good, which leaves four errors. They come in the order of the
    // arguments, and the good file between them leaves no gap.
    ASSERT_EQ(errors.size(), 4);
    EXPECT_EQ(errors[0].path, damaged);
    EXPECT_EQ(errors[1].path, notAFont);
    EXPECT_EQ(errors[2].path, missing);
    // Named twice, refused twice, for the same reason.
    EXPECT_EQ(errors[3].path, damaged);
    EXPECT_EQ(errors[3].reason, errors[0].reason);
    for (const FontManagerError &error : errors)
        EXPECT_FALSE(error.reason.isEmpty());
    EXPECT_EQ(manager.scopeForFile(good), FontManagerScope::Persistent);
    EXPECT_EQ(manager.scopeForFile(damaged), FontManagerScope::None);
    EXPECT_EQ(fontFilesIn(manager.persistentFolder()), 1);
    EXPECT_EQ(fcList(QStringLiteral("Typarium Test")).size(), 1);

    // Unregistering what is not registered says so per file and changes nothing else.
    errors.clear();
    EXPECT_FALSE(manager.unregisterFontsForFiles({missing}, FontManagerScope::Persistent, &errors));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(manager.scopeForFile(good), FontManagerScope::Persistent);
}

namespace {
// Files from the manager's folder that a program starting now lists.
int listedFrom(const QString &folder)
{
    // The slash after the folder keeps out a neighbouring folder whose name merely begins the same
    // way.
    const QStringList files = fcList(QStringLiteral(":"));
    return int(std::count_if(files.begin(), files.end(), [&](const QString &file) {
        return file.startsWith(folder + QLatin1Char('/'));
    }));
}

bool cacheIsCurrent(const QString &folder)
{
    // The encoded name is a temporary that lives until the end of this full expression, so the
    // pointer stays good for the call; it must not be stored.
    return FcDirCacheValid(reinterpret_cast<const FcChar8 *>(QFile::encodeName(folder).constData()));
}

// The folder (".") and its sub-folders whose cache a program starting now would find out of
// date (and scan itself).
QStringList staleSubfolders(const QString &folder)
{
    // Looks one level deep only. An empty result means that the folder and each direct sub-folder
    // have a current cache.
    QStringList stale;
    if (!cacheIsCurrent(folder))
        stale << QStringLiteral(".");
    for (const QString &name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!cacheIsCurrent(folder + QLatin1Char('/') + name))
            stale << name;
    return stale;
}
} // namespace

// A change of many files touches many sub-folders, whose caches helper processes rebuild side
// by side. A helper that fails, or none at all, leaves the work to the manager: every program
// lists the files registered either way.
TEST(FontManager, ManyFilesAtOnceAreListedWhetherTheCacheHelperWorksOrNot)
{
    // Without a helper program the first case below would pass through the manager's own fallback
    // and show nothing about the helper.
    ASSERT_FALSE(FontCacheHelper::program().isEmpty()) << "the build's typarium-fontcache";
    // Two hundred names of one font, hard links of one copy.
    const QString original = copyToHome("TypariumTest-Regular.ttf");
    QStringList files;
    for (int i = 0; i < 200; ++i) {
        const QString name = home() + QStringLiteral("/Fonts/many/Many%1.ttf").arg(i);
        QDir().mkpath(QFileInfo(name).absolutePath());
        // A hard link needs both names on one file system, and the target must not exist yet. Two
        // hundred paths then share the data of one file but count as separate files to register.
        ASSERT_EQ(::link(QFile::encodeName(original).constData(), QFile::encodeName(name).constData()), 0);
        files << name;
    }
    // The helper alone: it leaves nothing undone, and the caches it writes are current.
    QStringList folders;
    for (int i = 0; i < 3; ++i) {
        folders << home() + QStringLiteral("/Scanned%1").arg(i);
        QDir().mkpath(folders.last());
        ASSERT_TRUE(QFile::copy(original, folders.last() + QStringLiteral("/A.ttf")));
    }
    // The result lists the folders left undone, so empty means success. These folders lie outside
    // the manager's, which keeps this check apart from registration.
    EXPECT_TRUE(FontCacheHelper::rebuild(folders, 2).isEmpty());
    for (const QString &folder : std::as_const(folders))
        EXPECT_TRUE(cacheIsCurrent(folder)) << folder.toStdString();

    // The helper named for the cases below goes when the test ends, however it ends.
    const struct Unset {
        // The destructor also runs when a failed ASSERT returns early, so later tests do not
        // inherit the variable.
        ~Unset() { qunsetenv("TYPARIUM_FONTCACHE_HELPER"); }
    } unset;
    const struct {
        const char *name;
        const char *helper; // TYPARIUM_FONTCACHE_HELPER; null for the build's own
    } cases[] = {{"the build's helper", nullptr},
                 {"a helper that fails", "/bin/false"},
                 {"no helper", "/nonexistent/typarium-fontcache"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.helper) {
            // The variable is set before the manager is built. With a helper that cannot do the
            // work, all three folders must be handed back, not just some.
            qputenv("TYPARIUM_FONTCACHE_HELPER", c.helper);
            // What a helper leaves undone comes back whole.
            EXPECT_EQ(FontCacheHelper::rebuild(folders, 2).size(), folders.size());
        } else {
            qunsetenv("TYPARIUM_FONTCACHE_HELPER");
        }
        FontManager manager;
        const QString folder = manager.persistentFolder();
        QList<FontManagerError> errors;
        ASSERT_TRUE(manager.registerFontsForFiles(files, FontManagerScope::Persistent, &errors));
        EXPECT_TRUE(errors.isEmpty());
        // Before any program lists them (fc-list would mend a cache it finds out of date).
        EXPECT_EQ(staleSubfolders(folder), QStringList());
        EXPECT_EQ(listedFrom(folder), 200);
        // Takes away the first hundred of the two hundred files, so the caches must be rebuilt for
        // a removal as well: a stale one would still name files that are gone.
        ASSERT_TRUE(manager.unregisterFontsForFiles(files.mid(0, 100), FontManagerScope::Persistent));
        EXPECT_EQ(staleSubfolders(folder), QStringList());
        EXPECT_EQ(listedFrom(folder), 100);
        ASSERT_TRUE(manager.unregisterFontsForFiles(files.mid(100), FontManagerScope::Persistent));
        EXPECT_EQ(listedFrom(folder), 0);
    }
}

// A hard link cannot cross file systems, so the entry has to be a symbolic link to the font. The
// test is skipped where no second file system is found.
TEST(FontManager, LinksSymbolicallyAcrossFileSystems)
{
    const std::string elsewhere = TestPaths::otherFileSystem(QFile::encodeName(home()).toStdString());
    if (elsewhere.empty())
        GTEST_SKIP() << "no second file system";
    QTemporaryDir other(QString::fromStdString(elsewhere) + QStringLiteral("/typarium-test-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const QString font = other.filePath(QStringLiteral("TypariumTest-Regular.ttf"));
    ASSERT_TRUE(QFile::copy(fixture("TypariumTest-Regular.ttf"), font));
    FontManager manager;
    ASSERT_TRUE(manager.registerFontsForFiles({font}, FontManagerScope::Persistent));
    const QString link = ActivationFolder(manager.persistentFolder()).linkPathForFile(font);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), font);
    EXPECT_EQ(fcList(QStringLiteral("Typarium Test")).size(), 1);
    // The path is that of the font itself, so the manager must lead its symbolic link back to the
    // target.
    EXPECT_TRUE(manager.availableFontFiles().contains(font));
    ASSERT_TRUE(manager.unregisterFontsForFiles({font}, FontManagerScope::Persistent));
    // Unregistering removes the link and must leave the file it points to.
    EXPECT_TRUE(QFileInfo::exists(font));
}

// Registers the same file twice, first with no converter and then with one, so the refusal and the
// success differ by the converter alone.
TEST(FontManager, ActivatesAConvertedCopyOfAFileFontconfigCannotLoad)
{
    FontManager manager;
    const QString eot = writeStandIn(QStringLiteral("Legacy.eot"),
                                     "stands for an embedded OpenType file");
    ASSERT_FALSE(eot.isEmpty());
    EXPECT_FALSE(manager.registerFontsForFiles({eot}, FontManagerScope::Session));

    manager.setFontFileConverter(
        [](const QString &path, const QString &) {
            // Empty bytes stand for no conversion, given for other file types and when the fixture
            // cannot be opened.
            if (!path.endsWith(QLatin1String(".eot")))
                return QByteArray();
            QFile ttf(fixture("TypariumTest-Regular.ttf"));
            return ttf.open(QIODevice::ReadOnly) ? ttf.readAll() : QByteArray();
        },
        {});
    ASSERT_TRUE(manager.registerFontsForFiles({eot}, FontManagerScope::Session));
    // The scope is asked for by the .eot path although the converted copy is what programs load,
    // so the manager must keep the two tied together.
    EXPECT_EQ(manager.scopeForFile(eot), FontManagerScope::Session);
    EXPECT_EQ(fcList(QStringLiteral("Typarium Test")).size(), 1);
    EXPECT_EQ(QDir(manager.convertedFolder()).entryList(QDir::Files).size(), 1);
    ASSERT_TRUE(manager.unregisterFontsForFiles({eot}, FontManagerScope::Session));
    EXPECT_TRUE(fcList(QStringLiteral("Typarium Test")).isEmpty());
    // The copy belongs to the registration and goes with it; otherwise the folder would gather
    // fonts with no entry.
    EXPECT_TRUE(QDir(manager.convertedFolder()).entryList(QDir::Files).isEmpty());
}

// The scope is known to the manager, while a separate program must see nothing of the font at any
// time.
TEST(FontManager, RegistersForThisProcessOnly)
{
    FontManager manager;
    const QString font = copyToHome("TypariumTest-Regular.ttf");
    ASSERT_TRUE(manager.registerFontsForFiles({font}, FontManagerScope::Process));
    EXPECT_EQ(manager.scopeForFile(font), FontManagerScope::Process);
    EXPECT_TRUE(fcList(QStringLiteral("Typarium Test")).isEmpty());
    ASSERT_TRUE(manager.unregisterFontsForFiles({font}, FontManagerScope::Process));
    EXPECT_EQ(manager.scopeForFile(font), FontManagerScope::None);
}

// Tries the names from strict to loose. "Typarium PairItalic" differs from the real PostScript
// name by a blank and a hyphen and still finds face 1; a wrong PostScript name falls back to the
// full name, and two empty names match nothing.
TEST(FontManager, FindsTheFaceByPostScriptNameLooseNameOrFullName)
{
    const QString ttc = fixture("TypariumPair.ttc");
    const struct {
        const char *ps;
        const char *full;
        int index; // -1: no face
    } cases[] = {
        {"TypariumPair-Italic", "", 1},
        {"TypariumPair-Regular", "", 0},
        {"Typarium PairItalic", "", 1},
        {"Nothing", "Typarium Pair Italic", 1},
        {"Nothing", "Nothing Else", -1},
        {"", "", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ps);
        const auto face = FontManager::faceForFile(ttc, QString::fromLatin1(c.ps),
                                                   QString::fromLatin1(c.full));
        if (c.index < 0) {
            EXPECT_FALSE(face.has_value());
        } else {
            ASSERT_TRUE(face.has_value());
            EXPECT_EQ(face->faceIndex, c.index);
        }
    }
    const auto type1 = FontManager::faceForFile(fixture("TypariumSans-Bold.pfb"),
                                                QStringLiteral("TypariumSans-Bold"));
    ASSERT_TRUE(type1.has_value());
    EXPECT_EQ(type1->fullName, QStringLiteral("Typarium Sans Bold"));
    EXPECT_TRUE(FontManager::facesInFile(home() + QStringLiteral("/none.ttf")).isEmpty());

    // Cutting a face out of a damaged collection gives nothing rather than reading past it.
    QFile file(ttc);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    EXPECT_FALSE(FontFaces::faceFromCollection(data, 1).isEmpty());
    // The collection has faces 0 and 1, so index 2 is the first one past the end.
    EXPECT_TRUE(FontFaces::faceFromCollection(data, 2).isEmpty());
    // The offsets of the faces start at byte 12 and take four bytes each. Thus 4 bytes keep just
    // the tag, 14 cut the first offset in half, 40 keep both offsets but not the tables, and the
    // last size loses only the tail.
    for (const qsizetype size : {qsizetype(4), qsizetype(14), qsizetype(40), data.size() - 20})
        EXPECT_TRUE(FontFaces::faceFromCollection(data.left(size), 1).isEmpty()) << size;
}

// Runs in two processes. Without a GUI application the test starts itself again in a child and
// judges it by its exit code; the checks after the first block run where the application is a
// QGuiApplication.
TEST(FontManager, MakesPlatformFontsOfSingleFacesLazily)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Platform fonts need a GUI application: run this test again in one.
        QProcess self;
        // Starting from the present environment passes on the folders set for the test; a fresh
        // one would lose them.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TYPARIUM_TEST_GUI"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        self.setProcessEnvironment(env);
        // The filter spells out this test's name, so the two have to be renamed together: with a
        // filter that matches nothing, the child would run no checks.
        self.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=FontManager.MakesPlatformFontsOfSingleFacesLazily")});
        ASSERT_TRUE(self.waitForFinished(60000));
        EXPECT_EQ(self.exitCode(), 0) << self.readAllStandardOutput().toStdString();
        // In this process, without a GUI application, the call must return an invalid font instead
        // of failing harder.
        EXPECT_TRUE(FontManager::rawFontForFile(fixture("TypariumPair.ttc"),
                                                QStringLiteral("TypariumPair-Italic"), 12).isValid()
                    == false);
        return;
    }
    const QRawFont italic = FontManager::rawFontForFile(fixture("TypariumPair.ttc"),
                                                        QStringLiteral("TypariumPair-Italic"), 20);
    ASSERT_TRUE(italic.isValid());
    EXPECT_EQ(italic.familyName(), QStringLiteral("Typarium Pair"));
    EXPECT_EQ(italic.styleName(), QStringLiteral("Italic"));
    EXPECT_EQ(italic.pixelSize(), 20);
    // A size of 0 must still give a valid font of the right face, so the style can be read without
    // choosing a size.
    const QRawFont regular = FontManager::rawFontForFile(fixture("TypariumPair.ttc"),
                                                         QStringLiteral("TypariumPair-Regular"), 0);
    ASSERT_TRUE(regular.isValid());
    EXPECT_EQ(regular.styleName(), QStringLiteral("Regular"));
    EXPECT_TRUE(FontManager::rawFontForFile(fixture("TypariumSans-Bold.otf"),
                                            QStringLiteral("TypariumSans-Bold"), 12).isValid());
    // The file was replaced by another font: no platform font.
    EXPECT_FALSE(FontManager::rawFontForFile(fixture("TypariumTest-Regular.ttf"),
                                             QStringLiteral("TypariumSans-Bold"), 12).isValid());
    QFile ttf(fixture("TypariumTest-Regular.ttf"));
    ASSERT_TRUE(ttf.open(QIODevice::ReadOnly));
    // Raw bytes carry no face name to compare, so here validity depends on the data alone.
    EXPECT_TRUE(FontManager::rawFontFromData(ttf.readAll(), 12).isValid());
    EXPECT_FALSE(FontManager::rawFontFromData("damaged", 12).isValid());
}

} // namespace fontmanager_test
