/*
 * Drives the application set editor through its real window and checks what the user sees and what
 * reaches the library database. A small fixture builds the chain from library list to source list,
 * editor and window, then opens the editor on a new set. One test fills the set by file drop and
 * chooser menu, deletes a row, types a title and reads the saved set back with SQL. The other
 * follows a desktop entry's icon from its name to the painted pixels. Both write their own desktop
 * entries before that chain is built.
 */
#include "widgettestutil.h"
#include "../browser/browsertestlibrary.h"
#include "../browser/desktopprograms.h"

#include "browser/applicationseteditor.h"
#include "browser/sourcescontroller.h"
#include "sets/widgets/applicationseteditorwindow.h"
#include "browser/widgets/miniviews.h"
#include "library/dbcontroller.h"

#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace applicationseteditorwindow_test {

namespace {

// The editor of a new application set, open in its window.
struct EditorWindow
{
    // Before the source list reads it: the standard sets are in place.
    bool standardSets = (UserDefaults::standardUserDefaults().setBool(true, "standardApplicationSetsInstalled"), true);
    // Each of these takes the address of the one above it, so the declaration order is the
    // construction order and must stay. Destruction runs backwards: the window goes before the
    // editor it points to.
    LibraryController list;
    SourcesController sources{&list};
    ApplicationSetEditor editor{&sources};
    ApplicationSetEditorWindow window{&editor};

    EditorWindow()
    {
        sources.selectFirstSelectableItem();
        // With a null source item the editor starts a new set, which is why the window shows
        // "Create" and "New Application Set" below.
        editor.runWithSourceItem(nullptr);
    }
};

} // namespace

TEST(ApplicationSetEditorWindowTest, DropNameAndCreate)
{
    // Library and desktop entries are declared before the window, so they outlive it.
    BrowserTestLibrary lib;
    DesktopPrograms desktop;
    desktop.add("org.example.Layout", "Layout InDesign", "layouttool", "application/x-extension-indd;");
    desktop.add("org.example.Writer", "Writer", "writer", "text/plain;");
    EditorWindow f;
    ApplicationSetEditor &editor = f.editor;
    ApplicationSetEditorWindow &window = f.window;
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.saveButton()->text(), QStringLiteral("Create"));
    EXPECT_EQ(window.titleField()->text(), QStringLiteral("New Application Set"));

    // Files dropped anywhere on the list; a folder is refused.
    const auto drop = [&](const QString &path) {
        // Qt passes a drop on to the widget that accepted the drag enter, so the enter event is
        // sent first. A drop event starts out ignored, so the result is true only when a handler
        // accepted it.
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
    // Picked by position, so a new entry higher in the menu would shift it. Layout is the entry
    // registered for the indd type.
    window.chooserMenu()->actions().at(2)->trigger();
    ASSERT_EQ(window.table()->topLevelItemCount(), 2);
    EXPECT_EQ(window.table()->topLevelItem(0)->text(0), QStringLiteral("Writer"));

    // Delete without a selection only beeps; with one it removes the row.
    QSignalSpy beeps(&editor, &ApplicationSetEditor::beep);
    QTest::keyClick(window.table(), Qt::Key_Delete);
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_FALSE(window.removeButton()->isEnabled());
    // Row 1 is the one that goes, which leaves Writer for the database check at the end.
    window.table()->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(window.removeButton()->isEnabled());
    QTest::keyClick(window.table(), Qt::Key_Delete);
    EXPECT_EQ(window.table()->topLevelItemCount(), 1);

    // Selecting the default title first makes the typed letters replace it rather than add to it.
    window.titleField()->selectAll();
    QTest::keyClicks(window.titleField(), "Writing");
    for (qreal ratio : {1.0, 2.0})
        saveScreenshot(renderWidget(window, ratio), QStringLiteral("applicationseteditor@%1x").arg(ratio));
    QTest::mouseClick(window.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    // The join gives one line per stored path, so a single line also shows that the deleted row
    // was not saved.
    EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                          "SELECT s.title || '|' || p.path FROM sourceItems s JOIN applicationSetPaths p "
                          "USING (serialID) WHERE s.type = 31;"),
              QStringList{"Writing|" + desktop.entryPath("org.example.Writer")});
}

TEST(ApplicationSetEditorWindowTest, ProgramsShowTheIconsOfTheirDesktopEntries)
{
    BrowserTestLibrary lib;
    DesktopPrograms desktop;
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString iconFile = desktop.programs.filePath(QStringLiteral("painter.png"));
    ASSERT_TRUE(red.save(iconFile));
    desktop.add("org.example.Painter", "Painter", "painter", "image/png;", false, iconFile);
    desktop.add("org.example.Themed", "Themed", "themed", "text/plain;", false, "no-such-theme-icon");
    desktop.add("org.example.Plain", "Plain", "plain", "text/plain;");
    const QString painter = desktop.entryPath("org.example.Painter");
    // An icon given as a file path comes back unchanged, and so does a theme name that no theme
    // has: the lookup does not resolve it.
    EXPECT_EQ(ApplicationSetEditor::iconNameForApplicationPath(painter), iconFile);
    EXPECT_EQ(ApplicationSetEditor::iconNameForApplicationPath(desktop.entryPath("org.example.Themed")),
              QStringLiteral("no-such-theme-icon"));
    // Empty stands for no icon, both for an entry that names none and for a path that is not a
    // desktop entry.
    EXPECT_TRUE(ApplicationSetEditor::iconNameForApplicationPath(desktop.entryPath("org.example.Plain")).isEmpty());
    EXPECT_TRUE(ApplicationSetEditor::iconNameForApplicationPath(desktop.programs.filePath("plain")).isEmpty());

    EditorWindow f;
    ApplicationSetEditor &editor = f.editor;
    ApplicationSetEditorWindow &window = f.window;
    ASSERT_TRUE(editor.addApplicationPaths({painter, desktop.entryPath("org.example.Plain")}));
    ASSERT_EQ(window.table()->topLevelItemCount(), 2);
    for (const qreal ratio : {1.0, 2.0}) {
        // At ratio 2 the pixmap may have 32 pixels a side instead of 16, so the centre is taken
        // from the image's own size.
        const QImage shown = window.table()->topLevelItem(0)->icon(0).pixmap(QSize(16, 16), ratio).toImage();
        ASSERT_FALSE(shown.isNull()) << ratio;
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red)) << ratio;
    }
    // The same picture stands for an application set whose first program it is.
    const QImage setImage = applicationSetImage(painter);
    EXPECT_EQ(setImage.pixelColor(setImage.width() / 2, setImage.height() / 2), QColor(Qt::red));
    // Without an icon of its own: the generic program icon, never the red one.
    const QImage plain = window.table()->topLevelItem(1)->icon(0).pixmap(QSize(16, 16)).toImage();
    // The generic icon may be missing on the machine, so a null image passes too, and the pixel is
    // read only when there is one.
    EXPECT_TRUE(plain.isNull() || plain.pixelColor(8, 8) != QColor(Qt::red));
    editor.cancel();
}

} // namespace applicationseteditorwindow_test
