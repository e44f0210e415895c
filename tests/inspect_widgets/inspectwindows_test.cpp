// The main window's commands open the inspection windows for the font list's selection.
#include "../library/modeltestutil.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "inspect/infowindowmanager.h"
#include "inspect/quickpreview.h"
#include "inspect/widgets/inspectwindows.h"
#include "shell/appcontroller.h"
#include "additions/userdefaults.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAction>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace inspectwindows_test {

// Builds the main window around a real library and drives it as a user would, by action and by
// key, then compares what opened with the list's own selection.
TEST(InspectWindows, GetInfoAndSpaceFollowTheFontList)
{
    // The shared library is created before the controller is first asked for, and the font is
    // imported after both.
    createdSharedLibrary();
    FontController::sharedController();
    const FontContainerPtr font =
        importFile(QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf")));
    ASSERT_TRUE(font);
    LibraryController library;
    SourcesController sources(&library);
    MainWindowFrame frame(&sources, &library);
    frame.restoreSourceSelection();
    AppController::sharedController()._setIsStartingUp(false);
    auto *windows = new InspectWindows(frame, library, UserDefaults::standardUserDefaults());
    frame.show();
    frame.activateWindow();
    // Key clicks depend on focus, so the test waits until the window system has made the frame
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    QTreeView *fonts = frame.fontView();
    fonts->setFocus();
    // Setting the current index must also select the row, since the commands work on
    // selectedFonts().
    fonts->setCurrentIndex(library.index(0, 0));
    ASSERT_EQ(library.selectedFonts().size(), 1);
    frame.actionNamed(QStringLiteral("fontGetInfo:"))->trigger();
    ASSERT_EQ(windows->infoWindows().windows().size(), 1);
    EXPECT_EQ(windows->infoWindows().windows().first()->currentFont(), library.selectedFonts().first());

    // The preview controller is shared, so its state outlasts this window; the second press of
    // Space leaves it hidden again.
    QuickPreviewController &preview = QuickPreviewController::shared();
    QTest::keyClick(fonts, Qt::Key_Space);
    EXPECT_TRUE(preview.isVisible());
    // The whole list is compared, so a single selected font must give exactly one path.
    EXPECT_EQ(preview.paths(), QStringList{library.selectedFonts().first()->path()});
    QTest::keyClick(fonts, Qt::Key_Space);
    EXPECT_FALSE(preview.isVisible());
}

} // namespace inspectwindows_test
