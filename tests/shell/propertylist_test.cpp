// Property lists from outside the program: one holding a zero character in a string or key is
// refused with a clear error wherever it is read, and never reaches libplist's abort.
#include "additions/fileadditions.h"
#include "additions/stringadditions.h"
#include "additions/userdefaults.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace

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
