/*
 * Tests how language codes become ids, how the language database is filled and how a face's
 * character field decides which languages it supports. Small databases written by hand pin down
 * the edge cases of that decision, while the shared database and installed fonts are compared with
 * fontconfig itself. Both sides of the decision are bitmaps with one bit per character, which the
 * field helper builds. Database ids are turned back into fontconfig's codes before they are
 * compared with its lists. The last test follows the resulting ids into a face and the SQL that
 * stores them.
 */
#include "facedata_util.h"

#include "library/facecharacters.h"
#include "library/fontfileaccess.h"
#include "library/fontlanguagecontroller.h"
#include "library/languagedatabase.h"
#include "library/statementbatch.h"
#include "testenv.h"

#include "fontfile/purecontainer.h"
#include "fontfile/purefont.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace languages_test {

namespace {

// Builds a character bitmap: character c is bit c & 7 of byte c >> 3, so 'a' (97) is bit 1 of byte
// 12. The array is as long as its highest character needs, unless size asks for more zero bytes,
// because the length itself takes part in the decision under test.
QByteArray field(std::initializer_list<int> characters, int size = 0)
{
    QByteArray bytes(size, '\0');
    for (int c : characters) {
        // Grows just far enough: 0xFF needs byte 31 and makes the array 32 bytes long.
        if (bytes.size() <= c >> 3)
            bytes.append((c >> 3) + 1 - bytes.size(), '\0');
        // The byte is read as uchar because char may be signed, and a set high bit would otherwise
        // extend into the wider integer.
        bytes[c >> 3] = char(uchar(bytes[c >> 3]) | (1u << (c & 7)));
    }
    return bytes;
}

// A small language database: (id, locale, English name, German name, field).
QString smallDatabase(const QTemporaryDir &dir,
                      const QList<std::tuple<int, QString, QString, QString, QByteArray>> &rows)
{
    // The file lives in the caller's temporary directory, which has to outlast every use of the
    // returned path.
    const QString path = dir.filePath(QStringLiteral("languages.db"));
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // The name_ columns decide which interface languages have names of their own. There is none
    // for Italian, which a test below relies on.
    sqlite3_exec(db, "CREATE TABLE CharactersetsForLanguage (languageId INTEGER, "
                     "localeIdentifier TEXT, name_en TEXT, name_de TEXT, name_fr TEXT, "
                     "characterSet BLOB)", nullptr, nullptr, nullptr);
    for (const auto &[id, locale, en, de, data] : rows) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO CharactersetsForLanguage VALUES (?,?,?,?,?,?)", -1,
                           &s, nullptr);
        sqlite3_bind_int(s, 1, id);
        const QByteArray l = locale.toUtf8(), e = en.toUtf8(), d = de.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on the
        // lifetime of these byte arrays.
        sqlite3_bind_text(s, 2, l.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, e.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, d.constData(), -1, SQLITE_TRANSIENT);
        // The French column is filled with the English name; the tuples carry no French one.
        sqlite3_bind_text(s, 5, e.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(s, 6, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return path;
}

// Reads the shared database directly and turns its locale identifiers into fontconfig's spelling:
// "zh_CN" becomes "zh-cn". An id without a row is dropped, so the result can be smaller than the
// set passed in.
QSet<QString> codesFor(const QSet<int> &ids)
{
    QSet<QString> codes;
    const FontLanguageController &controller = FontLanguageController::sharedController();
    Q_UNUSED(controller);
    sqlite3 *db = nullptr;
    // Opened read-only, so a missing database is not created here as an empty file.
    sqlite3_open_v2(LanguageDatabase::path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT languageId, localeIdentifier FROM CharactersetsForLanguage",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        if (ids.contains(sqlite3_column_int(s, 0)))
            codes.insert(QString::fromUtf8(reinterpret_cast<const char *>(
                                               sqlite3_column_text(s, 1)))
                             .toLower()
                             .replace(QLatin1Char('_'), QLatin1Char('-')));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return codes;
}

} // namespace

// Checks the two number ranges against each other. The largest three-letter id, "zzz", is 728 * 27
// + 26 = 19682, far below 1 << 30 where the hashed ids begin, so a short code and a hashed one
// cannot meet.
TEST(LanguageDatabase, EveryCodeHasAnIdOfItsKind)
{
    // Two or three letters give their base-27 number; everything else, however long, a hash
    // in the upper range (long codes once overflowed the running number on their way there).
    const struct
    {
        // With a = 1 to z = 26, "en" is 5 * 27 + 14 = 149 and "haw" is 217 * 27 + 23 = 5882. "FR"
        // expects the number of its small letters. Length alone is not enough for a number: "e1"
        // and the accented two-character code are hashed.
        const char *code;
        int32_t id; // 0: hashed
    } cases[] = {
        {"en", 5 * 27 + 14},
        {"FR", 6 * 27 + 18},
        {"haw", (8 * 27 + 1) * 27 + 23},
        {"zzz", (26 * 27 + 26) * 27 + 26},
        {"", 0},
        {"e", 0},
        {"zh-cn", 0},
        {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnop", 0},
        {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", 0},
        {"\xc3\xa9n", 0},
        {"e1", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromUtf8(c.code);
        const int32_t id = LanguageDatabase::languageIdForCode(code);
        if (c.id) {
            EXPECT_EQ(id, c.id);
        } else {
            // No exact hash is demanded, just the range and the same answer for the same code on a
            // second call.
            EXPECT_GE(id, 1 << 30);
            EXPECT_EQ(id, LanguageDatabase::languageIdForCode(code));
        }
    }
    // Codes that differ only in their region must stay apart, or the two Chinese character sets
    // would share one id.
    EXPECT_NE(LanguageDatabase::languageIdForCode(QStringLiteral("zh-cn")),
              LanguageDatabase::languageIdForCode(QStringLiteral("zh-tw")));
}

// Checks the generated database from three sides: ids and locale spelling, names in two interface
// languages, and the full list of languages against the installed fontconfig.
TEST(LanguageDatabase, IsMadeFromFontconfigWithStableIdsAndNames)
{
    EXPECT_EQ(LanguageDatabase::languageIdForCode(QStringLiteral("en")), 5 * 27 + 14);
    EXPECT_GT(LanguageDatabase::languageIdForCode(QStringLiteral("zh-cn")), 1 << 30);
    // The spelling depends on the length of the second part: a two-letter region goes to capitals,
    // a four-letter script just gets a capital first letter.
    EXPECT_EQ(LanguageDatabase::localeIdentifierForCode(QStringLiteral("zh-cn")),
              QStringLiteral("zh_CN"));
    EXPECT_EQ(LanguageDatabase::localeIdentifierForCode(QStringLiteral("und-zmth")),
              QStringLiteral("und_Zmth"));

    const FontLanguageController english(LanguageDatabase::path(), QStringLiteral("en"));
    const int en = english.languageIdForLocaleIdentifier(QStringLiteral("en"));
    EXPECT_EQ(en, 149);
    EXPECT_EQ(english.nameForLanguageId(en), QStringLiteral("English"));
    EXPECT_EQ(english.nameForLanguageId(english.languageIdForLocaleIdentifier(
                  QStringLiteral("zh_TW"))),
              QStringLiteral("Chinese (Taiwan, Province of China)"));
    // The menu offers every language fontconfig has an orthography for, as ctypes asks
    // fontconfig itself.
    QProcess fontconfig;
    // A separate Python process loads the library and prints each code whose character set exists
    // and is not empty. This gives a list that does not pass through our own code.
    fontconfig.start(QString::fromStdString(TestPaths::python()), {QStringLiteral("-c"), QStringLiteral(R"(
import ctypes
fc = ctypes.CDLL('libfontconfig.so.1')
for name, result, arguments in (('FcGetLangs', ctypes.c_void_p, []),
                                ('FcStrListCreate', ctypes.c_void_p, [ctypes.c_void_p]),
                                ('FcStrListNext', ctypes.c_char_p, [ctypes.c_void_p]),
                                ('FcLangGetCharSet', ctypes.c_void_p, [ctypes.c_char_p]),
                                ('FcCharSetCount', ctypes.c_uint, [ctypes.c_void_p])):
    getattr(fc, name).restype = result
    getattr(fc, name).argtypes = arguments
codes = fc.FcStrListCreate(fc.FcGetLangs())
while code := fc.FcStrListNext(codes):
    charset = fc.FcLangGetCharSet(code)
    if charset and fc.FcCharSetCount(charset):
        print(code.decode())
)")});
    // A minute is allowed for the interpreter; the check for an empty list below then shows its
    // error output if the script itself failed.
    ASSERT_TRUE(fontconfig.waitForFinished(60000));
    QSet<QString> fontconfigCodes;
    for (const QByteArray &line : fontconfig.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            fontconfigCodes.insert(QString::fromUtf8(line.trimmed()));
    ASSERT_FALSE(fontconfigCodes.isEmpty()) << fontconfig.readAllStandardError().toStdString();
    QSet<int> menuIds;
    for (const auto &item : english.languagesMenuItems())
        menuIds.insert(item.second);
    // The set drops repeated ids, so equal sizes mean that no language is offered twice.
    EXPECT_EQ(menuIds.size(), english.languagesMenuItems().size());
    // Joined and sorted text makes a mismatch readable in the failure message, which a comparison
    // of two unordered sets would not.
    auto sorted = [](const QSet<QString> &codes) {
        QStringList list(codes.begin(), codes.end());
        list.sort();
        return list.join(QLatin1Char(' ')).toStdString();
    };
    EXPECT_EQ(sorted(codesFor(menuIds)), sorted(fontconfigCodes));
    EXPECT_TRUE(english.neededCharactersForLanguageId(en).contains(QStringLiteral("abc")));

    const FontLanguageController german(LanguageDatabase::path(), QStringLiteral("de"));
    EXPECT_EQ(german.nameForLanguageId(en), QStringLiteral("Englisch"));
    // A name is looked up in the controller's own interface language, hence the German word here.
    EXPECT_EQ(german.langaugeIdForName(QStringLiteral("Deutsch")),
              german.languageIdForLocaleIdentifier(QStringLiteral("de")));
}

// Uses five made-up languages, so that the outcome of each decision follows from the few
// characters written here and not from the real database.
TEST(FontLanguageController, DecidesByEveryNeededCharacterAndFieldLength)
{
    QTemporaryDir dir;
    const QByteArray abc = field({'a', 'b', 'c'});
    // The rows differ in one point each: 1 is plain, 2 needs one letter but is padded to 40 bytes,
    // 3 also holds the control characters 10 and 13, 0 has the id zero, and 4 has no characters.
    const QString path = smallDatabase(
        dir, {{1, QStringLiteral("xa"), QStringLiteral("Alpha"), QStringLiteral("Alpha-de"), abc},
              {2, QStringLiteral("xb"), QStringLiteral("Beta"), QStringLiteral("Beta-de"),
               field({'a'}, 40)},
              {3, QStringLiteral("xc"), QStringLiteral("Gamma"), QStringLiteral("G-de"),
               field({10, 13, 65, 66})},
              {0, QStringLiteral("xz"), QStringLiteral("Zero"), QStringLiteral("Z"), abc},
              {4, QStringLiteral("xd"), QStringLiteral("Empty"), QStringLiteral("E"), {}}});
    // Italian is not among the name columns: English names.
    const FontLanguageController controller(path, QStringLiteral("it"));
    EXPECT_EQ(controller.nameForLanguageId(1), QStringLiteral("Alpha"));
    EXPECT_TRUE(controller.nameForLanguageId(4).isEmpty()); // no character set: left out

    // A face up to U+00FF (32 bytes) with a, b, c.
    const QByteArray face = field({'a', 'b', 'c', 0xFF});
    ASSERT_EQ(face.size(), 32);
    // Id 0 is a normal answer here, though the menu leaves it out further down. Language 3 fails
    // because the face has neither "A" nor "B".
    EXPECT_EQ(controller.supportedLanguageIdsForValidCharacters(face), (QSet<int>{1, 0}));
    // One missing character excludes the language.
    EXPECT_TRUE(controller.supportedLanguageIdsForValidCharacters(field({'a', 'c', 0xFF}))
                    .isEmpty());
    EXPECT_TRUE(controller.supportedLanguageIdsForValidCharacters(QByteArray()).isEmpty());
    // A 40-byte field never fits a 32-byte face, even with zero extra bytes.
    EXPECT_FALSE(controller.supportedLanguageIdsForValidCharacters(face).contains(2));
    // The same letter in a 64-byte field passes, since 40 bytes fit into it.
    EXPECT_TRUE(controller.supportedLanguageIdsForValidCharacters(field({'a'}, 64)).contains(2));

    // The line feed and carriage return of the row are not part of the text.
    EXPECT_EQ(controller.neededCharactersForLanguageId(3), QStringLiteral("AB"));
    EXPECT_EQ(controller.neededCharactersForLanguageId(99), QString());
    // An id without a language is dropped from the list without leaving an empty entry or a
    // separator.
    EXPECT_EQ(controller.supportedLanguagesAsStringForLanguageIds({1, 77}), QStringLiteral("Alpha"));
    // The names are put in order, so the text does not depend on the order of the set.
    EXPECT_EQ(controller.supportedLanguagesAsStringForLanguageIds({3, 1}),
              QStringLiteral("Alpha, Gamma"));
    for (const auto &item : controller.languagesMenuItems())
        EXPECT_NE(item.second, 0);
}

// Runs installed fonts through the same steps as the application's own classes, from parsed face
// to character field to language ids, and holds the result against fc-query.
TEST(FontLanguageController, AgreesWithFcQueryOnRealFonts)
{
    const FontLanguageController &controller = FontLanguageController::sharedController();
    for (const char *relative : {"truetype/dejavu/DejaVuSans.ttf",
                                 "truetype/liberation2/LiberationSerif-Regular.ttf",
                                 "opentype/urw-base35/C059-Roman.otf"}) {
        const QString path = QString::fromStdString(TestPaths::fontCorpus()) + QLatin1Char('/')
                             + QLatin1String(relative);
        SCOPED_TRACE(path.toStdString());
        const QStringList fc = FaceDataTest::run(QStringLiteral("fc-query"),
                                                 {QStringLiteral("-f"), QStringLiteral("%{lang}"),
                                                  path})
                                   .split(QLatin1Char('|'), Qt::SkipEmptyParts);
        ASSERT_FALSE(fc.isEmpty());
        const auto pure = FontFileAccess::pureContainerForPath(path.toStdString());
        ASSERT_TRUE(pure && !pure->pureFonts().empty());
        // The reference points into the parsed container, so pure has to stay alive until the end
        // of the loop body.
        const PureFont &face = *pure->pureFonts().front();
        const FontContainerPtr c = FaceDataTest::container(
            pure->format(), path, {QString::fromStdString(face.psName())});
        const QSet<QString> ours = codesFor(controller.supportedLanguageIdsForValidCharacters(
            FaceCharacters::validCharactersField(*c->fonts().first(), face)));
        for (const char *common : {"en", "de", "fr", "pl"})
            EXPECT_TRUE(ours.contains(QLatin1String(common))) << common;
        // fontconfig tolerates a few missing characters; we do not, so ours is a subset
        // holding most of its list.
        const QSet<QString> theirs(fc.cbegin(), fc.cend());
        EXPECT_TRUE(theirs.contains(ours)) << (ours - theirs).values().join(' ').toStdString();
        // More than seven tenths in whole numbers: for 200 languages of fontconfig's, 140 give
        // 1400 against 1400 and fail, 141 pass.
        EXPECT_GT(ours.size() * 10, theirs.size() * 7);
    }
}

// Follows the values of an analysis to the face in memory and to the statement that stores them.
TEST(FontLanguageController, FaceKeepsLanguagesAndFeaturesAndWritesSortedIds)
{
    const FontContainerPtr c = FaceDataTest::container(4, QStringLiteral("/nowhere.otf"),
                                                       {QStringLiteral("A-Regular")}, 7);
    Font &font = *c->fonts().first();
    StatementBatch batch;
    // The ids are passed out of order; the row must hold them ascending, which makes the stored
    // text independent of the set's order. The flag 1 << 12 is written as the number 4096.
    font._setSupportedLanguageIds({12, 3}, 5, 1u << 12, &batch);
    EXPECT_TRUE(batch.text().startsWith(QStringLiteral(
        "UPDATE fonts SET supportedLanguages = '3 12', opentypeFeatures = 5, aatFeatures = 4096 "
        "WHERE ")));
    EXPECT_TRUE(batch.text().endsWith(QStringLiteral(";\n")));
    // Asking for no language is met by every face; otherwise all the ids asked for must be there,
    // so 3 alone does not satisfy 3 and 4.
    EXPECT_TRUE(font.supportsLanguageIds({}));
    EXPECT_TRUE(font.supportsLanguageIds({3, 12}));
    EXPECT_FALSE(font.supportsLanguageIds({3, 4}));
}

} // namespace languages_test
