#include "browser/fileoperations.h"

#include "../library/modeltestutil.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

} // namespace

TEST(FontFileOperations, ListingIsCutAfterTenTitles)
{
    struct Case { int count; int lines; const char *last; };
    for (const Case c : {Case{12, 11, "• ...and 2 more."}, Case{11, 11, "• ...and 1 more."},
                         Case{10, 10, "• Font 10"}}) {
        QStringList titles;
        for (int i = 1; i <= c.count; ++i)
            titles.append(QStringLiteral("Font %1").arg(i));
        const QStringList lines = FontFileOperations::listingOfTitles(titles).split('\n');
        EXPECT_EQ(lines.size(), c.lines) << c.count;
        EXPECT_EQ(lines.constLast(), QString::fromUtf8(c.last)) << c.count;
    }
}

TEST(FontFileOperations, CopiesPathsAndMovesOnlyTheContainersFilesToTheTrash)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    createdSharedLibrary();
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("One.ttf"));
    const QString second = folder.filePath(QStringLiteral("Two.ttf"));
    ASSERT_TRUE(QFile::copy(kDejaVu, first));
    ASSERT_TRUE(QFile::copy(kDejaVu, second));
    const FontContainerPtr one = importFile(first);
    const FontContainerPtr two = importFile(second);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(FontFileOperations::copiedPathsText({one, two}),
              QStringLiteral("\"%1\"\n\"%2\"").arg(first, second));

    const FontFileOperations::RemovalPlan plan = FontFileOperations::planRemoval({one, two});
    EXPECT_EQ(plan.removable.size(), 2);
    EXPECT_TRUE(plan.refusedTitles.isEmpty());

    const FontFileOperations::TrashResult trashed = FontFileOperations::trashContainerFiles(one, false);
    EXPECT_EQ(trashed.moved, QStringList{first});
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second)); // the other container's file stays
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                          + QStringLiteral("/Trash/files");
    EXPECT_TRUE(QDir(trash).entryList(QDir::Files).contains(QStringLiteral("One.ttf")));

    // A container whose file is already gone is still removable, and nothing is moved.
    const FontFileOperations::RemovalPlan again = FontFileOperations::planRemoval({one});
    EXPECT_EQ(again.removable.size(), 1);
    EXPECT_TRUE(FontFileOperations::trashContainerFiles(one, false).moved.isEmpty());

    // A file name turned into a link is not followed.
    QFile::remove(second);
    ASSERT_TRUE(QFile::link(kDejaVu, second));
    EXPECT_TRUE(FontFileOperations::trashContainerFiles(two, true).moved.isEmpty());
    EXPECT_TRUE(QFile::exists(kDejaVu));
}
