// The roads of the font list's windows that only the running application reaches: the
// maker's classification fetched from the classification panel, the detailed preview from
// the preview table.
#include "runningapp.h"
#include "shellpaths.h"
#include "testenv.h"

#include "../peers/storepeer.h"
#include "../store_client/storetestsupport.h"

#include "additions/userdefaults.h"
#include "browser/widgets/previewtableview.h"
#include "library/font.h"
#include "sets/classificationcontroller.h"
#include "sets/classificationtaggingmodel.h"
#include "sets/widgets/classificationoutlines.h"
#include "shell/widgets/applicationdelegate.h"

#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace sets_roads_test {

using namespace ShellPaths;
using RunningApp::runApplication;

namespace {

// The maker's answer for one axis or all three: usage 3 "Headlines" for the face.
QByteArray classificationReply(const QString &psName)
{
    // The same reply serves each request, so a test can tell what was asked for from what was
    // applied. The lists give numbers their names, and the face's entry refers to them as strings:
    // "3" makes the face a Headlines font, while Signage (5) is listed but not given to it.
    const QVariantMap reply{
        {QStringLiteral("usages"), QVariantList{QVariantMap{{"id", 3}, {"name", "Headlines"}},
                                                QVariantMap{{"id", 5}, {"name", "Signage"}}}},
        {QStringLiteral("themes"), QVariantList{QVariantMap{{"id", 8}, {"name", "Industrial"}}}},
        {QStringLiteral("categories"), QVariantList{QVariantMap{{"id", 2}, {"name", "Grotesque"}}}},
        {QStringLiteral("fonts"),
         QVariantList{QVariantMap{{"postScriptName", psName}, {"usages", "3"}, {"themes", "8"}, {"categories", "2"}}}}};
    return UserDefaults::xmlDataFromPropertyList(reply);
}

// Axes go by number in these tests: 1 is usages, 2 themes and 3 categories. The font holds
// numbers, and the controller turns them into names, so 3 becomes "Headlines" once the maker's
// list is known.
QStringList usageNames(const FontPtr &font)
{
    return ClassificationController::sharedController().namesForNumbers(1, font->taggingUsages());
}

// The check box the outline of the axis shows beside the entry of that name, as
// Qt::CheckState; -1 when no row shows the name.
int shownState(ClassificationOutlines *outlines, int type, const QString &name)
{
    // The model is walked two levels deep: groups at the top, entries below them. The first entry
    // with the name wins, and its name and check state come from different columns of the same
    // row.
    QAbstractItemModel *model = outlines->outline(type)->model();
    for (int group = 0; group < model->rowCount(); ++group) {
        const QModelIndex parent = model->index(group, 0);
        for (int row = 0; row < model->rowCount(parent); ++row)
            if (model->index(row, ClassificationTaggingModel::NameColumn, parent).data().toString() == name)
                return model->index(row, ClassificationTaggingModel::StateColumn, parent).data(Qt::CheckStateRole).toInt();
    }
    // -1 is none of the Qt::CheckState values (0, 1 and 2). Comparing for equality with
    // Qt::Unchecked therefore also proves that the row exists, whereas "not Qt::Checked" holds for
    // a missing row too.
    return -1;
}

} // namespace

// Font > Classify... shows the panel for the selected face; Auto-Classify of the Usages
// asks the store for the usages only and tags the face; Auto-Classify All asks for all three.
TEST(UserPathsShell, TheMakersClassificationIsFetchedFromTheClassificationPanel)
{
    // The store and its resources are declared outside the run, so they outlive the application
    // that talks to them.
    StorePeer store;
    ASSERT_TRUE(store.isListening());
    StoreResources resources(store.url());
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumWide-Bold.ttf");
    // An ASSERT inside this lambda leaves the lambda, not the test; the application still has to
    // be ended by runApplication.
    runApplication({font}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        // The end of the import does not prove that the list has its row yet, and the click below
        // needs a valid index.
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Wide")); }));
        activate(frame);
        click(list, rowShowing(list, QStringLiteral("Typarium Wide")));
        list->setFocus();
        // The file must hold exactly one face, or first() could be a different face from the one
        // the window title and the request speak of.
        const FontContainerPtr container = FontController::sharedController().containerForPath(font);
        ASSERT_TRUE(container && container->count() == 1);
        const FontPtr face = container->fonts().first();
        // The reply needs the PostScript name, which is taken from the imported face, so it can be
        // set no earlier than here. It must be in place before the first click on an update
        // button.
        store.setReply(classificationReply(face->psName()));

        // This comes after the selection and before isEnabled(), so that the action is judged by
        // the face now selected.
        frame->validateAll();
        QAction *classify = frame->actionNamed(QStringLiteral("classifyFonts:"));
        ASSERT_TRUE(classify->isEnabled());
        classify->trigger();
        auto *panel = RunningApp::waitForWidget<ClassificationPanel>("classificationPanel");
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->windowTitle(), QStringLiteral("Classifying 1 Font"));
        EXPECT_EQ(panel->facesLabel()->text(), face->fullName());

        QPushButton *usages = panel->outlines()->updateButton(1);
        ASSERT_TRUE(usages->isEnabled());
        QTest::mouseClick(usages, Qt::LeftButton);
        // The order of the two waits matters. The running type is 0 before a fetch as well as
        // after it, so waiting for 0 alone could succeed before anything was sent. Seeing the
        // request first makes the 0 mean that the fetch has ended.
        ASSERT_TRUE(waitUntil([&] { return store.requests().size() == 1; }));
        ASSERT_TRUE(waitUntil([] { return ClassificationController::sharedController().runningClassificationType() == 0; }));
        // The request body is form data, which QUrlQuery can split into keys and values just as it
        // does a URL's query.
        const QUrlQuery asked(QString::fromLatin1(store.requests().first().body));
        EXPECT_EQ(asked.queryItemValue(QStringLiteral("data[listUsages]")), QStringLiteral("1"));
        EXPECT_EQ(asked.queryItemValue(QStringLiteral("data[listThemes]")), QStringLiteral("0"));
        // Full decoding is asked for because the default form may leave some characters
        // percent-encoded, and the name is compared literally.
        EXPECT_EQ(asked.queryItemValue(QStringLiteral("data[fonts]"), QUrl::FullyDecoded), face->psName());
        EXPECT_EQ(usageNames(face), QStringList{QStringLiteral("Headlines")});
        // The reply did carry theme 8 for this face. That the face has no themes shows that an
        // axis which was not asked for is left alone, even when the answer contains it.
        EXPECT_TRUE(face->taggingThemes().isEmpty());
        EXPECT_FALSE(findIn<QWidget>(panel, "classificationProgress"));

        // The store keeps its earlier requests, so this second fetch brings the count to 2 and is
        // read with last(). The reply is unchanged; now its theme 8 is taken too and reads
        // "Industrial".
        QTest::mouseClick(panel->updateAllButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return store.requests().size() == 2; }));
        ASSERT_TRUE(waitUntil([] { return ClassificationController::sharedController().runningClassificationType() == 0; }));
        const QUrlQuery all(QString::fromLatin1(store.requests().last().body));
        EXPECT_EQ(all.queryItemValue(QStringLiteral("data[listThemes]")), QStringLiteral("1"));
        EXPECT_EQ(all.queryItemValue(QStringLiteral("data[listCategories]")), QStringLiteral("1"));
        EXPECT_EQ(ClassificationController::sharedController().namesForNumbers(2, face->taggingThemes()),
                  QStringList{QStringLiteral("Industrial")});

        // A store that does not answer: the sheet shows the fetch until Cancel ends it.
        store.setMode(StorePeer::Mode::Hold);
        QTest::mouseClick(panel->outlines()->updateButton(3), Qt::LeftButton);
        auto *sheet = RunningApp::waitForWidget<ClassificationProgressSheet>("classificationProgress");
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isModal());
        // The store is holding its answer, so the fetch is ended here by Cancel and not by a
        // reply.
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([] { return ClassificationController::sharedController().runningClassificationType() == 0; }));
        // findChild also finds hidden widgets, so this waits until the sheet is no longer a child
        // of the panel, not merely out of sight.
        EXPECT_TRUE(waitUntil([&] { return !findIn<QWidget>(panel, "classificationProgress"); }));
        panel->close();
    });
}

// Font > Get Info shows the face's classification beside its summary: Update under the
// Usages fetches the maker's usages of that face and the outline ticks them; Update under the
// Themes the themes; a store that does not answer shows the fetch on the window until Cancel.
TEST(UserPathsShell, TheInformationWindowFetchesTheMakersClassificationOfItsFace)
{
    StorePeer store;
    ASSERT_TRUE(store.isListening());
    StoreResources resources(store.url());
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumWide-Bold.ttf");
    runApplication({font}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Wide")); }));
        activate(frame);
        click(list, rowShowing(list, QStringLiteral("Typarium Wide")));
        list->setFocus();
        const FontContainerPtr container = FontController::sharedController().containerForPath(font);
        ASSERT_TRUE(container && container->count() == 1);
        const FontPtr face = container->fonts().first();
        store.setReply(classificationReply(face->psName()));

        frame->validateAll();
        // The shortcut is sent as keys, which is why the main window had to be made active first.
        QTest::keySequence(frame, frame->actionNamed(QStringLiteral("fontGetInfo:"))->shortcut());
        QWidget *info = nullptr;
        // The window is recognised by its class name among the visible top-level windows. The loop
        // does not stop at a match, so the last one found is kept.
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->inherits("InfoWindow") && window->isVisible())
                    info = window;
            return info != nullptr;
        }));
        auto *outlines = info->findChild<ClassificationOutlines *>();
        ASSERT_TRUE(outlines);
        // A widget counts as visible when its ancestors are shown too, so this waits for the part
        // of the window that holds the outlines.
        ASSERT_TRUE(waitUntil([&] { return outlines->isVisible(); }, 3000));
        ASSERT_EQ(outlines->fontsToClassify().size(), 1);
        EXPECT_EQ(outlines->fontsToClassify().first(), face);
        // Before the fetch the row may be missing or unticked; both pass, since shownState() gives
        // -1 or 0.
        EXPECT_NE(shownState(outlines, 1, QStringLiteral("Headlines")), Qt::Checked);

        QPushButton *usages = outlines->updateButton(1);
        ASSERT_TRUE(usages->isVisible() && usages->isEnabled());
        QTest::mouseClick(usages, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return store.requests().size() == 1; }));
        ASSERT_TRUE(waitUntil([] { return ClassificationController::sharedController().runningClassificationType() == 0; }));
        const QUrlQuery asked(QString::fromLatin1(store.requests().first().body));
        EXPECT_EQ(asked.queryItemValue(QStringLiteral("data[listUsages]")), QStringLiteral("1"));
        EXPECT_EQ(asked.queryItemValue(QStringLiteral("data[listThemes]")), QStringLiteral("0"));
        EXPECT_EQ(asked.queryItemValue(QStringLiteral("data[fonts]"), QUrl::FullyDecoded), face->psName());
        EXPECT_EQ(usageNames(face), QStringList{QStringLiteral("Headlines")});
        // What the window shows: the usage ticked, the other one the maker lists not.
        EXPECT_TRUE(waitUntil([&] { return shownState(outlines, 1, QStringLiteral("Headlines")) == Qt::Checked; }, 3000));
        EXPECT_EQ(shownState(outlines, 1, QStringLiteral("Signage")), Qt::Unchecked);
        // Industrial came with the first reply, but the themes were not asked for, so it must not
        // be ticked until the next fetch.
        EXPECT_NE(shownState(outlines, 2, QStringLiteral("Industrial")), Qt::Checked);

        QTest::mouseClick(outlines->updateButton(2), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return store.requests().size() == 2; }));
        ASSERT_TRUE(waitUntil([] { return ClassificationController::sharedController().runningClassificationType() == 0; }));
        EXPECT_EQ(QUrlQuery(QString::fromLatin1(store.requests().last().body)).queryItemValue(QStringLiteral("data[listThemes]")),
                  QStringLiteral("1"));
        EXPECT_TRUE(waitUntil([&] { return shownState(outlines, 2, QStringLiteral("Industrial")) == Qt::Checked; }, 3000));

        store.setMode(StorePeer::Mode::Hold);
        QTest::mouseClick(outlines->updateButton(3), Qt::LeftButton);
        auto *sheet = RunningApp::waitForWidget<ClassificationProgressSheet>("classificationProgress");
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->parentWidget(), info) << "on the information window";
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([] { return ClassificationController::sharedController().runningClassificationType() == 0; }));
        EXPECT_TRUE(waitUntil([&] { return !findIn<QWidget>(info, "classificationProgress"); }));
        // The reply set earlier names Grotesque for this face, so a tick here would mean that the
        // cancelled fetch had still been applied.
        EXPECT_NE(shownState(outlines, 3, QStringLiteral("Grotesque")), Qt::Checked);
        info->close();
    });
}

// A double click on a row of the preview table opens the detailed preview of that face; with
// Alt held, its summary.
TEST(UserPathsShell, ADoubleClickOnAPreviewRowOpensTheDetailedPreview)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    runApplication({font}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        PreviewTableView *preview = frame->previewTable();
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Sans")); }));
        activate(frame);
        // The shortcut toggles, so pressing it while the table is already shown would hide it.
        if (!preview->isVisible())
            QTest::keySequence(frame, frame->actionNamed(QStringLiteral("togglePreview:"))->shortcut());
        ASSERT_TRUE(waitUntil([&] { return preview->isVisible(); }));
        click(list, rowShowing(list, QStringLiteral("Typarium Sans")));
        // One selected face gives one row, which makes row 0 below the face under test.
        ASSERT_TRUE(waitUntil([&] { return preview->model()->rowCount() == 1; }));
        const auto infoWindow = [] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->inherits("InfoWindow") && window->isVisible())
                    return window;
            // The cast gives both returns the type QWidget *, as the lambda's deduced return type
            // requires.
            return static_cast<QWidget *>(nullptr);
        };
        // Needs an open information window, since the result of infoWindow() is used unchecked.
        // The window may hold several tab widgets; the one whose first tab is "Summary" is meant,
        // and an empty string says that none was found.
        const auto tabShown = [&] {
            for (QTabWidget *tabs : infoWindow()->findChildren<QTabWidget *>())
                if (tabs->tabText(0) == QLatin1String("Summary"))
                    return tabs->tabText(tabs->currentIndex());
            return QString();
        };
        // visualRect() is in viewport coordinates, so the double clicks go to the viewport and not
        // to the table itself.
        const QPoint row = preview->visualRect(preview->model()->index(0, 0)).center();
        QTest::mouseDClick(preview->viewport(), Qt::LeftButton, {}, row);
        ASSERT_TRUE(waitUntil([&] { return infoWindow() != nullptr; }));
        EXPECT_TRUE(infoWindow()->windowTitle().contains(QStringLiteral("Typarium Sans")));
        EXPECT_EQ(tabShown(), QStringLiteral("Detailed Preview"));
        infoWindow()->close();
        // The first window has to be gone before the second double click, or the wait after it
        // would be met by the old window and the tab read from there.
        ASSERT_TRUE(waitUntil([&] { return infoWindow() == nullptr; }));
        QTest::qWait(50);
        QTest::mouseDClick(preview->viewport(), Qt::LeftButton, Qt::AltModifier, row);
        ASSERT_TRUE(waitUntil([&] { return infoWindow() != nullptr; }));
        // The window last showed "Detailed Preview", so this also shows that Alt decides the tab
        // rather than the one used before.
        EXPECT_EQ(tabShown(), QStringLiteral("Summary"));
        infoWindow()->close();
    });
}

} // namespace sets_roads_test
