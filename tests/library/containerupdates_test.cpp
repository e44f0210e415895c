/*
 * Font containers are built from fixture files or bare names, updated in memory, and checked
 * through the SQL text, metadata files and list values they produce. The language tests parse a
 * file, match its faces to the container's fonts by PostScript name and decide languages against a
 * four-row SQLite database made for the test. Statements are gathered as text and handed to a
 * callback of the test, which counts and inspects them, so no library database is written by them.
 * The remaining tests cover licence fields, metadata files written by several threads, and icons,
 * sort values and order.
 */
#include "facedata_util.h"

#include "library/charactercoveragefontinfo.h"
#include "library/facecharacters.h"
#include "library/fontfileaccess.h"
#include "library/fontlanguagecontroller.h"
#include "library/statementbatch.h"
#include "server/shared/vlmapobject.h"
#include "testenv.h"

#include "fontfile/fontfileinfowrapper.h"
#include "fontfile/purecontainer.h"
#include "fontfile/purefont.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

#include <sched.h>

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

namespace containerupdates_test {

namespace {

QString fixture(const std::string &name) { return QString::fromStdString(TestPaths::fixture(name)); }

QString corpus(const char *relative)
{
    return QString::fromStdString(TestPaths::fontCorpus()) + QLatin1Char('/')
           + QLatin1String(relative);
}

// A library container made from the file's own parse record (faces as the reader names them).
FontContainerPtr containerForFile(const QString &path, quint64 containerID = 1)
{
    // An unreadable or missing file gives no parse record and so a null container, which callers
    // must check before use.
    const auto pure = FontFileAccess::pureContainerForPath(path.toStdString());
    if (!pure)
        return nullptr;
    // The names come from the same reader the tests use later, so fontWithPsName finds each parsed
    // face again.
    QStringList psNames;
    for (const auto &font : pure->pureFonts())
        psNames.append(QString::fromStdString(font->psName()));
    return FaceDataTest::container(pure->format(), path, psNames, containerID);
}

// Builds a character set as a bit field: character c is bit c & 7 of byte c >> 3, lowest bit
// first. 'A' is 65, so it sets bit 1 of byte 8 and the field is 9 bytes long; adding 'V', 86, sets
// bit 6 of byte 10 and makes it 11 bytes.
QByteArray field(std::initializer_list<int> characters)
{
    QByteArray bytes;
    for (int c : characters) {
        // The shift binds tighter than the comparison, so this asks whether byte c >> 3 is still
        // beyond the end. The field grows only as far as needed, with zero bytes, and characters
        // may come in any order.
        if (bytes.size() <= c >> 3)
            bytes.append((c >> 3) + 1 - bytes.size(), '\0');
        // The byte goes through uchar so that a set top bit is not sign-extended before the new
        // bit is added; bits already set stay.
        bytes[c >> 3] = char(uchar(bytes[c >> 3]) | (1u << (c & 7)));
    }
    return bytes;
}

// Languages 1 {A}, 2 {A B}, 3 {A V}, 4 {Z}.
QString letterDatabase(const QTemporaryDir &dir)
{
    // The file lies in the caller's temporary directory and goes with it, so that directory must
    // live as long as the database is needed.
    const QString path = dir.filePath(QStringLiteral("letters.db"));
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "CREATE TABLE CharactersetsForLanguage (languageId INTEGER, "
                     "localeIdentifier TEXT, name_en TEXT, name_de TEXT, name_fr TEXT, "
                     "characterSet BLOB)", nullptr, nullptr, nullptr);
    const QList<QPair<int, QByteArray>> rows{
        {1, field({'A'})}, {2, field({'A', 'B'})}, {3, field({'A', 'V'})}, {4, field({'Z'})}};
    for (const auto &[id, data] : rows) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO CharactersetsForLanguage VALUES (?, ?, ?, ?, ?, ?)",
                           -1, &s, nullptr);
        const QByteArray name = QByteArray("L") + QByteArray::number(id);
        sqlite3_bind_int(s, 1, id);
        // Columns 2 to 5 are the locale identifier and the three names; all get the same text,
        // such as L3 for language 3, since only the id and the character set matter here.
        for (int column = 2; column <= 5; ++column)
            sqlite3_bind_text(s, column, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(s, 6, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
        // Each statement is finalized before the connection closes; sqlite3_close refuses to close
        // while a prepared statement remains.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return path;
}

// Only the keys given are set. The licence test needs this, because an absent key and an empty
// value are different cases there.
std::shared_ptr<VLContainer> record(const QList<QPair<const char *, QString>> &values)
{
    auto container = std::make_shared<VLContainer>();
    for (const auto &[key, value] : values)
        container->setValueForKey(key, value.toStdString());
    return container;
}

// The values go in first and the id second, so the values must hold no marker such as %1: the
// second arg would put the id there as well.
QString licenseUpdate(const QString &values, quint64 containerID)
{
    return QStringLiteral("UPDATE containers SET %1 WHERE (containerID = %2);\n")
        .arg(values)
        .arg(containerID);
}

} // namespace

// The language decision reads the characters a face draws through the glyph analysis, for
// every format the reader knows, Type 1 programs included.
TEST(FaceLanguages, DecidedFromTheGlyphAnalysisOfEveryFormat)
{
    QTemporaryDir dir;
    const FontLanguageController controller(letterDatabase(dir), QStringLiteral("en"));
    // A language counts when the face draws its whole character set. The Typarium faces have A and
    // B but neither V nor Z, which leaves languages 1 and 2; the Glyph face has V too, which adds
    // 3. Language 4 needs Z and must be found for no face.
    const QSet<int> typarium{1, 2}, glyph{1, 2, 3};
    const QList<QPair<QString, QSet<int>>> cases{
        {fixture("TypariumTest-Regular.ttf"), typarium},
        {fixture("TypariumSans-Bold.otf"), typarium},
        {fixture("TypariumSans-Bold.pfb"), typarium},
        {fixture("TypariumPair.ttc"), typarium},
        {fixture("TypariumWeb-Regular.woff"), typarium},
        {fixture("TypariumTest.dfont"), typarium},
        {fixture("TypariumTest-Regular.eot"), typarium},
        {fixture("TypariumTest Suitcase.bin"), typarium},
        {fixture("macps-macbinary/TypariumSans.bin"), typarium},
        {fixture("GlyphCFF-Regular.otf"), glyph},
    };
    for (const auto &[path, expected] : cases) {
        SCOPED_TRACE(path.toStdString());
        const FontContainerPtr container = containerForFile(path);
        ASSERT_TRUE(container);
        // The file is parsed again because the decision needs the parsed face itself, while the
        // library container was given only the names.
        const auto pure = FontFileAccess::pureContainerForPath(path.toStdString());
        ASSERT_FALSE(pure->pureFonts().empty());
        for (const auto &pureFont : pure->pureFonts()) {
            const FontPtr font = container->fontWithPsName(QString::fromStdString(pureFont->psName()));
            ASSERT_TRUE(font);
            // A new batch for each face lets the check below see that this face's own statement
            // opens the text.
            StatementBatch batch;
            controller._updateSupportedLanguageIdsAndOpentypeFeaturesForFont(*font, *pureFont,
                                                                              &batch);
            EXPECT_EQ(font->supportedLanguageIds(), expected);
            EXPECT_TRUE(batch.text().startsWith(QStringLiteral("UPDATE fonts SET supportedLanguages")));
        }
    }
    // A damaged file yields no face, and a face without a readable program no language.
    const QString damaged = dir.filePath(QStringLiteral("Damaged.pfb"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x80\x01\xff\xff\xff\x7f%!PS-AdobeFont", 20));
    file.close();
    // The container is made from a path and a name without parsing, so it has a face although the
    // file cannot be read. Asking that face for its analysis must give null rather than fail.
    const FontContainerPtr broken = FaceDataTest::container(9, damaged, {QStringLiteral("X")});
    EXPECT_EQ(FaceCharacters::validCharactersField(nullptr), QByteArray());
    EXPECT_EQ(broken->fonts().first()->charactersWrapperForPrint(), nullptr);
}

// The analysis for printing is the face's own, made once and kept.
TEST(FaceLanguages, PrintAnalysisIsMadeOnceAndMatchesTheFile)
{
    FontContainerPtr pair = containerForFile(fixture("TypariumPair.ttc"));
    ASSERT_TRUE(pair);
    FontPtr italic = pair->fontWithPsName(QStringLiteral("TypariumPair-Italic"));
    ASSERT_TRUE(italic);
    const auto analysis = italic->charactersWrapperForPrint();
    ASSERT_TRUE(analysis);
    // The pointers are compared, not the contents: a second analysis with equal results would fail
    // here.
    EXPECT_EQ(analysis.get(), italic->charactersWrapperForPrint().get());
    // The face draws space, A, B, a and b, which is why the language test expects languages 1 and
    // 2 for this file.
    EXPECT_EQ(analysis->validCharacters(), (std::vector<uint32_t>{0x20, 0x41, 0x42, 0x61, 0x62}));
    EXPECT_EQ(analysis->highestValidCharacter(), 0x62u);
    EXPECT_EQ(analysis->charToGlyphMap(), nullptr);

    // The face keeps its coverage record, which does not keep the face alive.
    std::weak_ptr<Font> weak = italic;
    const auto coverage = italic->coverageInfo();
    EXPECT_EQ(coverage, italic->coverageInfo());
    EXPECT_EQ(coverage->font(), italic);
    // Both holders must be let go, as the container owns the face as well. The coverage record is
    // still held at this point, so a strong reference inside it would keep the weak pointer from
    // expiring.
    italic.reset();
    pair.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(coverage->font(), nullptr);
}

TEST(ContainerLicences, UpdatesAllNineFieldsOnlyOnChange)
{
    const FontContainerPtr c = FaceDataTest::container(4, QStringLiteral("/nowhere.otf"),
                                                       {QStringLiteral("A-Regular")}, 42);
    // Two keys differ from their columns: numOfLicenses is written as licenseCount and
    // licenseFileUrl as licenseLocation. The count arrives as text but is written as a number
    // without quotes.
    const QList<QPair<const char *, QString>> full{
        {"numOfLicenses", QStringLiteral("5")},       {"licenseName", QStringLiteral("Studio")},
        {"licenseFileUrl", QStringLiteral("http://x")}, {"licenseComment", QStringLiteral("c")},
        {"licenseCustom1", QStringLiteral("1")},      {"licenseCustom2", QStringLiteral("2")},
        {"licenseCustom3", QStringLiteral("3")},      {"licenseCustom4", QStringLiteral("4")},
        {"licenseCustom5", QStringLiteral("5")}};
    QString query;
    // Without a record nothing changes and no statement is made, even though absent keys are not
    // to be kept.
    c->_updateLicenseInfo(nullptr, false, &query);
    EXPECT_TRUE(query.isEmpty());
    const VLWrapper first = VLWrapper::wrapperWithContainer(record(full));
    c->_updateLicenseInfo(&first, false, &query);
    EXPECT_EQ(query, licenseUpdate(QStringLiteral(
                                       "licenseCount = 5, licenseName = 'Studio', licenseLocation = "
                                       "'http://x', licenseComment = 'c', licenseCustom1 = '1', "
                                       "licenseCustom2 = '2', licenseCustom3 = '3', licenseCustom4 "
                                       "= '4', licenseCustom5 = '5'"),
                                   42));

    // The same values again: nothing to write.
    query.clear();
    c->_updateLicenseInfo(&first, false, &query);
    EXPECT_TRUE(query.isEmpty());

    // Only the keys the record holds, with a quote in the name; the others keep their values
    // and are written all the same.
    const VLWrapper nameOnly = VLWrapper::wrapperWithContainer(
        record({{"licenseName", QStringLiteral("Joe's")}}));
    // The second argument decides about absent keys; true keeps them. One changed field is enough
    // for a statement with all nine, and the quote in the name is doubled for SQL.
    c->_updateLicenseInfo(&nameOnly, true, &query);
    EXPECT_EQ(c->licenseName(), QStringLiteral("Joe's"));
    EXPECT_EQ(c->licenseCount(), 5);
    EXPECT_EQ(query, licenseUpdate(QStringLiteral(
                                       "licenseCount = 5, licenseName = 'Joe''s', licenseLocation "
                                       "= 'http://x', licenseComment = 'c', licenseCustom1 = '1', "
                                       "licenseCustom2 = '2', licenseCustom3 = '3', licenseCustom4 "
                                       "= '4', licenseCustom5 = '5'"),
                                   42));

    // Without keeping absent keys, a record of only a comment resets every other field.
    query.clear();
    const VLWrapper commentOnly = VLWrapper::wrapperWithContainer(
        record({{"licenseComment", QStringLiteral("c")}}));
    // The comment already is 'c', so the statement comes only from the eight fields that are
    // reset: the count to 0 and the texts to empty.
    c->_updateLicenseInfo(&commentOnly, false, &query);
    EXPECT_EQ(c->licenseCount(), 0);
    EXPECT_EQ(c->licenseCustom(4), QString());
    EXPECT_EQ(query, licenseUpdate(QStringLiteral(
                                       "licenseCount = 0, licenseName = '', licenseLocation = '', "
                                       "licenseComment = 'c', licenseCustom1 = '', licenseCustom2 "
                                       "= '', licenseCustom3 = '', licenseCustom4 = '', "
                                       "licenseCustom5 = ''"),
                                   42));
}

// The library-wide run: every container that lacks its languages, at most 8 at a time, all
// appending whole statements to one batch; then one execution and one smart-set refresh.
TEST(LanguageRerun, CollectsWholeStatementsOnceAndSkipsDoneOrMissingContainers)
{
    QTemporaryDir dir;
    const FontLanguageController controller(letterDatabase(dir), QStringLiteral("en"));
    FontContainerList containers;
    // Nine files in three rounds give containers 1 to 27, more than can run at once, so that
    // workers finish while others still append. With the two added below there are 29.
    const QStringList files{
        fixture("TypariumTest-Regular.ttf"), fixture("TypariumSans-Bold.otf"),
        fixture("TypariumSans-Bold.pfb"), fixture("TypariumPair.ttc"),
        fixture("TypariumWeb-Regular.woff"), fixture("TypariumTest.dfont"),
        corpus("truetype/dejavu/DejaVuSans.ttf"),
        corpus("truetype/liberation2/LiberationSerif-Regular.ttf"),
        corpus("opentype/urw-base35/C059-Roman.otf")};
    quint64 id = 1;
    int faces = 0;
    for (int round = 0; round < 3; ++round)
        for (const QString &path : files) {
            const FontContainerPtr c = containerForFile(path, id++);
            ASSERT_TRUE(c) << path.toStdString();
            faces += int(c->fonts().size());
            containers.append(c);
        }
    // A file of two faces of which the library knows one.
    containers.append(FaceDataTest::container(8, fixture("TypariumPair.ttc"),
                                              {QStringLiteral("TypariumPair-Italic")}, id++));
    // Only the one face the library knows is counted; the file's other face must not yield a
    // statement.
    ++faces;
    const FontContainerPtr missing = FaceDataTest::container(
        4, dir.filePath(QStringLiteral("Gone.otf")), {QStringLiteral("Gone")}, id++);
    containers.append(missing);

    int executions = 0, refreshes = 0;
    QString executed;
    // No scheduling policy has the value -1, so the check below also fails if the callback never
    // ran.
    int writerPolicy = -1;
    auto execute = [&](const QString &text) {
        ++executions;
        executed = text;
        // Zero asks for the policy of the calling thread, here the one that executes the batch,
        // not a reader.
        writerPolicy = sched_getscheduler(0);
        return true;
    };
    // Read as the start's analysis reads, its readers in the background: the writer keeps its
    // priority (the database it holds is the main thread's too) and the results are whole.
    EXPECT_TRUE(controller.updateSupportedLanguageIdsAndOpentypeFeaturesForContainers(
        containers, execute, [&] { ++refreshes; }, nullptr, true));
    EXPECT_EQ(executions, 1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(writerPolicy, SCHED_OTHER);

    // Each statement ends in a newline, so the split leaves an empty last piece, which is skipped.
    const QStringList lines = executed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Both patterns are anchored at the start and the end, so a line into which another worker's
    // text was mixed matches neither and is reported as torn.
    static const QRegularExpression fontStatement(QStringLiteral(
        "^UPDATE fonts SET supportedLanguages = '[0-9 ]*', opentypeFeatures = [0-9]+, "
        "aatFeatures = [0-9]+ WHERE .+;$"));
    static const QRegularExpression containerStatement(
        QStringLiteral("^UPDATE containers SET hasLanguageSupportInfo = 3 WHERE containerID = "
                       "([0-9]+);$"));
    int fontLines = 0;
    QSet<QString> doneIDs;
    for (const QString &line : lines) {
        if (fontStatement.match(line).hasMatch())
            ++fontLines;
        else if (const auto match = containerStatement.match(line); match.hasMatch())
            doneIDs.insert(match.captured(1));
        else
            ADD_FAILURE() << "torn statement: " << line.toStdString();
    }
    EXPECT_EQ(fontLines, faces);
    // Of 29 containers 28 are marked done. The one whose file is gone gets no statement and stays
    // unmarked in memory too.
    EXPECT_EQ(doneIDs.size(), containers.size() - 1);
    EXPECT_FALSE(doneIDs.contains(QString::number(missing->containerID())));
    EXPECT_FALSE(missing->hasSupportedLanguageInfoAndOpentypeFeatures());
    // The library's own languages: DejaVu Sans draws English.
    const FontLanguageController &shared = FontLanguageController::sharedController();
    // Index 6 is the seventh file of the first round, DejaVu Sans; changing the order of the file
    // list would change the face tested here.
    EXPECT_TRUE(containers.at(6)->fonts().first()->supportsLanguageId(
        shared.languageIdForLocaleIdentifier(QStringLiteral("en"))));

    // Done containers are not run again; the missing one yields nothing to execute.
    EXPECT_FALSE(controller.updateSupportedLanguageIdsAndOpentypeFeaturesForContainers(
        containers, execute, [&] { ++refreshes; }));
    EXPECT_EQ(executions, 1);
    EXPECT_EQ(refreshes, 1);
}

// A whole library's analysis is written in parts, each container's statements whole in one of
// them and every container once.
TEST(LanguageRerun, ALargeAnalysisIsWrittenInPartsWithEveryContainerOnce)
{
    QTemporaryDir dir;
    const FontLanguageController controller(letterDatabase(dir), QStringLiteral("en"));
    const QString file = fixture("TypariumTest-Regular.ttf");
    FontContainerList containers;
    constexpr int kContainers = 20003;
    for (quint64 id = 1; id <= kContainers; ++id) {
        // One file serves for all containers, and only the id tells them apart. It has a single
        // face, so font and container statements must come out equal in number.
        const FontContainerPtr c = containerForFile(file, id);
        ASSERT_TRUE(c);
        containers.append(c);
    }
    int executions = 0, refreshes = 0;
    // Counts are kept by id across all parts, so a container written again in a later part shows
    // up as 2.
    QMap<QString, int> doneIDs;
    int fontLines = 0;
    static const QRegularExpression containerStatement(
        QStringLiteral("^UPDATE containers SET hasLanguageSupportInfo = 3 WHERE containerID = ([0-9]+);$"));
    auto execute = [&](const QString &text) {
        ++executions;
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (const auto match = containerStatement.match(line); match.hasMatch())
                ++doneIDs[match.captured(1)];
            else if (line.startsWith(QLatin1String("UPDATE fonts SET supportedLanguages")))
                ++fontLines;
            else
                ADD_FAILURE() << "torn statement: " << line.toStdString();
        }
        return true;
    };
    EXPECT_TRUE(controller.updateSupportedLanguageIdsAndOpentypeFeaturesForContainers(
        containers, execute, [&] { ++refreshes; }));
    // The number of parts is left open; what matters is that there is more than one, with a single
    // refresh for the whole run.
    EXPECT_GT(executions, 1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(doneIDs.size(), kContainers);
    EXPECT_EQ(fontLines, kContainers);
    // The number of ids shows that no container was left out, and the counts of 1 that none was
    // repeated. The last id is checked by name because a remainder after the last full part would
    // be lost there first.
    EXPECT_TRUE(std::all_of(doneIDs.cbegin(), doneIDs.cend(), [](int times) { return times == 1; }));
    EXPECT_TRUE(doneIDs.contains(QString::number(kContainers)));
}

// Import workers write the search metadata files of their containers in parallel, and the
// same container may be written twice at once: every file ends up whole, none is left half
// written and no temporary file remains.
TEST(SearchMetadata, ParallelWritersLeaveWholeFilesOnly)
{
    QTemporaryDir dir;
    FontContainerList containers;
    // The paths and face names are only text to be carried into the metadata; the test creates no
    // such font files.
    for (quint64 id = 1; id <= 24; ++id)
        containers.append(FaceDataTest::container(
            4, QStringLiteral("/fonts/F%1.otf").arg(id),
            {QStringLiteral("F%1-Regular").arg(id), QStringLiteral("F%1-Bold").arg(id)}, id));
    std::vector<std::unique_ptr<QThread>> workers;
    for (int worker = 0; worker < 8; ++worker) {
        // The worker number is captured by value, as the loop changes it while threads run.
        // Workers 0, 3 and 6 share the containers at 0, 3, 6 and so on; workers 2 and 5 share
        // those from 2. Each file is thus written by two or three threads, five times by each.
        workers.push_back(std::unique_ptr<QThread>(QThread::create([&, worker] {
            for (int round = 0; round < 5; ++round)
                for (int i = worker % 3; i < containers.size(); i += 3)
                    containers.at(i)->_createSpotlightFile(dir.path());
        })));
        workers.back()->start();
    }
    // All threads must end before the folder is read, and before their QThread objects are
    // destroyed, which is fatal for a running thread.
    for (const auto &worker : workers)
        worker->wait();

    // Hidden entries are listed too, so a leftover temporary file with a dot name also raises the
    // count above 24.
    const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(names.size(), containers.size()) << names.join(' ').toStdString();
    for (const FontContainerPtr &c : containers) {
        QFile file(dir.filePath(QStringLiteral("%1.tpxfont").arg(c->containerID())));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        // The root starts as null and stays so when the XML cannot be parsed, which is how a
        // half-written file is noticed.
        plist_t root = nullptr;
        plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
        ASSERT_TRUE(root) << file.fileName().toStdString();
        char *path = nullptr;
        // The call hands out a newly allocated copy, freed below; the item itself belongs to the
        // root and goes with it. A missing key leaves path null, which then compares as an empty
        // text and fails.
        plist_get_string_val(plist_dict_get_item(root, "com_velmora_Typarium_PATH"), &path);
        EXPECT_EQ(QString::fromUtf8(path ? path : ""), c->path());
        free(path);
        plist_free(root);
    }
}

// How containers present themselves in the library list: icon by face count and kind, sort
// values with the faces' sort texts for a nameless container of several faces, and an order
// where only a container and itself are equal.
TEST(ContainerPresentation, IconSortValuesAndOrder)
{
    const FontContainerPtr pair = containerForFile(fixture("TypariumPair.ttc"), 7);
    const FontContainerPtr single = containerForFile(fixture("TypariumSans-Bold.otf"), 8);
    // A container without faces takes the plain font icon, while the single one shows its face's
    // own icon.
    const FontContainerPtr empty = FaceDataTest::container(3, QStringLiteral("/x.otf"), {}, 9);
    ASSERT_TRUE(pair && single);
    EXPECT_EQ(pair->image(), QStringLiteral("container"));
    EXPECT_EQ(single->image(), single->fonts().first()->image());
    EXPECT_EQ(empty->image(), QStringLiteral("font"));

    EXPECT_EQ(pair->sortableValueForColumnIdentifier(QStringLiteral("path")), pair->infoPath());
    // An empty column identifier falls back to the main text.
    EXPECT_EQ(pair->sortableValueForColumnIdentifier(QString()), pair->main());
    EXPECT_EQ(single->sortableValueForColumnIdentifier(QStringLiteral("formatNameShort")),
              QStringLiteral("OpenType"));
    // Two faces, no PostScript name or style of the container's own.
    ASSERT_TRUE(pair->psName().isEmpty() && pair->style().isEmpty());
    // The faces' common text, "-" where they differ; PostScript names always differ.
    EXPECT_EQ(pair->sortableValueForColumnIdentifier(QStringLiteral("psName")), QStringLiteral("-"));
    // The expected value is taken from the two faces, so the test holds whether or not their
    // styles are equal.
    const QString firstStyle = pair->fonts().at(0)->style();
    EXPECT_EQ(pair->sortableValueForColumnIdentifier(QStringLiteral("style")),
              firstStyle == pair->fonts().at(1)->style() ? firstStyle : QStringLiteral("-"));
    EXPECT_EQ(single->sortableValueForColumnIdentifier(QStringLiteral("psName")),
              QStringLiteral("TypariumSans-Bold"));

    // The twin has the same format, path and lack of faces, and differs only in its id, 10 against
    // 9.
    const FontContainerPtr twin = FaceDataTest::container(3, QStringLiteral("/x.otf"), {}, 10);
    EXPECT_EQ(empty->compare(*empty), 0);
    // Equal titles are a precondition: only then does the id decide the order, and the two results
    // below must be opposite to each other.
    ASSERT_EQ(empty->title(), twin->title());
    EXPECT_EQ(twin->compare(*empty), -1); // the higher id first
    EXPECT_EQ(empty->compare(*twin), 1);
}

} // namespace containerupdates_test
