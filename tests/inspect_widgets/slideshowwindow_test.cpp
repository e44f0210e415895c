// The slideshow and quick preview windows on real faces and files.
#include "../library/modeltestutil.h"
#include "../inspect/inspectsupport.h"
#include "testenv.h"
#include "rendersupport.h"
#include "inspect/quickpreview.h"
#include "inspect/widgets/quickpreviewwindow.h"
#include "inspect/widgets/slideshowwindow.h"
#include "inspect/widgets/textpreviewview.h"
#include "shell/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace InspectTest;

namespace {

TEST(SlideshowWindow, KeysStepAndPlayOnRealFaces)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    createdSharedLibrary();
    const FontContainerPtr sans = importFile(QString::fromStdString(kDejaVuSans));
    const FontContainerPtr serif = importFile(QString::fromStdString(kDejaVuSerif));
    ASSERT_TRUE(sans && serif);
    QTemporaryDir dir;
    UserDefaults prefs(dir.filePath("prefs.plist"));
    prefs.setInteger(48, "slideshowFontSize");
    SlideshowWindow window(prefs);
    window.startWithFonts({sans->fonts().first()});
    EXPECT_FALSE(window.playButton()->isEnabled()); // one face: no navigation
    window.startWithFonts({sans->fonts().first(), serif->fonts().first()});
    EXPECT_TRUE(window.playButton()->isEnabled());
    EXPECT_EQ(window.nameField()->text(), sans->fonts().first()->fullName());
    EXPECT_EQ(window.preview()->layout().fontSize(), 48);
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(window.nameField()->text(), serif->fonts().first()->fullName());
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_EQ(window.slideshow().position(), 0);
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(window.playButton()->text(), "Pause");
    EXPECT_TRUE(window.slideshow().timerIsPending());
    saveRenders(window, "slideshow");
    window.close();
    EXPECT_FALSE(window.slideshow().timerIsPending());
}

TEST(QuickPreviewWindow, ShowsEachFileAndReportsUnreadableOnes)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    QTemporaryDir dir;
    const QString broken = dir.filePath("Broken.ttf");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a font at all");
    file.close();
    QuickPreviewController controller;
    QuickPreviewWindow window(controller);
    controller.showForPaths({QString::fromStdString(kDejaVuSans), broken});
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "DejaVuSans.ttf");
    EXPECT_TRUE(window.preview()->isVisibleTo(&window));
    saveRenders(window, "quickpreview");
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(window.currentIndex(), 1);
    EXPECT_FALSE(window.preview()->isVisibleTo(&window));
    EXPECT_TRUE(window.messageField()->text().contains("Broken.ttf"));
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_FALSE(window.isVisible());
}

} // namespace
