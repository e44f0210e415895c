#include "widgettestutil.h"
#include "../browser/browsertestlibrary.h"
#include "../browser/desktopprograms.h"

#include "browser/applicationseteditor.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/applicationseteditorwindow.h"
#include "library/dbcontroller.h"

#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

TEST(ApplicationSetEditorWindowTest, DropNameAndCreate)
{
    BrowserTestLibrary lib;
    DesktopPrograms desktop;
    desktop.add("org.example.Layout", "Layout InDesign", "layouttool", "application/x-extension-indd;");
    desktop.add("org.example.Writer", "Writer", "writer", "text/plain;");
    UserDefaults::standardUserDefaults().setBool(true, "standardApplicationSetsInstalled");
    LibraryController list;
    SourcesController sources(&list);
    sources.selectFirstSelectableItem();
    ApplicationSetEditor editor(&sources);
    ApplicationSetEditorWindow window(&editor);
    editor.runWithSourceItem(nullptr);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.saveButton()->text(), QStringLiteral("Create"));
    EXPECT_EQ(window.titleField()->text(), QStringLiteral("New Application Set"));

    // Files dropped anywhere on the list; a folder is refused.
    const auto drop = [&](const QString &path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QWidget *viewport = window.table()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(drop(desktop.programs.path()));
    EXPECT_TRUE(drop(desktop.entryPath("org.example.Writer")));
    // The InDesign type from the chooser menu.
    window.chooserMenu()->aboutToShow();
    window.chooserMenu()->actions().at(2)->trigger();
    ASSERT_EQ(window.table()->topLevelItemCount(), 2);
    EXPECT_EQ(window.table()->topLevelItem(0)->text(0), QStringLiteral("Writer"));

    // Delete without a selection only beeps; with one it removes the row.
    QSignalSpy beeps(&editor, &ApplicationSetEditor::beep);
    QTest::keyClick(window.table(), Qt::Key_Delete);
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_FALSE(window.removeButton()->isEnabled());
    window.table()->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(window.removeButton()->isEnabled());
    QTest::keyClick(window.table(), Qt::Key_Delete);
    EXPECT_EQ(window.table()->topLevelItemCount(), 1);

    window.titleField()->selectAll();
    QTest::keyClicks(window.titleField(), "Writing");
    for (qreal ratio : {1.0, 2.0})
        saveScreenshot(renderWidget(window, ratio), QStringLiteral("applicationseteditor@%1x").arg(ratio));
    QTest::mouseClick(window.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                          "SELECT s.title || '|' || p.path FROM sourceItems s JOIN applicationSetPaths p "
                          "USING (serialID) WHERE s.type = 31;"),
              QStringList{"Writing|" + desktop.entryPath("org.example.Writer")});
}
