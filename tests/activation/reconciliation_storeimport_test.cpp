// Reconciliation with fontconfig's fonts and the unpacking of store downloads.
#include "importtestsupport.h"
#include "zipwriter.h"

#include "library/fontcontainer.h"
#include "sets/fontset.h"
#include "platform/paths.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

namespace reconciliation_storeimport_test {

namespace {

FontController &engine() { return FontController::sharedController(); }

// A zip archive as a streaming writer makes it: no central directory, and each member's sizes
// only after its data, so a reader must inflate a member to pass it.
QByteArray streamingZip(const QList<QPair<QByteArray, qint64>> &membersOfZeros)
{
    QByteArray zip;
    // Zip numbers are little-endian, so the low byte goes first: 0x04034b50 is written as the
    // bytes 50 4b 03 04, the mark of a local file header.
    const auto put16 = [&](quint16 v) { zip.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)); put16(quint16(v >> 16)); };
    for (const auto &[name, size] : membersOfZeros) {
        put32(0x04034b50);
        put16(20);
        // Flag bit 3 says that checksum and sizes follow the data, which is why the three 32-bit
        // fields further down can be zero.
        put16(0x0008);
        // Method 8 is deflate. A reader has no size to skip by, so it finds the end of the member
        // only by inflating it.
        put16(8);
        put16(0);
        put16(0);
        put32(0);
        put32(0);
        put32(0);
        put16(quint16(name.size()));
        put16(0);
        zip.append(name);
        z_stream stream{};
        // Negative window bits make zlib write a raw deflate stream without its own header and
        // trailer, as zip members require.
        deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        // The same block of 1 MiB is fed again and again, so a member of 200 MiB never has to be
        // held in memory uncompressed.
        const QByteArray zeros(1 << 20, '\0');
        QByteArray out(1 << 20, Qt::Uninitialized);
        quint32 crc = crc32(0, nullptr, 0);
        qint64 left = size, written = 0;
        int flush = Z_NO_FLUSH;
        do {
            // A member of 200 MiB takes 200 rounds and one of 1024 bytes a single round. A size of
            // zero still gets one round, with no input, so that the deflate stream is closed
            // properly.
            const qint64 chunk = qMin<qint64>(left, zeros.size());
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
            stream.avail_in = uInt(chunk);
            crc = crc32(crc, stream.next_in, uInt(chunk));
            left -= chunk;
            // The last chunk has to be passed with Z_FINISH, or the stream would lack its end
            // marker and a reader could not tell where the member stops.
            flush = left > 0 ? Z_NO_FLUSH : Z_FINISH;
            // A completely filled output buffer means deflate may hold more, so it is called again
            // with the same input state until some room is left over.
            do {
                stream.next_out = reinterpret_cast<Bytef *>(out.data());
                stream.avail_out = uInt(out.size());
                deflate(&stream, flush);
                const qint64 produced = out.size() - stream.avail_out;
                zip.append(out.constData(), produced);
                written += produced;
            } while (stream.avail_out == 0);
        } while (flush != Z_FINISH);
        deflateEnd(&stream);
        // The data descriptor: its mark, then checksum, compressed size and uncompressed size, in
        // that order. Both sizes are cut to 32 bits, so a member must stay below 4 GiB.
        put32(0x08074b50);
        put32(crc);
        put32(quint32(written));
        put32(quint32(size));
    }
    return zip;
}

QByteArray fixtureBytes(const char *name)
{
    QFile file(fixturePath(name));
    // A fixture that cannot be opened gives an empty array and no failure here; the test of
    // refused archives asserts on that before it builds its cases.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString storeFolder()
{
    return Paths::homeDirectory() + QStringLiteral("/Typarium/Font Downloads");
}

} // namespace

TEST(Reconciliation, FontDroppedIntoTheUserFontFolderCanBeImportedInPlace)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    // Has to run before the font is dropped. A refresh afterwards would take the new file in by
    // itself, and no font would be left that is active but not imported.
    engine().__refreshAndImportActiveFontsAndDeactivateServerFontsIfNeeded();
    // The system's fonts are now in the library, active, in place.
    const FontContainerList system = engine().systemFonts();
    ASSERT_FALSE(system.isEmpty());
    for (const FontContainerPtr &container : system)
        EXPECT_TRUE(container->isActive());
    // The rows in the database and the containers in memory must agree after the refresh.
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM containers;")), engine().allContainers().size());
    EXPECT_FALSE(engine().hasFontsThatAreActivatedButNotImported());

    const QString userFonts = Paths::dataHome() + QStringLiteral("/fonts");
    QDir().mkpath(userFonts);
    const QString dropped = userFonts + QStringLiteral("/Dropped-Regular.ttf");
    ASSERT_TRUE(QFile::copy(fixturePath("TypariumTest-Regular.ttf"), dropped));
    QElapsedTimer clock;
    clock.start();
    // No refresh is called here: the engine has to notice the new file through its own event
    // handling, so the loop pumps events for up to 20 s.
    while (!engine().hasFontsThatAreActivatedButNotImported() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(engine().hasFontsThatAreActivatedButNotImported());
    EXPECT_EQ(engine().pathsOfNonImportedActiveFonts(), QStringList{dropped});

    engine()._importFontsThatAreActivatedButNotImported();
    const FontContainerPtr container = engine().containerForPath(dropped);
    ASSERT_TRUE(container);
    EXPECT_TRUE(container->isActive());
    EXPECT_FALSE(engine().hasFontsThatAreActivatedButNotImported());
    // Importing in place does not count as an import the user made, so the list of last imported
    // fonts stays empty.
    EXPECT_TRUE(engine().lastImportedFonts().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dropped)); // stays where it is
}

TEST(StoreImport, UnsafeArchivesAreRefusedWhole)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir work;
    const QByteArray font = fixtureBytes("TypariumTest-Regular.ttf");
    ASSERT_FALSE(font.isEmpty());
    // An entry is a name, its data and a link target; a target that is not empty makes it a link.
    // In "link-chain", x is the folder itself, so x/u1 really lands at the top and points to the
    // parent, u1/u2 is then made in that parent and points one higher, and the font would end two
    // levels up. In "dotdot-through-link", d/l/.. reads like d, but d/l leads to the top, so the
    // result is the parent. Most cases also hold a good font, which would show up if an archive
    // were unpacked in part.
    const QList<QPair<QString, QList<ZipEntry>>> cases{
        {"traversal", {{"Family/Good.ttf", font, {}}, {"../../escaped.ttf", font, {}}}},
        {"absolute", {{"Family/Good.ttf", font, {}}, {"/tmp/typarium-absolute.ttf", font, {}}}},
        {"link-out", {{"Family/Good.ttf", font, {}}, {"Family/passwd", {}, "../../../../etc/passwd"}}},
        {"link-absolute", {{"Family/Good.ttf", font, {}}, {"Family/root", {}, "/"}}},
        {"bomb", {{"Family/Good.ttf", font, {}}, {"Family/zeros.ttf", QByteArray(80 * 1024 * 1024, '\0'), {}}}},
        // Each link alone looks inside; followed one through the other, they climb out.
        {"link-chain", {{"x", {}, "."}, {"x/u1", {}, ".."}, {"u1/u2", {}, ".."},
                        {"u1/u2/escaped.ttf", font, {}}}},
        {"dotdot-through-link", {{"d/l", {}, ".."}, {"e", {}, "d/l/.."}, {"Family/Good.ttf", font, {}}}},
        {"link-to-link", {{"a", {}, "b/c"}, {"b", {}, "d/.."}, {"d/keep.txt", "x", {}}, {"b/c", {}, ".."}}},
        {"link-loop", {{"a", {}, "b"}, {"b", {}, "a"}, {"Family/Good.ttf", font, {}}}},
        {"file-through-link", {{"Family", {}, "."}, {"Family/Good.ttf", font, {}}}},
    };
    for (const auto &[name, entries] : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString zip = work.filePath(name + ".zip");
        writeZip(zip, entries);
        // Cleared in each round, so the comparison below demands exactly one alert per archive.
        prompt.alerts.clear();
        QString error;
        EXPECT_TRUE(engine().importZipedFontFromStore(zip, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(prompt.alerts, QStringList{QStringLiteral("Error")});
        // Nothing of it is left in the store folder, half or whole.
        EXPECT_TRUE(QDir(storeFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(work.path() + "/../escaped.ttf"));
    // From a folder directly inside the store folder, ../../escaped.ttf comes out here; the
    // neighbouring checks cover other levels and the absolute path.
    EXPECT_FALSE(QFileInfo::exists(Paths::homeDirectory() + "/Typarium/escaped.ttf"));
    EXPECT_FALSE(QFileInfo::exists(Paths::homeDirectory() + "/escaped.ttf"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/typarium-absolute.ttf")));
    EXPECT_TRUE(engine().allContainers().isEmpty());
}

TEST(StoreImport, FoundLinkChainWritesNothingOutsideItsFolder)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    const QString planted = Paths::homeDirectory() + "/.config/autostart/planted.desktop";
    QString error;
    EXPECT_TRUE(engine()
                    .importZipedFontFromStore(
                        QString::fromStdString(TestPaths::sourceFixture("fuzz/findings/store-download-symlink-chain-escape.zip")),
                        &error)
                    .isEmpty());
    // The wording is checked so that a refusal for another reason, such as a file that cannot be
    // opened, does not pass for this one.
    EXPECT_TRUE(error.contains("outside its folder")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(planted));
    EXPECT_TRUE(QDir(storeFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST(StoreImport, UnwantedMembersThatMustBeInflatedToBePassedCountAgainstTheBudget)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir work;
    const QString zip = work.filePath("Streamed.zip");
    QFile file(zip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Neither member is a font to keep. The second one makes the reader go past the first, and
    // without a central directory that means inflating all 200 MiB of it.
    file.write(streamingZip({{"__MACOSX/junk", 200LL * 1024 * 1024}, {"__MACOSX/._f", 1024}}));
    file.close();
    QString error;
    EXPECT_TRUE(engine().importZipedFontFromStore(zip, &error).isEmpty());
    EXPECT_TRUE(error.contains("far more data")) << error.toStdString();
}

TEST(StoreImport, LinksThatStayInsideAreKept)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir work;
    const QString zip = work.filePath("Linked.zip");
    // Alias.ttf goes from Family up to the top, through the link Latest and back into Family,
    // where it meets the real font. It passes through another link, as some refused cases do, but
    // its end stays inside the folder.
    writeZip(zip, {{"Family/Test-Regular.ttf", fixtureBytes("TypariumTest-Regular.ttf"), {}},
                   {"Latest", {}, "Family"},
                   {"Family/Alias.ttf", {}, "../Latest/Test-Regular.ttf"}});
    const QString folder = engine().importZipedFontFromStore(zip);
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(QFileInfo(folder + "/Latest").symLinkTarget(), folder + "/Family");
    // isFile() follows links, so this holds only if both links resolve to the unpacked font.
    EXPECT_TRUE(QFileInfo(folder + "/Family/Alias.ttf").isFile());
    EXPECT_TRUE(prompt.alerts.isEmpty());
}

TEST(StoreImport, DownloadWithFamilyAndSingleFoldersBecomesAFolderOfSets)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    // Lets the second step create the sets that are checked below.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("storeCreateSetForFonts"));
    QTemporaryDir work;
    const QString inner = work.filePath("inner.zip");
    writeZip(inner, {{"Extra.otf", fixtureBytes("TypariumSans-Bold.otf"), {}}});
    QFile innerFile(inner);
    ASSERT_TRUE(innerFile.open(QIODevice::ReadOnly));
    // The upper-case extension is deliberate: it must be recognised and cut off, leaving
    // "Purchase" as the name of the folder and of the set.
    const QString zip = work.filePath("Purchase.ZIP");
    writeZip(zip, {{"Family/Test-Regular.ttf", fixtureBytes("TypariumTest-Regular.ttf"), {}},
                   {"Single/Pair.ttc", fixtureBytes("TypariumPair.ttc"), {}},
                   {"Family/Link.ttf", {}, "Test-Regular.ttf"},
                   {"Family/more.zip", innerFile.readAll(), {}}});

    const QString folder = engine().importZipedFontFromStore(zip);
    ASSERT_EQ(folder, storeFolder() + "/Purchase");
    EXPECT_TRUE(QFileInfo::exists(folder + "/Family/more/Extra.otf")); // one level deep
    EXPECT_TRUE(QFileInfo(folder + "/Family/Link.ttf").isSymLink());
    // Unpacking and importing are separate steps, and the second works on the folder that the
    // first returned.
    engine().importFontsFromStoreStep2(folder);

    ASSERT_EQ(library.sets->subSets().size(), 1);
    const SourceItemPtr created = library.sets->subSets().first();
    EXPECT_EQ(created->type(), 8);
    EXPECT_EQ(created->title(), QStringLiteral("Purchase"));
    QStringList titles;
    for (const SourceItemPtr &child : created->subSets())
        titles.append(child->title());
    titles.sort(); // the sets group keeps its items in title order
    EXPECT_EQ(titles, (QStringList{"Not Linked", "Style Linked"}));
    // Imported in place in the store folder.
    for (const FontContainerPtr &container : engine().allContainers())
        EXPECT_TRUE(container->path().startsWith(folder)) << container->path().toStdString();

    // The same download again lands in "Purchase 2" and meets the same-font question.
    EXPECT_EQ(engine().importZipedFontFromStore(zip), storeFolder() + "/Purchase 2");
}

TEST(StoreImport, MacSuitcaseWithItsForkInMacosxImportsAndAnEmptyDownloadIsReported)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir work;
    const QString zip = work.filePath("Suitcase.zip");
    // The suitcase file itself is empty; its fonts are in the matching ._ file below __MACOSX.
    // Unpacking has to put that file beside the suitcase and drop the rest of __MACOSX, including
    // Icon.txt, which lacks the ._ prefix.
    writeZip(zip, {{"Fonts/TypariumTest Suitcase", {}, {}},
                   {"__MACOSX/Fonts/._TypariumTest Suitcase", fixtureBytes("appledouble/._TypariumTest Suitcase"), {}},
                   {"__MACOSX/._Fonts", QByteArray(82, 'x'), {}},
                   {"__MACOSX/Fonts/Icon.txt", "not a fork", {}}});
    const QString folder = engine().importZipedFontFromStore(zip);
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder + "/Fonts/._TypariumTest Suitcase"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/__MACOSX"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/Fonts/Icon.txt"));

    engine().importFontsFromStoreStep2(folder);
    const FontContainerPtr suitcase = engine().containerForPath(folder + "/Fonts/TypariumTest Suitcase");
    ASSERT_TRUE(suitcase);
    // With an empty data file, a count above zero shows that the fonts were read from the fork.
    EXPECT_GT(suitcase->count(), 0);
    EXPECT_TRUE(prompt.alerts.isEmpty()) << prompt.alerts.join(',').toStdString();

    // Nothing importable: said so, not silently dropped.
    const QString empty = work.filePath("Readme.zip");
    writeZip(empty, {{"Readme.txt", "thank you", {}}});
    engine().importFontsFromStoreStep2(engine().importZipedFontFromStore(empty));
    // The list was still empty after the suitcase import, so this is the one alert that the
    // download without fonts raised.
    EXPECT_EQ(prompt.alerts, QStringList{QStringLiteral("No Fonts Imported")});
}

} // namespace reconciliation_storeimport_test
