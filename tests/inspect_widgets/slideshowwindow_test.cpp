// The slideshow and quick preview windows on real faces and files.
#include "../library/modeltestutil.h"
#include "../inspect/inspectsupport.h"
#include "testenv.h"
#include "rendersupport.h"
#include "inspect/quickpreview.h"
#include "inspect/widgets/quickpreviewwindow.h"

#include <QScrollArea>
#include "inspect/widgets/alignmentsegments.h"
#include "inspect/widgets/colorwell.h"
#include "inspect/widgets/slideshowwindow.h"
#include "inspect/widgets/textpreviewview.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QCheckBox>
#include <QEnterEvent>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace slideshowwindow_test {

using namespace InspectTest;

namespace {

// Enter and leave events are sent straight to the window, so the result does not depend on where
// the real pointer is. The box stays checked while the pointer is inside: entering only suspends
// the frameless state, and leaving brings it back.
TEST(SlideshowWindow, TransparentModeIsLeftWhileThePointerIsOverTheWindow)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    createdSharedLibrary();
    const FontContainerPtr sans = importFile(QString::fromStdString(kDejaVuSans));
    ASSERT_TRUE(sans);
    QTemporaryDir dir;
    UserDefaults prefs(dir.filePath("prefs.plist"));
    prefs.setInteger(150, "slideshowOpacityValue"); // stored back within bounds
    // The constructor reads the preferences, so they are filled before it runs: 150 is over the
    // slider's top and becomes 100 both on the slider and in the store.
    SlideshowWindow window(prefs);
    EXPECT_EQ(window.opacitySlider()->value(), 100);
    EXPECT_EQ(prefs.integerForKey("slideshowOpacityValue"), 100);
    window.startWithFonts({sans->fonts().first()});

    window.transparentModeBox()->setChecked(true);
    EXPECT_TRUE(window.isFrameless());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.controls()->isHidden());
    saveRenders(window, "slideshow-transparent");
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_FALSE(window.isFrameless());
    EXPECT_FALSE(window.controls()->isHidden());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&window, &leave);
    EXPECT_TRUE(window.isFrameless());
    // Unchecked while frameless, so the window has to give its frame back at once, without waiting
    // for another enter event.
    window.transparentModeBox()->setChecked(false);
    EXPECT_FALSE(window.isFrameless());
    EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);

    // Opacity, kerning and tracking reach the preview and are stored.
    window.opacityBox()->setChecked(true);
    window.opacitySlider()->setValue(40);
    // The colour is read from the preferences rather than from the window, which proves the
    // slider's value was stored: 40 of 100 gives an alpha of 102.
    EXPECT_EQ(SlideshowOptions::backgroundColor(prefs).alpha(), qRound(0.4 * 255));
    window.kerningBox()->setChecked(true);
    EXPECT_TRUE(window.preview()->layout().kerning());
    // Kerning and tracking have a box each; turning kerning on must leave the tracking field
    // locked until its own box is checked.
    EXPECT_FALSE(window.trackingField()->isEnabled());
    window.trackingBox()->setChecked(true);
    window.trackingField()->setValue(50);
    EXPECT_EQ(SlideshowOptions::tracking(prefs), 50);
    window.trackingBox()->setChecked(false);
    // With the box off, tracking reads as 0 even though 50 was in force a moment ago.
    EXPECT_EQ(SlideshowOptions::tracking(prefs), 0);
    saveRenders(window, "slideshow-options");
    window.close();
}

TEST(SlideshowWindow, ColoursAlignmentLeadingAndTheMiniController)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    createdSharedLibrary();
    const FontContainerPtr sans = importFile(QString::fromStdString(kDejaVuSans));
    ASSERT_TRUE(sans);
    QTemporaryDir dir;
    UserDefaults prefs(dir.filePath("prefs.plist"));
    // Alignment and justification exclude each other, and -1 marks the one not in use. Here
    // justification 2 is in force; the click on an alignment button further down turns this round
    // and stores -1 for justification.
    prefs.setInteger(-1, "slideshowAlignment");
    prefs.setInteger(2, "slideshowJustification");
    prefs.setBool(true, "miniSlideshowControllerEnabled");
    {
        SlideshowWindow window(prefs);
        window.startWithFonts(sans->fonts());
        // Kept as a reference, so the checks below see what each control does to the live layout.
        // It is valid only inside this block, while the window exists.
        TextPreviewLayout &layout = window.preview()->layout();
        EXPECT_TRUE(layout.isJustified());
        EXPECT_EQ(window.alignmentControl()->justification()->checkedId(), 2);
        // The mini controller came back on: navigation only.
        EXPECT_TRUE(window.miniControllerButton()->isChecked());
        // isVisibleTo asks whether the control would show along with the window, so hiding by the
        // mini controller is told apart from the window itself being off screen.
        EXPECT_TRUE(window.playButton()->isVisibleTo(&window));
        EXPECT_FALSE(window.textColorWell()->isVisibleTo(&window));
        EXPECT_FALSE(window.findChild<QPlainTextEdit *>()->isVisibleTo(&window));
        saveRenders(window, "slideshow-mini");
        window.miniControllerButton()->click();
        EXPECT_FALSE(prefs.boolForKey("miniSlideshowControllerEnabled"));
        EXPECT_TRUE(window.textColorWell()->isVisibleTo(&window));

        window.alignmentControl()->alignment()->button(1)->click();
        EXPECT_FALSE(layout.isJustified());
        // A flush of 0.5 splits the spare width evenly, so button 1 centres the lines.
        EXPECT_EQ(layout.flush(), 0.5);
        EXPECT_EQ(prefs.integerForKey("slideshowJustification"), -1);
        // The signal is emitted by hand in place of a choice in a colour dialog. Only rgb() is
        // compared, since the stored colour's alpha follows the opacity setting.
        emit window.backgroundColorWell()->colorChanged(QColor(0, 0, 128));
        EXPECT_EQ(SlideshowOptions::backgroundColor(prefs).rgb(), QColor(0, 0, 128).rgb());
        // Points have to be chosen before the value counts: the pitch is then exactly the 90
        // entered, and the percent field is locked because only one of the two can set the
        // leading.
        window.leadingPointsButton()->click();
        window.leadingPointsField()->setValue(90);
        EXPECT_DOUBLE_EQ(layout.linePitch(), 90);
        EXPECT_FALSE(window.leadingPercentField()->isEnabled());
        window.leadingPointsField()->setValue(0);
        EXPECT_EQ(window.leadingPointsField()->text(), "Auto");
        saveRenders(window, "slideshow-text-options");
        window.close();
    }
    // Everything is read back by the next window.
    SlideshowWindow again(prefs);
    EXPECT_FALSE(again.miniControllerButton()->isChecked());
    EXPECT_EQ(again.alignmentControl()->alignment()->checkedId(), 1);
    EXPECT_EQ(again.backgroundColorWell()->color(), QColor(0, 0, 128));
    // The choice of points is remembered even though the last value entered was 0, shown as Auto.
    EXPECT_TRUE(again.leadingPointsButton()->isChecked());
}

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
    // Started twice on one window: the second call replaces the list and begins again at its first
    // face, and the play button follows the number of faces.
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
    // Space has a meaning of its own in a focused button or text field, so the focus goes to the
    // window itself before the key is sent.
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(window.playButton()->text(), "Pause");
    EXPECT_TRUE(window.slideshow().timerIsPending());
    saveRenders(window, "slideshow");
    window.close();
    // Closing while playing has to stop the timer too, or the slideshow would go on stepping
    // behind a closed window.
    EXPECT_FALSE(window.slideshow().timerIsPending());
}

// The test speaks to the controller to open files and to the window for keys, so it covers both
// directions: the window follows the controller's list, and a key in the window changes the
// controller's state.
TEST(QuickPreviewWindow, ShowsEachFileAndReportsUnreadableOnes)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    QTemporaryDir dir;
    const QString broken = dir.filePath("Broken.ttf");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a font at all");
    // Closed here so that the bytes are on disk before the preview opens the file by its path.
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
    // An unreadable file does not end the preview: the window stays on it and a message with its
    // name replaces the sample.
    EXPECT_FALSE(window.preview()->isVisibleTo(&window));
    EXPECT_TRUE(window.messageField()->text().contains("Broken.ttf"));
    // Space hides through the controller, so the controller and the window must agree afterwards.
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_FALSE(window.isVisible());
}

TEST(QuickPreviewWindow, ShowsTheFirstPageOfADocument)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("Flyer.pdf");
    {
        // The block ends the painter first and then the writer, in reverse order of declaration;
        // the PDF is complete only after that, so the preview is opened outside it.
        QPdfWriter writer(pdf);
        // At 72 dots per inch one painter unit is one point, so the 300 by 200 rectangle covers
        // the 300 by 200 point page exactly once the margins are zero.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(300, 200), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, 300, 200), QColor(0, 0, 200));
    }
    QuickPreviewController controller;
    QuickPreviewWindow window(controller);
    controller.showForPaths({pdf});
    // The page is not ready when showForPaths returns; until it is, the message naming the file
    // stands in its place. The wait below keeps the event loop running for up to 20 seconds.
    EXPECT_TRUE(window.messageField()->text().contains("Flyer.pdf"));
    QTRY_VERIFY_WITH_TIMEOUT(window.pageArea()->isVisibleTo(&window), 20000);
    EXPECT_FALSE(window.messageField()->isVisibleTo(&window));
    const QImage page = window.pageView()->pixmap().toImage();
    // One pixel either way is allowed for rounding of the page size. The colour is then sampled at
    // the page's centre, away from any blended edge.
    EXPECT_NEAR(page.width(), 300, 1);
    EXPECT_EQ(QColor(page.pixel(150, 100)).blue(), 200);
    saveRenders(window, "quickpreview-document");
    controller.hide();
}

} // namespace

} // namespace slideshowwindow_test
