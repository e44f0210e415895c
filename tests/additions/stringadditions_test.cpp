/*
 * Checks the free string, path, version and file helpers, mostly through tables of inputs and
 * expected results. Tests that need files write them into a temporary folder of their own or read
 * fonts by way of fixture(). Comparison tables are run in both directions, so a result must change
 * its sign when the arguments are swapped. The label colour test writes to the shared UserDefaults
 * instead of a private object, so what it sets can be seen outside it.
 */
#include "additions/stringadditions.h"
#include "additions/userdefaults.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <random>

namespace stringadditions_test {

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Creates the parent folders first, so a path deep inside a bundle can be given directly. False
// means that the file did not open or took fewer bytes than given. The file is closed on return,
// so the caller can read it back at once.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QString fixture(const char *name)
{
    return QString::fromStdString(TestPaths::fixture(name));
}

} // namespace

TEST(StringAdditions, SqlStringDoublesSingleQuotesOnly)
{
    // Only the inner quotes are doubled and none are put around the text, so whoever builds the
    // SQL literal adds those: O'Brien's becomes O''Brien''s.
    EXPECT_EQ(sqlString(QStringLiteral("O'Brien's")), QStringLiteral("O''Brien''s"));
    EXPECT_EQ(sqlString(QStringLiteral("''")), QStringLiteral("''''"));
    EXPECT_EQ(sqlString(QStringLiteral("a\\b\"c")), QStringLiteral("a\\b\"c"));
    const QString plain = QString::fromUtf8("plain");
    // Sharing means both strings use one buffer: text with nothing to double comes back without a
    // copy.
    EXPECT_TRUE(sqlString(plain).isSharedWith(plain));
}

TEST(StringAdditions, CsvAndFileNameForms)
{
    // A null string gives an empty field without quotes. Other text is quoted even when it holds
    // no comma, and quotes inside it are doubled.
    EXPECT_TRUE(csvString(QString()).isEmpty());
    EXPECT_EQ(csvString(u("a,b")), u("\"a,b\""));
    EXPECT_EQ(csvString(u("plain")), u("\"plain\""));
    EXPECT_EQ(csvString(u("say \"hi\"")), u("\"say \"\"hi\"\"\""));
    EXPECT_EQ(stringByReplacingSlashWithColon(u("A/B/C")), u("A:B:C"));
    // Unlike the function above, this one replaces both separators, and with an underscore.
    EXPECT_EQ(stringByReplacingSlashAndColon(u("A/B:C")), u("A_B_C"));
    const QString plain = u("plain");
    EXPECT_TRUE(stringByReplacingSlashWithColon(plain).isSharedWith(plain));
    EXPECT_TRUE(stringByReplacingSlashAndColon(plain).isSharedWith(plain));
}

TEST(StringAdditions, ConstructionFromBytes)
{
    const QString empty = stringWithUTF8StringOrNULL(nullptr);
    EXPECT_TRUE(empty.isEmpty());
    // A null pointer gives text that is empty but not null. For secureStringFromUtf8() the
    // difference matters: there a null result means that the bytes were not valid UTF-8.
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(stringWithUTF8StringOrNULL("caf\xC3\xA9"), u("café"));

    EXPECT_FALSE(secureStringFromUtf8(nullptr).isNull());
    EXPECT_EQ(secureStringFromUtf8("caf\xC3\xA9"), u("café"));
    // 0xC3 announces a two-byte sequence, but 0x28 is no continuation byte. The whole text is
    // refused; the valid part is not returned with a replacement character.
    EXPECT_TRUE(secureStringFromUtf8("bad \xC3\x28 byte").isNull());
    EXPECT_TRUE(secureStringFromUtf8("\xED\xA0\x80").isNull()); // an encoded surrogate

    // The first byte is the length: 3 takes A, B and C and leaves D unread. No terminator is
    // needed.
    const unsigned char pascal[] = {3, 'A', 'B', 'C', 'D'};
    EXPECT_EQ(stringWithPascalString(pascal), u("ABC"));
    const unsigned char none[] = {0};
    EXPECT_TRUE(stringWithPascalString(none).isEmpty());
    EXPECT_TRUE(stringWithPascalString(nullptr).isEmpty());
}

TEST(StringAdditions, OneCodePoint)
{
    struct Case { quint32 c; QList<char16_t> units; };
    // Code points from 0x10000 up need two units. For 0x1F600, subtracting 0x10000 leaves 0xF600;
    // its upper bits, 0x3D, give 0xD83D and its low ten bits, 0x200, give 0xDE00.
    const Case cases[] = {
        {0x41, {0x41}},
        {0xFFFF, {0xFFFF}},
        {0x10000, {0xD800, 0xDC00}},
        {0x1F600, {0xD83D, 0xDE00}},
        {0x10FFFF, {0xDBFF, 0xDFFF}},
        {0x110041, {0x0041}}, // above Unicode: the low 16 bits
    };
    for (const Case &c : cases) {
        const QString text = stringWithVLUnicodeChar(c.c);
        // Has to stop the test on a mismatch, because the loop below uses the text's length to
        // index the expected units.
        ASSERT_EQ(text.size(), c.units.size()) << std::hex << c.c;
        for (qsizetype i = 0; i < text.size(); ++i)
            EXPECT_EQ(text[i].unicode(), c.units[i]) << std::hex << c.c;
    }
}

TEST(StringAdditions, ContentsOfFile)
{
    QTemporaryDir dir;
    const QString utf8 = dir.filePath(QStringLiteral("utf8.txt"));
    const QString utf16 = dir.filePath(QStringLiteral("utf16.txt"));
    const QString latin = dir.filePath(QStringLiteral("latin.txt"));
    ASSERT_TRUE(writeFile(utf8, "caf\xC3\xA9\n"));
    // The length is passed because the bytes contain zeros, at which a plain literal would end. FF
    // FE is the little-endian byte order mark, followed by two characters of two bytes each.
    ASSERT_TRUE(writeFile(utf16, QByteArray("\xFF\xFE" "A\0B\0", 6)));
    // In Latin-1 0xE9 is a complete é, but in UTF-8 it starts a longer sequence that the file does
    // not finish, so the first decoding has to fail.
    ASSERT_TRUE(writeFile(latin, "caf\xE9"));

    // Starts with old text to show that a successful read clears the error and does not just leave
    // it alone.
    QString error = QStringLiteral("stale");
    EXPECT_EQ(stringWithContentsOfFile(utf8, &error), u("café\n"));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(stringWithContentsOfFile(utf16, &error), u("AB"));
    // Not UTF-8: read again byte by byte, with the error cleared.
    EXPECT_EQ(stringWithContentsOfFile(latin, &error), u("café"));
    EXPECT_TRUE(error.isEmpty());

    EXPECT_TRUE(stringWithContentsOfFile(dir.filePath(QStringLiteral("missing")), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    // The error pointer may be null, also when the read fails.
    EXPECT_TRUE(stringWithContentsOfFile(dir.path(), nullptr).isNull()); // a folder
}

TEST(StringAdditions, CompareNumericallyCases)
{
    struct Case { const char *a; const char *b; int expected; };
    // Digit runs compare by value and other characters without case. For "v01b" and "v1a" the runs
    // 01 and 1 are equal, so b against a decides and gives 1. In "Font 12" and "Font 123" the
    // shared start ends inside a number, so 12 has to be compared with 123, not the leftover 3
    // with nothing.
    const Case cases[] = {
        {"Font 9", "Font 10", -1},
        {"Font 10", "Font 9", 1},
        {"font 2", "Font 10", -1},
        {"App 10", "app 9", 1},
        {"a", "B", -1},
        {"", "a", -1},
        {"abc", "abcd", -1},
        {"x", "x", 0},
        {"", "", 0},
        {"9", "a", -1},            // digits rank as digits against letters
        {"a1", "a:", -1},          // ... and below ':'
        {"a/", "a1", -1},          // ... and above '/'
        {"v01b", "v1a", 1},        // equal numbers: the next character decides
        {"v2", "v0010", -1},
        {"n99999999999999999999", "n100000000000000000000", -1}, // beyond 64 bits
        {"0", "00", -1},           // equal ignoring zeros: the code units decide
        // A shared start that ends inside a digit run: the whole run still counts.
        {"Font 12", "Font 123", -1},
        {"Font 12b", "Font 1", 1},
        {"Font 0012", "Font 009", 1},
        {"Font 1x", "Font 1Y", -1},
        {"Sans Bold Italic", "sans bold", 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compareNumerically(u(c.a), u(c.b)), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign exactly; rows that expect 0 must give 0 both
        // ways.
        EXPECT_EQ(compareNumerically(u(c.b), u(c.a)), -c.expected) << c.b << " vs " << c.a;
    }
    // Equal ignoring case or leading zeros still gives a fixed order, never 0.
    EXPECT_NE(compareNumerically(u("abc"), u("ABC")), 0);
    EXPECT_NE(compareNumerically(u("File01"), u("File1")), 0);
}

// compareNumerically must be a strict weak order (here even a total one) so std::sort is
// defined: irreflexive, antisymmetric, transitive, and only identical texts are equal.
TEST(StringAdditions, CompareNumericallyIsATotalOrder)
{
    // Chosen to collide often: letters in both cases, a zero for leading zeros, a space and a dot
    // that sort below the digits, a colon that sorts just above them, and é in both cases for
    // folding beyond ASCII.
    const QList<QChar> alphabet = {u'a', u'A', u'b', u'0', u'1', u'9', u' ', u'.', u':',
                                   QChar(0xE9), QChar(0xC9)};
    // The standard fixes the sequence of mt19937 for a given seed, and the texts are drawn with a
    // plain remainder, so the same texts come out on each run and a failure can be repeated.
    std::mt19937 random(20240611);
    QStringList texts;
    for (int i = 0; i < 600; ++i) {
        QString text;
        // Lengths run from 0 to 5, so the empty text can take part too.
        const int length = int(random() % 6);
        for (int k = 0; k < length; ++k)
            text.append(alphabet[int(random() % alphabet.size())]);
        texts.append(text);
    }
    // Needed for the last check, which demands that each text be strictly less than the ones after
    // it; a repeated text would compare as 0.
    texts.removeDuplicates();

    for (const QString &a : texts) {
        ASSERT_EQ(compareNumerically(a, a), 0) << a.toStdString();
        for (const QString &b : texts) {
            const int ab = compareNumerically(a, b);
            ASSERT_EQ(ab, -compareNumerically(b, a)) << a.toStdString() << " / " << b.toStdString();
            // Zero is reserved for identical texts, so texts that differ only in case or in
            // leading zeros still need an order.
            ASSERT_EQ(ab == 0, a == b);
        }
    }
    // Checking triples grows with the cube of the count: 150 texts already make up to 3,375,000
    // combinations, so only a part of the list is used.
    const QStringList some = texts.mid(0, 150);
    for (const QString &a : some)
        for (const QString &b : some) {
            // Transitivity has something to prove only for a chain a < b < c, so other pairs are
            // skipped. Their mirror images are covered by the sign check above.
            if (compareNumerically(a, b) >= 0)
                continue;
            for (const QString &c : some) {
                if (compareNumerically(b, c) < 0) {
                    ASSERT_LT(compareNumerically(a, c), 0)
                        << a.toStdString() << " < " << b.toStdString() << " < " << c.toStdString();
                }
            }
        }

    QStringList sorted = texts;
    std::shuffle(sorted.begin(), sorted.end(), random);
    // std::sort has undefined behaviour with an inconsistent comparison. The assertions above end
    // the test before this point if the order is broken.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return compareNumerically(a, b) < 0; });
    // Compares each text with all later ones, not only with its neighbour, since neighbours in
    // order prove the rest only if the order is transitive.
    for (qsizetype i = 0; i < sorted.size(); ++i)
        for (qsizetype j = i + 1; j < sorted.size(); ++j)
            ASSERT_LT(compareNumerically(sorted[i], sorted[j]), 0);
}

TEST(StringAdditions, CaseInsensitiveTests)
{
    EXPECT_EQ(pathCompare(u("/x/Beta.ttf"), u("/a/alpha.ttf")), 1);
    // Only the last path component counts, and without case, so two different paths can compare as
    // 0. That sets it apart from compareNumerically(), where 0 means identical.
    EXPECT_EQ(pathCompare(u("/x/ALPHA.ttf"), u("/y/alpha.ttf")), 0);
    EXPECT_TRUE(isEqualCaseInsensitive(u("Times"), u("tIMES")));
    EXPECT_FALSE(isEqualCaseInsensitive(u("Times"), u("Time")));

    EXPECT_TRUE(containsSubstring(u("Helvetica"), u("vet")));
    EXPECT_FALSE(containsSubstring(u("Helvetica"), u("VET")));
    EXPECT_TRUE(containsCaseInsensitive(u("Helvetica"), u("VET")));
    // An empty search text is not found here, although QString::contains() would accept it.
    EXPECT_FALSE(containsCaseInsensitive(u("Helvetica"), QString()));
    EXPECT_TRUE(beginsWithCaseInsensitive(u("Helvetica"), u("HEL")));
    // A prefix longer than the text is simply no match; the suffix test below behaves the same
    // way.
    EXPECT_FALSE(beginsWithCaseInsensitive(u("Hel"), u("Helvetica")));
    EXPECT_TRUE(endsWithCaseInsensitive(u("Helvetica"), u("TICA")));
    EXPECT_FALSE(endsWithCaseInsensitive(u("ica"), u("Helvetica")));
}

TEST(StringAdditions, ValueTests)
{
    struct BoolCase { const char *text; bool expected; };
    // The text is read as a leading integer and is true when that is not zero: " 7x" gives 7,
    // while "-0" and "00" give zero. Words hold no number, so even "YES" and "true" are false.
    const BoolCase bools[] = {{"1", true},   {"2", true},     {"-1", true},  {" 7x", true},
                              {"0", false},  {"-0", false},   {"YES", false}, {"true", false},
                              {"", false},   {"00", false}};
    for (const BoolCase &c : bools)
        EXPECT_EQ(boolValue(u(c.text)), c.expected) << c.text;

    // An empty set allows nothing and gives false, but empty text passes with a non-empty set
    // because no character breaks the rule.
    EXPECT_FALSE(containsOnlyCharactersFromSet(u("abc"), QString()));
    EXPECT_TRUE(containsOnlyCharactersFromSet(QString(), u("abc")));
    EXPECT_TRUE(containsOnlyCharactersFromSet(u("cab"), u("abc")));
    EXPECT_FALSE(containsOnlyCharactersFromSet(u("cabd"), u("abc")));

    EXPECT_TRUE(containsOnlyNumbers(u("0123")));
    // Unlike the set test above, empty text does not pass here.
    EXPECT_FALSE(containsOnlyNumbers(QString()));
    EXPECT_FALSE(containsOnlyNumbers(u("-1")));
    EXPECT_FALSE(containsOnlyNumbers(u("12a")));

    EXPECT_EQ(uppercaseFirstCharacter(u("font book")), u("Font book"));
    EXPECT_EQ(uppercaseFirstCharacter(u("f")), u("F"));
    EXPECT_EQ(uppercaseFirstCharacter(QString()), QString());
    // Only the first character changes, and the change is not limited to ASCII.
    EXPECT_EQ(uppercaseFirstCharacter(u("élan")), u("Élan"));
}

TEST(StringAdditions, EmailAddresses)
{
    struct Case { const char *address; bool valid; };
    // The part after the @ needs at least five characters and a dot: "a.com" has exactly five,
    // "a.co" has four. There must be one @ with something before it. Underscore, hyphen and dot
    // are accepted in the name, while a plus sign or a letter outside ASCII is refused.
    const Case cases[] = {
        {"anna@a.com", true},       {"anna@ab.cd", true},  // five characters with a dot
        {"anna@a.co", false},       // four characters
        {"anna@abcde", false},      // no dot
        {"an@na@a.com", false},     {"@abc.com", false},   {"an+na@abc.com", false},
        {"an_na-x.y@ab-c.de", true}, {"anna", false},      {"", false},
        {"j\xC3\xB6rg@abc.de", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isValidEmailAddress(u(c.address)), c.valid) << c.address;
}

TEST(StringAdditions, SearchWords)
{
    using Words = QSet<QString>;
    // Quotes keep a phrase together as one word and are dropped from it.
    EXPECT_EQ(preparedSearchStringSet(u("\"Times New\"")), Words{u("Times New")});
    // Blank input yields no set at all, which differs from an empty set: containsAllStringsInSet()
    // accepts any text for an empty set, as tested below.
    EXPECT_FALSE(preparedSearchStringSet(u("    ")).has_value());
    EXPECT_FALSE(preparedSearchStringSet(QString()).has_value());
    // With nothing between them, the two quotes are kept as the search word itself.
    EXPECT_EQ(preparedSearchStringSet(u("\"\"")), Words{u("\"\"")});
    EXPECT_EQ(preparedSearchStringSet(u("Times  New  Times")), (Words{u("Times"), u("New")}));

    // The null entry is there on purpose: the "all" test passes over it, and the "at least one"
    // test does not count it as a match.
    const Words words{u("TIMES"), u("new"), QString()};
    EXPECT_TRUE(containsAllStringsInSet(u("Times New Roman"), words));
    EXPECT_FALSE(containsAllStringsInSet(u("Times Roman"), words));
    EXPECT_TRUE(containsAllStringsInSet(u("anything"), Words{}));
    EXPECT_TRUE(containsAtLeastOneStringInSet(u("Times Roman"), words));
    EXPECT_FALSE(containsAtLeastOneStringInSet(u("Arial"), words));
    EXPECT_FALSE(containsAtLeastOneStringInSet(u("Arial"), Words{}));
    EXPECT_FALSE(containsAtLeastOneStringInSet(u("Arial"), Words{QString()}));
    EXPECT_TRUE(caseinsensitiveContainsAtLeastOneOfStrings(u("Minion Pro"), {u("x"), u("PRO")}));
    EXPECT_FALSE(caseinsensitiveContainsAtLeastOneOfStrings(u("Minion Pro"), {u("x"), QString()}));
}

TEST(StringAdditions, VersionNumbers)
{
    struct Case { const char *version; qint64 number; };
    // The number is major * 10000 + minor * 100 + patch: 10.6.8 gives 100000 + 600 + 8. Absent
    // parts count as 0, letters after a part's digits are ignored, and a fourth part is dropped.
    // Parts are not capped, so 1.100.0 gives 10000 + 10000, the same as 2.0.0 would.
    const Case cases[] = {{"10.6.8", 100608}, {"2.5.10", 20510}, {".5", 500},  {"4.2.1", 40201},
                          {"4.2", 40200},     {"4", 40000},      {"", 0},      {"5b.1", 50100},
                          {"1.2.3.4", 10203}, {"1.100.0", 20000}};
    for (const Case &c : cases)
        EXPECT_EQ(numericTwoDotVersion(u(c.version)), c.number) << c.version;

    struct Order { const char *a; const char *b; int expected; };
    // Compared part by part, so a minor number of 100 does not carry over into the major one.
    // Absent parts count as 0, which makes 1.2 equal to 1.2.0, but here a fourth part does count.
    const Order orders[] = {
        {"1.100.0", "2.0.0", -1}, // the stored number would call these equal
        {"1.100.0", "1.99.0", 1}, {"1.2", "1.2.0", 0},   {"1.2.0.1", "1.2", 1},
        {"10.0", "9.9", 1},       {"2.5.10", "2.5.9", 1}, {"", "0", 0},     {"5b", "5", 0},
    };
    for (const Order &o : orders) {
        EXPECT_EQ(compareVersions(u(o.a), u(o.b)), o.expected) << o.a << " vs " << o.b;
        EXPECT_EQ(compareVersions(u(o.b), u(o.a)), -o.expected) << o.b << " vs " << o.a;
    }
}

TEST(StringAdditions, VersionOfApplicationBundles)
{
    QTemporaryDir dir;
    const QByteArray plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\"><dict>"
        "<key>CFBundleShortVersionString</key><string>4.2.1</string>"
        "</dict></plist>\n";
    const QString app = dir.filePath(QStringLiteral("Some.app"));
    const QString plugin = dir.filePath(QStringLiteral("Link.InDesignPlugin"));
    const QString noKey = dir.filePath(QStringLiteral("NoKey.app"));
    const QString damaged = dir.filePath(QStringLiteral("Damaged.app"));
    ASSERT_TRUE(writeFile(app + QStringLiteral("/Contents/Info.plist"), plist));
    // The plug-in keeps its list under Resources with no Contents folder, so both layouts have to
    // be looked up.
    ASSERT_TRUE(writeFile(plugin + QStringLiteral("/Resources/Info.plist"), plist));
    ASSERT_TRUE(writeFile(noKey + QStringLiteral("/Contents/Info.plist"),
                          "<plist version=\"1.0\"><dict/></plist>"));
    ASSERT_TRUE(writeFile(damaged + QStringLiteral("/Contents/Info.plist"), "<plist><dict><key>"));
    // A plain file with a bundle's name: its content is a valid list, but there is no folder to
    // look into.
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("file.app")), plist));

    EXPECT_EQ(versionForApplication(app), u("4.2.1"));
    EXPECT_EQ(versionForApplication(plugin), u("4.2.1"));
    // QString treats null and empty as equal, so these checks accept either as "no version".
    EXPECT_EQ(versionForApplication(noKey), QString());
    EXPECT_EQ(versionForApplication(damaged), QString());
    EXPECT_EQ(versionForApplication(dir.filePath(QStringLiteral("file.app"))), QString());
    EXPECT_EQ(versionForApplication(dir.filePath(QStringLiteral("Missing.app"))), QString());
}

TEST(StringAdditions, CodesAndNames)
{
    // The first character goes into the highest byte, so the number reads in the same order as the
    // text.
    EXPECT_EQ(fourCharCode(u("VTPX")), quint32('V') << 24 | quint32('T') << 16 | 'P' << 8 | 'X');
    EXPECT_EQ(fourCharCode(u("sfnt")), 0x73666E74u);
    EXPECT_EQ(fourCharCode(u("abc")), 0u);
    EXPECT_EQ(fourCharCode(u("abcde")), 0u);
    // Four characters long, but U+0101 does not fit into one byte, so the result is 0 and not a
    // truncated code.
    EXPECT_EQ(fourCharCode(QString::fromUtf16(u"ab\u0101c")), 0u);

    // Brackets of all four kinds, the slash and the percent sign are dropped, as are DEL and
    // anything outside ASCII. Space and tab stay.
    EXPECT_EQ(cleanedPsName(u("My(Font)/Bold%")), u("MyFontBold"));
    EXPECT_EQ(cleanedPsName(u("My Font<>[]{}")), u("My Font"));
    EXPECT_EQ(cleanedPsName(u("Caf\xC3\xA9-Bold\x7F")), u("Caf-Bold"));
    EXPECT_EQ(cleanedPsName(u("Tab\tKept")), u("Tab\tKept"));

    // The zero and the x are left out, the second 12 merges into the set, and 007 is read as 7.
    EXPECT_EQ(numbersWithoutZeroSeparatedBySpace(u("12 0 3  x 12 -4 007")),
              (QSet<int>{12, 3, -4, 7}));
    EXPECT_TRUE(numbersWithoutZeroSeparatedBySpace(QString()).isEmpty());
}

TEST(StringAdditions, PathForms)
{
    const QString hfs = HFSPath(u("/home/user/My:File"));
    // Separators and colons trade places: each slash becomes a colon, and the colon inside the
    // file name becomes a slash. Something other than a colon has to stand in front of ":home".
    EXPECT_TRUE(hfs.endsWith(u(":home:user:My/File"))) << hfs.toStdString();
    EXPECT_FALSE(hfs.startsWith(u(":")));
    EXPECT_FALSE(hfs.contains(u("::")));
    // A relative path has no such form and gives empty text.
    EXPECT_TRUE(HFSPath(u("relative/path")).isEmpty());

    // Doubled slashes, "." components and a trailing slash are removed, while the root keeps its
    // only slash.
    EXPECT_EQ(localizedPath(u("//home/./user/Fonts/")), u("/home/user/Fonts"));
    EXPECT_EQ(localizedPath(u("/media/user/USB/a.ttf")), u("/media/user/USB/a.ttf"));
    EXPECT_EQ(localizedPath(u("/")), u("/"));
    EXPECT_EQ(localizedPath(u("relative")), u("relative"));
    EXPECT_EQ(localizedPath(QString()), QString());
}

TEST(StringAdditions, FileReferencesFollowTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ttf"));
    const QString moved = dir.filePath(QStringLiteral("b.ttf"));
    ASSERT_TRUE(writeFile(path, "x"));
    FileRef before;
    ASSERT_TRUE(getFileRef(path, &before));
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(before.inode, quint64(info.st_ino));
    // A rename within one folder keeps the inode, so the reference taken before must equal the one
    // taken from the new path.
    ASSERT_TRUE(QFile::rename(path, moved));
    FileRef after;
    ASSERT_TRUE(getFileRef(moved, &after));
    EXPECT_EQ(before, after);
    // The old name no longer leads to a file, so no reference can be taken from it.
    EXPECT_FALSE(getFileRef(path, &after));
    EXPECT_FALSE(getFileRef(QString(), &after));
}

TEST(StringAdditions, FileTypeFromContent)
{
    // The same kind of number that fourCharCode() makes from four letters. TrueType, OpenType and
    // collection files share one code; the web font and the metrics file have none and give 0.
    constexpr quint32 sfnt = 0x73666E74, lwfn = 0x4C57464E, ffil = 0x4646494C;
    EXPECT_EQ(fileTypeForPath(fixture("TypariumTest-Regular.ttf")), sfnt);
    EXPECT_EQ(fileTypeForPath(fixture("TypariumSans-Bold.otf")), sfnt);
    EXPECT_EQ(fileTypeForPath(fixture("TypariumPair.ttc")), sfnt);
    EXPECT_EQ(fileTypeForPath(fixture("TypariumSans-Bold.pfb")), lwfn);
    EXPECT_EQ(fileTypeForPath(fixture("TypariumWeb-Regular.woff")), 0u);
    EXPECT_EQ(fileTypeForPath(fixture("TypariumSans-Bold.afm")), 0u);

    QTemporaryDir dir;
    EXPECT_EQ(fileTypeForPath(dir.filePath(QStringLiteral("missing"))), 0u);
    EXPECT_EQ(fileTypeForPath(dir.path()), 0u);

    // A resource fork in the data fork with one 'FOND' type: a data-fork suitcase. The same
    // bytes with the map cut short are no suitcase.
    auto be32 = [](QByteArray &b, quint32 v) {
        for (int s = 24; s >= 0; s -= 8)
            b.append(char((v >> s) & 0xFF));
    };
    auto be16 = [](QByteArray &b, quint16 v) { b.append(char(v >> 8)).append(char(v & 0xFF)); };
    QByteArray fork;
    // The map follows directly on the data, 256 + 4 = 260. Its 38 bytes are 24 of header, two
    // offsets of 2 bytes, a type count of 2 and one type entry of 8.
    const quint32 dataOffset = 256, dataLength = 4, mapOffset = 260, mapLength = 38;
    be32(fork, dataOffset);
    be32(fork, mapOffset);
    be32(fork, dataLength);
    be32(fork, mapLength);
    // Fills the space after the 16-byte header with zeros, so that the data really starts at
    // dataOffset.
    fork.append(QByteArray(int(dataOffset) - fork.size(), '\0'));
    be32(fork, 0); // one empty resource
    QByteArray map(24, '\0');
    // Counted from the start of the map: 24 bytes of header plus these two offsets end at 28,
    // where the type count comes next.
    be16(map, 28); // type list offset
    // Equal to the map's length, so the name list is empty.
    be16(map, 38); // name list offset
    // Resource maps store counts less one, so 0 stands for one type; the resource count after the
    // type code works the same way.
    be16(map, 0);  // one type
    be32(map, 0x464F4E44); // 'FOND'
    be16(map, 0);
    // Counted from the type list: 28 + 10 = 38, the end of the map.
    be16(map, 10);
    fork.append(map);
    const QString suitcase = dir.filePath(QStringLiteral("Suitcase"));
    ASSERT_TRUE(writeFile(suitcase, fork));
    EXPECT_EQ(fileTypeForPath(suitcase), ffil);
    const QString cut = dir.filePath(QStringLiteral("Cut"));
    // Drops the 8 bytes of the type entry but leaves the header unchanged, so the map it declares
    // would run to 298 in a file of 290 bytes.
    ASSERT_TRUE(writeFile(cut, fork.left(fork.size() - 8)));
    EXPECT_EQ(fileTypeForPath(cut), 0u);
}

TEST(StringAdditions, DisplayTexts)
{
    struct Size { quint64 bytes; const char *text; };
    // Units step by 1000, not 1024. Anything from 1 to 999 bytes shows as "1 KB". The unit is
    // chosen before rounding, so 999999 stays in KB and shows as 1000.0.
    const Size sizes[] = {{0, "0 KB"},           {1, "1 KB"},         {999, "1 KB"},
                          {1000, "1.0 KB"},      {1500000, "1.5 MB"}, {999999, "1000.0 KB"},
                          {2500000000, "2.5 GB"}};
    for (const Size &s : sizes)
        EXPECT_EQ(sizeStringForBytes(s.bytes), u(s.text)) << s.bytes;

    struct Time { qint64 seconds; const char *clock; const char *import; };
    // 3725 is 3600 + 2 * 60 + 5. The clock form pads to two digits but lets the hours grow to 100.
    // The import form leaves out zero hours and minutes and shows zero seconds as "<1s", so 3600
    // becomes "1h <1s".
    const Time times[] = {{0, "00:00:00", "<1s"},         {59, "00:00:59", "59s"},
                          {61, "00:01:01", "1m 1s"},      {3600, "01:00:00", "1h <1s"},
                          {3725, "01:02:05", "1h 2m 5s"}, {360000, "100:00:00", "100h <1s"}};
    for (const Time &t : times) {
        EXPECT_EQ(timeStringForSeconds(t.seconds), u(t.clock)) << t.seconds;
        EXPECT_EQ(importTimeStringForSeconds(t.seconds), u(t.import)) << t.seconds;
    }

    EXPECT_EQ(stringWithNumberOfStars(3), u("★★★"));
    // Zero stars has a text of its own, while a negative count gives empty text.
    EXPECT_EQ(stringWithNumberOfStars(0), u("None (Rating)"));
    EXPECT_TRUE(stringWithNumberOfStars(-1).isEmpty());

    EXPECT_EQ(descriptionForHideFeature(-2), u("Hidden also when disconnected"));
    EXPECT_EQ(descriptionForHideFeature(-1), u("Hidden when connected"));
    // Only -2 and -1 are tested as restrictions; 5 here and 0 below give the "allowed" texts,
    // which differ between the two functions.
    EXPECT_EQ(descriptionForHideFeature(5), u("Access allowed"));
    EXPECT_EQ(descriptionForDisableFeature(-2), u("Disabled also when disconnected"));
    EXPECT_EQ(descriptionForDisableFeature(-1), u("Disabled when connected"));
    EXPECT_EQ(descriptionForDisableFeature(0), u("Import Allowed"));
}

TEST(StringAdditions, LabelColourNamesFollowTheDefaults)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Registered values act as the fallback: they are used until a value is set under the same
    // key.
    defaults.registerDefaults({{u("labelNameRed"), u("Red")}, {u("labelNameGray"), u("Gray")}});
    EXPECT_EQ(colorNameForLabelColorID(1), u("Red"));
    EXPECT_EQ(colorNameForLabelColorID(7), u("Gray"));
    // The value comes first and the key second. The new name shows up at the next lookup, so the
    // earlier one must not be cached.
    defaults.setObject(u("Urgent"), u("labelNameRed"));
    EXPECT_EQ(colorNameForLabelColorID(1), u("Urgent"));
    // The ids just outside 1 to 7, and a negative one, give the "None" text.
    for (const int id : {-1, 0, 8})
        EXPECT_EQ(colorNameForLabelColorID(id), u("None (Label)")) << id;
}

TEST(StringAdditions, ResolvingCharacterReferences)
{
    struct Case { const char16_t *text; const char16_t *expected; };
    // Two forms are resolved: decimal digits, and hex digits after "U+" or "u". What cannot be
    // resolved stays as it was written, and the search goes on inside it, so "&#&#65;" gives
    // "&#A". 1114111 is 0x10FFFF, the last code point, and one more is left alone; 55296 is
    // 0xD800, the first surrogate.
    const Case cases[] = {
        {u"A&#66;C", u"ABC"},
        {u"&#U+1F600;", u"\U0001F600"},
        {u"&#u1f600;", u"\U0001F600"},
        {u"&#1114111;", u"\U0010FFFF"},
        {u"&#65;&#66;", u"AB"},
        {u"&#&#65;", u"&#A"},
        {u"&#x41;", u"&#x41;"},                 // the x form is not recognised
        {u"&#12345678;", u"&#12345678;"},       // more than 7 digits
        {u"&#U+1234567;", u"&#U+1234567;"},     // more than 6 hex digits
        {u"a &# b", u"a &# b"},                 // no semicolon
        {u"&#;", u"&#;"},
        {u"&#U+;", u"&#U+;"},
        {u"&#6a;", u"&#6a;"},
        // No lone surrogates and nothing beyond Unicode.
        {u"&#1114112;", u"&#1114112;"},
        {u"&#U+110000;", u"&#U+110000;"},
        {u"&#9999999;", u"&#9999999;"},
        {u"&#55296;", u"&#55296;"},
        {u"&#U+DFFF;x", u"&#U+DFFF;x"},
        {u"plain", u"plain"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(stringByResolvingUnicodes(text), QString::fromUtf16(c.expected))
            << text.toStdString();
    }
}

} // namespace stringadditions_test
