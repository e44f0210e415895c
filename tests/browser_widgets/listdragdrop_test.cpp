// Drags and drops on the main window's lists with real files, and the activity badge.
#include "../library/modeltestutil.h"
#include "testenv.h"
#include "widgettestutil.h"

#include "activation/fontcontroller.h"
#include "browser/librarycontroller.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/conflictviews.h"
#include "browser/widgets/listoperationsglue.h"
#include "browser/widgets/outlineviews.h"
#include "shell/appcontroller.h"
#include "additions/userdefaults.h"
#include "shell/widgets/mainwindowframe.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

namespace listdragdrop_test {

namespace {

// A visible main window over a library with a plain set and a smart set, both placed under the
// normal sets.
class ListDragDropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createdSharedLibrary();
        FontController::sharedController();
        sources = std::make_unique<SourcesController>(&library);
        plain = SourceListOperations(*sources).addSet("Plain", sources->normalSetsSet(), false).item;
        smart = FontSet::smartSetWithTitle("Smart", sources->normalSetsSet().get());
        sources->normalSetsSet()->addSubSet(smart);
        // The smart set is added to the tree directly, so the reload comes before the window is
        // built on these rows.
        sources->reloadData();
        frame = std::make_unique<MainWindowFrame>(sources.get(), &library);
        frame->restoreSourceSelection();
        AppController::sharedController()._setIsStartingUp(false);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    // A file manager's drop of the paths at the point of the view; answers the accepted action.
    static Qt::DropAction drop(QAbstractItemView *view, const QStringList &paths, QPoint at)
    {
        // Replays what Qt sends to a drop target: enter, move, then drop, all to the viewport,
        // because item views take drag events there rather than on the frame around it.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        QWidget *target = view->viewport();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        // A refused move ends the drag as it would for a user: no drop is sent, so nothing can be
        // imported and IgnoreAction is the answer.
        if (!move.isAccepted())
            return Qt::IgnoreAction;
        QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
    }
    static void waitForEngine()
    {
        // Events are processed on the main thread while the engine works, so calls queued to it
        // are carried out; the pass after the loop delivers what was posted last.
        while (FontController::sharedController().isWorking())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    }
    QString copyFixture(const char *name)
    {
        // QFile::copy does not overwrite, so a test may ask for each fixture name once.
        const QString path = folder.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture(name)), path));
        return path;
    }

    QTemporaryDir folder;
    LibraryController library;
    // Members are destroyed from last to first: the window goes before the sources controller, and
    // that before the library both were given.
    std::unique_ptr<SourcesController> sources;
    FontSet::Ptr plain, smart;
    std::unique_ptr<MainWindowFrame> frame;
};

// Gives an empty array when the file cannot be opened, so a missing export differs from the bytes
// of a real font.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(ListDragDropTest, FilesDroppedOnTheFontListLandInTheShownSet)
{
    const QString path = copyFixture("TypariumTest-Regular.ttf");
    ASSERT_TRUE(sources->selectItem(plain));
    QTreeView *list = frame->fontView();
    EXPECT_EQ(drop(list, {path}, list->viewport()->rect().center()), Qt::CopyAction);
    waitForEngine();
    const FontContainerPtr imported = FontController::sharedController().containerForPath(path);
    ASSERT_TRUE(imported);
    // The whole list is compared: the set holds this font and no other.
    EXPECT_EQ(plain->containers(), FontContainerList{imported});
    EXPECT_EQ(library.rows().size(), 1);

    // A smart set shows fonts of its own rules: no drop.
    ASSERT_TRUE(sources->selectItem(smart));
    EXPECT_EQ(drop(list, {copyFixture("TypariumSans-Bold.otf")}, list->viewport()->rect().center()),
              Qt::IgnoreAction);
    // Besides the refused action, the engine must not know the file: its path finds no container.
    EXPECT_FALSE(FontController::sharedController().containerForPath(folder.filePath("TypariumSans-Bold.otf")));
}

TEST_F(ListDragDropTest, FilesDroppedOnASetRowOfTheSourceListAreImportedIntoIt)
{
    sources->reloadData();
    QTreeView *tree = frame->sourceView();
    const QModelIndex row = sources->indexForItem(plain.get());
    ASSERT_TRUE(row.isValid());
    // scrollTo also opens collapsed parents; the rectangle of a row that is not laid out would be
    // empty and its centre would miss the row.
    tree->scrollTo(row);
    const QString path = copyFixture("TypariumSans-Bold.otf");
    EXPECT_EQ(drop(tree, {path}, tree->visualRect(row).center()), Qt::CopyAction);
    waitForEngine();
    const FontContainerPtr imported = FontController::sharedController().containerForPath(path);
    ASSERT_TRUE(imported);
    EXPECT_TRUE(plain->containers().contains(imported));
}

TEST_F(ListDragDropTest, ADragOfTheSelectionOffersCopiesOfTheFiles)
{
    const FontContainerPtr font = importFile(copyFixture("TypariumTest-Regular.ttf"));
    ASSERT_TRUE(font);
    sources->selectItem(sources->fontsSet());
    frame->fontView()->selectAll();
    std::unique_ptr<QMimeData> data(frame->listOperations()->fontDragData());
    ASSERT_TRUE(data);
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 1);
    // The drag offers a folder, and the font lies in it under its own file name.
    const QString exported = urls.first().toLocalFile() + QStringLiteral("/TypariumTest-Regular.ttf");
    EXPECT_EQ(bytesOf(exported), bytesOf(font->path()));
    // canonicalFilePath resolves links, so a link to the library's file would give the same path
    // and fail here.
    EXPECT_NE(QFileInfo(exported).canonicalFilePath(), QFileInfo(font->path()).canonicalFilePath());

    // A set dragged from the source list onto the font list imports nothing, though its drag
    // offers its files too.
    plain->addContainers({font});
    std::unique_ptr<QMimeData> set(frame->listOperations()->sourceDragData(sources->indexForItem(plain.get())));
    ASSERT_TRUE(set && set->hasUrls());
    QTreeView *list = frame->fontView();
    QDragEnterEvent enter(list->viewport()->rect().center(), Qt::CopyAction, set.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    // A widget that refuses the enter event gets no move or drop from Qt, so the check can stop
    // here.
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(ListDragDropTest, TheBadgeCoversTheFontListAndHoldsItsKeys)
{
    ListOperationsGlue *glue = frame->listOperations();
    glue->showBadge(12, 0);
    FontActionStatusView *badge = glue->statusView();
    ASSERT_TRUE(badge);
    // The badge's geometry is in its parent's coordinates; equal to the view's rect, it starts at
    // (0, 0) and covers the view to its edges.
    EXPECT_EQ(badge->geometry(), frame->fontView()->rect());
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(FontActionStatusView::textFor(12, 0), "Activating 12 Fonts...");
    // The ratio goes into the file name: 1.0 gives activity-badge-1x, 2.0 gives activity-badge-2x.
    for (const qreal ratio : {1.0, 2.0})
        saveScreenshot(renderWidget(*frame, ratio), QStringLiteral("activity-badge-%1x").arg(ratio));
    glue->removeBadge();
    EXPECT_FALSE(glue->statusView());
}

} // namespace listdragdrop_test
