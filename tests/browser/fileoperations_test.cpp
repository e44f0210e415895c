/*
 * FontFileOperations is exercised on real files: listing titles, copying paths, moving font files
 * to the trash, pruning the folders left empty, and pasting into sets. Temporary folders hold
 * copies of an installed font, so the original is never the file being moved. The removal test
 * walks through the full order of prompt, library callback, trash and pruning, and shows that
 * stopping at either of the first two leaves the files in place. Questions are answered by
 * AnsweringPrompt instead of a dialog.
 */
#include "browser/fileoperations.h"

#include "../library/modeltestutil.h"
#include "library/prompt.h"
#include "sets/fontset.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fileoperations_test {

namespace {

// Tests that need this font call SKIP_WITHOUT_FILE first, so a machine without it skips them
// instead of failing.
const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// Answers are button indexes used from the front of the list. Once the list is empty each alert
// returns 0, the first button, so a prompt left without answers agrees to everything.
class AnsweringPrompt : public Prompt
{
public:
    QList<int> answers;
    QStringList titles;
    QStringList messages;
    QStringList firstButtons;
    int beeps = 0;
    int alert(const QString &title, const QString &message, const QStringList &buttons, Style) override
    {
        titles.append(title);
        messages.append(message);
        // value(0) yields an empty string for an alert without buttons, where an index would
        // assert.
        firstButtons.append(buttons.value(0));
        return answers.isEmpty() ? 0 : answers.takeFirst();
    }
    void beep() override { ++beeps; }
};

QStringList trashedNames()
{
    // A trash folder that does not exist yet gives an empty list, so this can be called before
    // anything was trashed.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files"))
        .entryList(QDir::Files);
}

void touch(const QString &path)
{
    QFile file(path);
    // A failed ASSERT leaves only this helper; the calling test carries on and is still marked as
    // failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

TEST(FontFileOperations, ListingIsCutAfterTenTitles)
{
    struct Case { int count; int lines; const char *last; };
    // Ten titles are shown at most. With 12, ten lines and the summary "2 more" make 11; with 11
    // the summary still counts one; with exactly 10 there is no summary and the last line is the
    // tenth title.
    for (const Case c : {Case{12, 11, "• ...and 2 more."}, Case{11, 11, "• ...and 1 more."},
                         Case{10, 10, "• Font 10"}}) {
        QStringList titles;
        for (int i = 1; i <= c.count; ++i)
            titles.append(QStringLiteral("Font %1").arg(i));
        const QStringList lines = FontFileOperations::listingOfTitles(titles).split('\n');
        EXPECT_EQ(lines.size(), c.lines) << c.count;
        // The bullet and the titles are stored as UTF-8 in the char literal, so they have to be
        // decoded before comparing.
        EXPECT_EQ(lines.constLast(), QString::fromUtf8(c.last)) << c.count;
    }
}

TEST(FontFileOperations, CopiesPathsAndMovesOnlyTheContainersFilesToTheTrash)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    // The shared library has to exist before importFile() can put containers into it.
    createdSharedLibrary();
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("One.ttf"));
    const QString second = folder.filePath(QStringLiteral("Two.ttf"));
    ASSERT_TRUE(QFile::copy(kDejaVu, first));
    ASSERT_TRUE(QFile::copy(kDejaVu, second));
    const FontContainerPtr one = importFile(first);
    const FontContainerPtr two = importFile(second);
    ASSERT_TRUE(one && two);
    // Each path is quoted and stands on its own line, in the order of the containers given.
    EXPECT_EQ(FontFileOperations::copiedPathsText({one, two}),
              QStringLiteral("\"%1\"\n\"%2\"").arg(first, second));

    const FontFileOperations::RemovalPlan plan = FontFileOperations::planRemoval({one, two});
    EXPECT_EQ(plan.removable.size(), 2);
    EXPECT_TRUE(plan.refusedTitles.isEmpty());

    const FontFileOperations::TrashResult trashed = FontFileOperations::trashContainerFiles(one, false);
    // The result names the path the file had before, not its place in the trash.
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

TEST(FontFileOperations, PrunesEmptiedFoldersOnlyInsideTheManagedFolder)
{
    QTemporaryDir home;
    const QString root = home.filePath(QStringLiteral("Fonts"));
    struct Case
    {
        const char *name;
        QStringList leftovers;   // in root/D/F after the font went
        QString folder;          // where pruning starts
        int removed;
    };
    // The folder lies two levels below the root, so pruning that climbs upwards removes "Family"
    // and then "D", which makes the count of 2 in the first case.
    const QString deep = root + QStringLiteral("/D/Family");
    const QString outside = home.filePath(QStringLiteral("Elsewhere/Family"));
    const Case cases[] = {
        {"metrics and .DS_Store only", {".DS_Store", "Family.afm"}, deep, 2},
        {"another font stays", {"Other.ttf"}, deep, 0},
        {"a folder outside the root", {}, outside, 0},
        {"the root itself", {}, root, 0},
    };
    for (const Case &c : cases) {
        // Both trees are cleared for each case, since folders kept by an earlier case would change
        // what the next one finds.
        QDir(root).removeRecursively();
        QDir(home.filePath(QStringLiteral("Elsewhere"))).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(c.folder));
        for (const QString &name : c.leftovers)
            touch(c.folder + '/' + name);
        const QStringList removed = FontFileOperations::pruneEmptiedFolders(c.folder, root);
        EXPECT_EQ(removed.size(), c.removed) << c.name;
        // Either pruning took the starting folder or it took nothing; a folder that stays stops
        // the climb at once.
        EXPECT_EQ(QFileInfo::exists(c.folder), c.removed == 0) << c.name;
    }
    // Metrics files went to the trash, not into nothing; the root stays.
    EXPECT_TRUE(trashedNames().contains(QStringLiteral("Family.afm")));
    EXPECT_TRUE(QFileInfo(root).isDir());

    // A link in the folder is not a leftover: nothing is removed.
    QDir(root).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(deep));
    // By its suffix the link would pass for a metrics file, so it is being a link that must make
    // the folder stay.
    ASSERT_TRUE(QFile::link(kDejaVu, deep + QStringLiteral("/Link.afm")));
    EXPECT_TRUE(FontFileOperations::pruneEmptiedFolders(deep, root).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(kDejaVu));
}

TEST(FontFileOperations, RemovalAsksThenTrashesAndPrunesAfterTheLibraryLetGo)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    createdSharedLibrary();
    QTemporaryDir home;
    const QString root = home.filePath(QStringLiteral("Fonts"));
    const QString folder = root + QStringLiteral("/D/DejaVu Copy");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Copy.ttf");
    ASSERT_TRUE(QFile::copy(kDejaVu, file));
    // The metrics file belongs to no container, so only the pruning after the removal can clear it
    // away.
    touch(folder + QStringLiteral("/Copy.afm"));
    const FontContainerPtr container = importFile(file);
    ASSERT_TRUE(container);

    // Cancelled: nothing happens.
    AnsweringPrompt cancel;
    // Index 1 is the second button; the first one, "Move to Trash", would be 0.
    cancel.answers = {1};
    int libraryCalls = 0;
    // The callback takes the place of the library: it counts its calls and returns true to say
    // that the fonts were let go.
    const auto library = [&libraryCalls](const FontContainerList &) { ++libraryCalls; return true; };
    FontFileOperations::RemovalResult result
        = FontFileOperations::removeContainers(cancel, {container}, false, library, root);
    EXPECT_EQ(cancel.titles, QStringList{QStringLiteral("Proceed?")});
    EXPECT_EQ(cancel.firstButtons, QStringList{QStringLiteral("Move to Trash")});
    EXPECT_TRUE(cancel.messages.value(0).contains(QStringLiteral("• ") + container->title()));
    EXPECT_EQ(libraryCalls, 0);
    EXPECT_TRUE(QFile::exists(file));

    // The library refuses (its progress sheet could not be shown): the files stay.
    AnsweringPrompt accept;
    // This prompt has no answers listed, so it agrees, and the files can only stay because the
    // callback returned false.
    result = FontFileOperations::removeContainers(accept, {container}, false,
                                                  [](const FontContainerList &) { return false; }, root);
    EXPECT_TRUE(result.removed.isEmpty());
    EXPECT_TRUE(QFile::exists(file));

    result = FontFileOperations::removeContainers(accept, {container}, false, library, root);
    // The count is still 1 after three attempts: the cancelled one never got this far, and the
    // refused one used another callback.
    EXPECT_EQ(libraryCalls, 1);
    EXPECT_EQ(result.removed.size(), 1);
    EXPECT_FALSE(QFile::exists(file));
    // The font itself is in the trash, so it was moved and not deleted.
    EXPECT_TRUE(trashedNames().contains(QStringLiteral("Copy.ttf")));
    // Its folder held only the metrics file then, and so did its parent: both are gone.
    EXPECT_EQ(result.prunedFolders.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/D")));
    EXPECT_TRUE(QFileInfo(root).isDir());

    // Nothing removable: a beep and no question.
    AnsweringPrompt nothing;
    // An empty list ends before the alert, which is why no message is recorded and the answers do
    // not matter.
    result = FontFileOperations::removeContainers(nothing, {}, true, library, root);
    EXPECT_EQ(nothing.beeps, 1);
    EXPECT_TRUE(nothing.messages.isEmpty());
}

TEST(FontFileOperations, PasteGoesOnlyIntoPlainSets)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    createdSharedLibrary();
    const FontContainerPtr container = importFile(kDejaVu);
    ASSERT_TRUE(container);
    const auto set = FontSet::setWithTitle(QStringLiteral("Paste Here"), {}, nullptr);
    const auto smart = FontSet::smartSetWithTitle(QStringLiteral("Smart"), nullptr);
    // The pasteboard is shared by all callers and may hold something from before, so it is emptied
    // to give a known start.
    FontFileOperations::setContainersInPasteboard({});
    EXPECT_FALSE(FontFileOperations::pasteIntoSet(set)); // nothing put aside
    FontFileOperations::setContainersInPasteboard({container});
    // The pasteboard is filled by now, so these two refusals are due to the target: a smart set,
    // and no set at all.
    EXPECT_FALSE(FontFileOperations::pasteIntoSet(smart));
    EXPECT_FALSE(FontFileOperations::pasteIntoSet(nullptr));
    // The refused attempts must leave the pasteboard as it was, or there would be nothing left to
    // paste here.
    EXPECT_TRUE(FontFileOperations::pasteIntoSet(set));
    EXPECT_TRUE(set->containers().contains(container));
}

} // namespace fileoperations_test
