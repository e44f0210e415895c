/*
 * Checks four small windows of the application on their own: feedback, about, update and backup.
 * Each test builds its window, changes it through its fields, buttons or a shared controller, and
 * looks at which controls are enabled or visible and what they say. The feedback window is tied to
 * a shared controller, so text goes both ways and state can outlast the test. Pictures are saved
 * only when the environment names a folder.
 */
#include "additions/systeminfo.h"
#include "shell/feedbackcontroller.h"
#include "shell/updatecontroller.h"
#include "shell/widgets/aboutwindow.h"
#include "shell/widgets/backupsheet.h"
#include "shell/widgets/feedbackwindow.h"
#include "shell/widgets/updatewindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace shellwindows_test {

namespace {

// Where to save what a reviewer looks at, when asked for.
void saveShot(QWidget &window, const char *name)
{
    // Without the variable nothing is drawn or written, so a normal run leaves no files behind.
    const QByteArray folder = qgetenv("TYPARIUM_SHOTS_DIR");
    if (!folder.isEmpty())
        window.grab().save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name) + ".png");
}

} // namespace

TEST(FeedbackWindow, SendIsEnabledOnlyWithTitleAndDescriptionTyped)
{
    FeedbackWindow window;
    window.show();
    EXPECT_FALSE(window.sendButton()->isEnabled());
    QTest::keyClicks(window.titleField(), "Glyphs missing");
    // A title alone is not enough; the button waits for the description too.
    EXPECT_FALSE(window.sendButton()->isEnabled());
    QTest::keyClicks(window.descriptionView(), "After import the preview is blank.");
    EXPECT_TRUE(window.sendButton()->isEnabled());
    // The text reaches the shared controller as it is typed, before anything is sent.
    EXPECT_EQ(FeedbackController::sharedController().title, "Glyphs missing");
    window.titleField()->clear();
    // The description is still filled in, so one empty field is enough to disable the button
    // again.
    EXPECT_FALSE(window.sendButton()->isEnabled());

    // A crash log of the last run fills the form and shows the window.
    FeedbackController::sharedController().runForException("std::runtime_error", "trace");
    EXPECT_EQ(window.titleField()->text(), "Exception thrown: std::runtime_error");
    EXPECT_TRUE(window.sendButton()->isEnabled());
    saveShot(window, "feedback");
    // The controller outlives this test, so the flag is put back to false for whatever runs later
    // in the process.
    FeedbackController::sharedController().shouldRestart = false;
}

TEST(AboutWindow, ShowsVersionAndRollsFromTheTop)
{
    AboutWindow window;
    EXPECT_EQ(window.versionLabel()->text(),
              QStringLiteral("Version %1 (Build %2)").arg(appShortVersion(), appBundleVersion()));
    window.show();
    // The rolling text must start at its top when the window is shown.
    EXPECT_EQ(window.scroller().position, 0);
    saveShot(window, "about");
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST(UpdateWindow, ShowsTheOfferWithItsButtons)
{
    UpdateWindow window;
    UpdateController::Offer offer;
    offer.version = "3.0";
    offer.build = "3.0.1";
    offer.buttonTitle = "Upgrade";
    offer.message = "Version 3.0 (Build 3.0.1) of Typarium is now available.";
    offer.html = "<h3>What's new</h3><ul><li>Faster previews</li><li>Font books</li></ul>";
    // Showing the offer also opens the window; there is no separate show() call.
    window.showOffer(offer);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.updateButton()->text(), "Upgrade");
    EXPECT_TRUE(window.notesView()->toPlainText().contains("Faster previews"));
    saveShot(window, "update");
    window.skipButton()->click();
    EXPECT_FALSE(window.isVisible());

    // The same offer is used again as a plain message. Its button title is still "Upgrade", yet
    // the update button must be hidden, and empty notes are replaced by the word "Error".
    offer.isMessage = true;
    offer.html.clear();
    window.showOffer(offer);
    EXPECT_FALSE(window.updateButton()->isVisible());
    EXPECT_EQ(window.skipButton()->text(), "Ignore This Version");
    EXPECT_EQ(window.notesView()->toPlainText(), "Error");
}

TEST(BackupSheet, FontsNeedTheContentsAndMakeAFullBackup)
{
    BackupSheet sheet;
    sheet.show();
    EXPECT_TRUE(sheet.backupButton()->isEnabled());
    sheet.fontsBox()->setChecked(true);
    BackupController::Options options = sheet.options("/backups");
    // Ticking the fonts alone yields both flags, because the contents box is already on when the
    // sheet opens.
    EXPECT_TRUE(options.configBackup);
    EXPECT_TRUE(options.fullBackup);
    QTest::mouseClick(sheet.contentsBox(), Qt::LeftButton);
    EXPECT_FALSE(sheet.contentsBox()->isChecked());
    // With the contents off there is nothing to back up, so the sheet cannot be confirmed and the
    // fonts box is locked.
    EXPECT_FALSE(sheet.backupButton()->isEnabled());
    EXPECT_FALSE(sheet.fontsBox()->isEnabled());
    // The fonts were ticked earlier, but a full backup still needs the contents, so the flag must
    // be false here.
    EXPECT_FALSE(sheet.options("/backups").fullBackup);
    sheet.contentsBox()->setChecked(true);
    saveShot(sheet, "backup");
}

} // namespace shellwindows_test
