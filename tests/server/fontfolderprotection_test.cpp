// The font folder locked down by a font server: fonts that appear in it without the
// application go aside into a folder the user can find, nothing is deleted, and what was
// there before, the application's own folder and files that are not fonts stay.
#include "server/connection/vlfontfolderprotection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace fontfolderprotection_test {

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(FontFolderProtection, NewFontsGoAsideAndEverythingElseStays)
{
    QTemporaryDir home;
    const QString fonts = home.filePath(QStringLiteral("fonts"));
    const QString aside = home.filePath(QStringLiteral("Typarium/Fonts Moved Aside"));
    put(fonts + QStringLiteral("/Before.otf"), "before");
    VLFontFolderProtection protection(fonts, aside);
    QSignalSpy told(&protection, &VLFontFolderProtection::fontsMovedAside);

    // Off: nothing is touched.
    put(fonts + QStringLiteral("/Free.ttf"), "free");
    EXPECT_TRUE(protection.sweep().isEmpty());
    EXPECT_TRUE(QFile::exists(fonts + QStringLiteral("/Free.ttf")));

    protection.setEnabled(true);
    put(fonts + QStringLiteral("/New.otf"), "new");
    put(fonts + QStringLiteral("/Family/Sub-Bold.pfb"), "type one");
    put(fonts + QStringLiteral("/Typarium/Activated.otf"), "ours");      // the application's own
    put(fonts + QStringLiteral("/.uuid"), "fontconfig's");                // not a font
    put(fonts + QStringLiteral("/notes.txt"), "not a font");
    put(aside + QStringLiteral("/New.otf"), "an earlier one of the same name");

    const QStringList moved = protection.sweep();
    EXPECT_EQ(moved.size(), 2);
    EXPECT_FALSE(QFile::exists(fonts + QStringLiteral("/New.otf")));
    EXPECT_FALSE(QFile::exists(fonts + QStringLiteral("/Family/Sub-Bold.pfb")));
    // Nothing lost, nothing overwritten.
    EXPECT_EQ(bytesOf(aside + QStringLiteral("/New.otf")), "an earlier one of the same name");
    EXPECT_EQ(bytesOf(aside + QStringLiteral("/New 2.otf")), "new");
    EXPECT_EQ(bytesOf(aside + QStringLiteral("/Sub-Bold.pfb")), "type one");
    for (const char *kept : {"/Before.otf", "/Free.ttf", "/Typarium/Activated.otf", "/.uuid", "/notes.txt"})
        EXPECT_TRUE(QFile::exists(fonts + QLatin1String(kept))) << kept;
    ASSERT_EQ(told.size(), 1);
    QStringList names = told.first().at(0).toStringList();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("New.otf"), QStringLiteral("Sub-Bold.pfb")}));

    // Watched: a font dropped in later goes aside on its own.
    put(fonts + QStringLiteral("/Later.ttf"), "later");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(aside + QStringLiteral("/Later.ttf")); }, 5000));
    EXPECT_FALSE(QFile::exists(fonts + QStringLiteral("/Later.ttf")));

    // Off again: the folder is the user's.
    protection.setEnabled(false);
    put(fonts + QStringLiteral("/After.otf"), "after");
    QTest::qWait(700);
    EXPECT_TRUE(QFile::exists(fonts + QStringLiteral("/After.otf")));
}

} // namespace fontfolderprotection_test
