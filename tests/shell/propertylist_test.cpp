// Property lists from outside the program: one holding a zero character in a string or key is
// refused with a clear error wherever it is read, and never reaches libplist's abort; one whose
// shared objects would expand without bound is refused before libplist copies them.
#include "additions/fileadditions.h"
#include "additions/stringadditions.h"
#include "additions/userdefaults.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace propertylist_test {

namespace {

QByteArray finding(const char *name)
{
    QFile file(QString::fromStdString(TestPaths::sourceFixture(std::string("fuzz/findings/") + name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A binary property list whose UTF-16 string holds U+0000 in place of its 'a'.
QByteArray binaryWithZeroUtf16Unit()
{
    QByteArray bytes = UserDefaults::binaryDataFromPropertyList(QVariantMap{{"k", QString::fromUtf8("\xC3\xA9" "a")}});
    const int at = bytes.indexOf(QByteArray("\x00\xE9\x00\x61", 4));
    if (at >= 0)
        bytes[at + 3] = 0;
    return bytes;
}

QList<std::pair<const char *, QByteArray>> zeroCharacterLists()
{
    return {
        {"XML string", finding("plist-nul-in-string.plist")},
        {"binary key", finding("plist-nul-in-key.bplist")},
        {"XML key", QByteArray("<plist><dict><key>a\0b</key><true/></dict></plist>", 50)},
        {"binary UTF-16 string", binaryWithZeroUtf16Unit()},
    };
}

// A binary property list of the given objects (already encoded, references one byte wide),
// the first being the root.
QByteArray binaryList(const QList<QByteArray> &objects)
{
    QByteArray out("bplist00");
    QList<int> offsets;
    for (const QByteArray &object : objects) {
        offsets.append(int(out.size()));
        out += object;
    }
    const int table = int(out.size());
    for (int offset : offsets) {
        out += char(offset >> 8);
        out += char(offset & 0xFF);
    }
    QByteArray trailer(32, '\0');
    trailer[6] = 2; // offset size
    trailer[7] = 1; // reference size
    trailer[15] = char(objects.size());
    trailer[29] = char(table >> 16);
    trailer[30] = char(table >> 8);
    trailer[31] = char(table & 0xFF);
    return out + trailer;
}

// An array object naming the given objects.
QByteArray array(const QList<int> &items)
{
    QByteArray object(1, char(0xA0 | items.size()));
    for (int item : items)
        object += char(item);
    return object;
}

// `levels` arrays, each naming the next `fan` times, over one integer.
QByteArray sharedLevels(int levels, int fan)
{
    QList<QByteArray> objects;
    for (int i = 0; i < levels; ++i)
        objects.append(array(QList<int>(fan, i + 1)));
    objects.append(QByteArray("\x10\x07", 2));
    return binaryList(objects);
}

} // namespace

TEST(PropertyLists, SharedObjectsThatExpandWithoutBoundAreRefused)
{
    const QList<std::pair<const char *, QByteArray>> refused = {
        {"22 levels, each named twice", finding("plist-bplist-shared-refs-depth22.bplist")},
        {"24 levels, each named twice", finding("plist-bplist-shared-refs-depth24.bplist")},
        {"12 levels, each named 14 times", sharedLevels(12, 14)},
        // Far below any absolute limit, but far more than so few objects ever give.
        {"17 levels, each named twice", sharedLevels(17, 2)},
        // A container that holds itself, directly or through another.
        {"array holding itself", binaryList({array({0})})},
        {"two arrays holding each other", binaryList({array({1}), array({0})})},
    };
    for (const auto &[what, bytes] : refused) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_FALSE(UserDefaults::propertyListFromData(bytes).isValid());
    }
}

TEST(PropertyLists, SharedObjectsOfOrdinaryFilesStillRead)
{
    // Eight levels named twice: 256 copies of one number.
    QVariant expected = qint64(7);
    for (int i = 0; i < 8; ++i)
        expected = QVariantList{expected, expected};
    EXPECT_EQ(UserDefaults::propertyListFromData(sharedLevels(8, 2)), expected);

    // Preferences of many thousand keys, written by Python's plistlib, which stores an
    // object met many times once (as template files name one configuration many times).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.plist"));
    QProcess python;
    python.start(QString::fromStdString(TestPaths::python()),
                 {QStringLiteral("-c"),
                  QStringLiteral("import plistlib, sys\n"
                                 "shared = {'on': True, 'name': 'same', 'sizes': [9, 12, 24]}\n"
                                 "d = {'key%d' % i: shared for i in range(20000)}\n"
                                 "d.update({'text%d' % i: 'value %d' % i for i in range(20000)})\n"
                                 "open(sys.argv[1], 'wb').write(plistlib.dumps(d, fmt=plistlib.FMT_BINARY))\n"),
                  path});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QVariantMap map = UserDefaults::propertyListFromData(file.readAll()).toMap();
    ASSERT_EQ(map.size(), 40000);
    EXPECT_EQ(map.value(QStringLiteral("key19999")).toMap().value(QStringLiteral("sizes")),
              QVariant(QVariantList{qint64(9), qint64(12), qint64(24)}));
    EXPECT_EQ(map.value(QStringLiteral("text123")), QVariant(QStringLiteral("value 123")));

    // The preferences file itself, so large, loads with every key.
    const QString prefs = dir.filePath(QStringLiteral("prefs/com.velmora.Many.plist"));
    QDir().mkpath(QFileInfo(prefs).absolutePath());
    ASSERT_TRUE(QFile::copy(path, prefs));
    UserDefaults defaults(prefs);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("text39")), QStringLiteral("value 39"));
    EXPECT_EQ(defaults.dictionaryForKey(QStringLiteral("key5")).value(QStringLiteral("name")),
              QVariant(QStringLiteral("same")));
}

TEST(PropertyLists, ZeroCharacterIsRefused)
{
    for (const auto &[what, bytes] : zeroCharacterLists()) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_FALSE(UserDefaults::propertyListFromData(bytes).isValid());
    }
}

TEST(PropertyLists, BinaryStringsOfEveryFormStillRead)
{
    // ASCII and UTF-16 strings, short and with a separate length, as keys and values.
    const QString longText(40, QChar('x'));
    const QVariantMap value{{"plain", "text"},
                            {QString::fromUtf8("cl\xC3\xA9"), QString::fromUtf8("\xE2\x82\xAC") + longText},
                            {longText, QVariantList{1, true, QByteArray("\0\0", 2)}}};
    EXPECT_EQ(UserDefaults::propertyListFromData(UserDefaults::binaryDataFromPropertyList(value)),
              QVariant(value));
    EXPECT_EQ(UserDefaults::propertyListFromData(UserDefaults::xmlDataFromPropertyList(value)),
              QVariant(value));
}

TEST(PropertyLists, OutsideFilesWithZeroCharacterAreSkipped)
{
    QTemporaryDir dir;
    for (const auto &[what, bytes] : zeroCharacterLists()) {
        SCOPED_TRACE(what);
        // A metadata file met while scanning a folder.
        const QString folder = dir.filePath(QString::fromLatin1(what).replace(' ', '_'));
        writeFile(folder + "/meta.tpxfont", bytes);
        EXPECT_TRUE(FileManager::fullFontPathsInFolders({folder}).isEmpty());
        // An application's Info.plist.
        const QString bundle = folder + "/Some.app";
        writeFile(bundle + "/Contents/Info.plist", bytes);
        EXPECT_TRUE(versionForApplication(bundle).isEmpty());
    }
}

} // namespace propertylist_test
