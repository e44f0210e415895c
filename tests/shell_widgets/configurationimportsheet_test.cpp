/*
 * Drives the sheet that imports a configuration through its own boxes, buttons and keys, and reads
 * the outcome back from its state. The first test needs no import and checks how the choices steer
 * Continue and the warning. The other two press Space on Continue, which starts the import, and
 * then wait in the event loop for it to end, once with a failure that leaves the sheet open and
 * once stopped by Escape. Both set up the shared library first and count alerts through a scripted
 * prompt.
 */
#include "../activation/scriptedprompt.h"
#include "../library/modeltestutil.h"
#include "testenv.h"
#include "waituntil.h"
#include "widgetrenders.h"

#include "platform/paths.h"
#include "sets/widgets/configurationimportsheet.h"
#include "shell/backupcontroller.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace configurationimportsheet_test {

TEST(ConfigurationImportSheet, ContinueAndWarningFollowTheChoices)
{
    ConfigurationImportSheet sheet(Paths::homeDirectory() + "/Mine.tpxconfig");
    sheet.show();
    struct Case
    {
        bool sets, smart, apps, prefs, rules, replace;
        bool canContinue, warning;
    };
    // Continue needs at least one box: the second row has none and expects it disabled. The
    // warning belongs to application sets that are added, so the third row shows it and the
    // fourth, the same box with Replace, does not.
    const Case cases[] = {
        {true, true, false, false, false, false, true, false},
        {false, false, false, false, false, false, false, false},
        {false, false, true, false, false, false, true, true},
        {false, false, true, false, false, true, true, false},
        {false, false, false, true, false, false, true, false},
        {false, false, false, false, true, true, true, false},
    };
    // One sheet serves all the rows, so each pass sets every box again; a tick left from the row
    // before would change the result.
    for (const Case &c : cases) {
        sheet.setsBox()->setChecked(c.sets);
        sheet.smartSetsBox()->setChecked(c.smart);
        sheet.applicationSetsBox()->setChecked(c.apps);
        sheet.preferencesBox()->setChecked(c.prefs);
        sheet.fontRequestsBox()->setChecked(c.rules);
        (c.replace ? sheet.replaceButton() : sheet.addButton())->setChecked(true);
        EXPECT_EQ(sheet.continueButton()->isEnabled(), c.canContinue);
        EXPECT_EQ(sheet.applicationSetsWarning()->isVisible(), c.warning);
    }

    // Pictures are written only when the variable names a folder. The last row ended on Replace,
    // so application sets and Add are chosen again, the pair that shows the warning.
    const QByteArray folder = qgetenv("TYPARIUM_SHOTS_DIR");
    sheet.applicationSetsBox()->setChecked(true);
    sheet.addButton()->setChecked(true);
    if (!folder.isEmpty())
        saveRenders(sheet, QString::fromLocal8Bit(folder) + "/configuration-import");
}

TEST(ConfigurationImportSheet, AConfigurationWithoutDatabaseStaysOpenWithAnAlert)
{
    createdSharedLibrary();
    ScriptedPrompt prompt;
    const QString folder = Paths::homeDirectory() + "/Empty.tpxconfig";
    // The folder exists but nothing is put in it, so the import starts and then fails for want of
    // a database.
    QDir().mkpath(folder);
    ConfigurationImportSheet sheet(folder);
    sheet.show();
    QTest::keyClick(sheet.continueButton(), Qt::Key_Space);
    // The import runs on a worker; the sheet answers meanwhile.
    ASSERT_TRUE(waitUntil([&] { return !sheet.isImporting(); }));
    ASSERT_EQ(prompt.alerts.size(), 1);
    EXPECT_FALSE(sheet.result().ok);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.result().error, "The configuration holds no database.");

    // Escape cancels.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

// Escape while the import runs stops it; the sheet closes once the worker has ended, with no
// alert (a stopped import changed nothing, one that ended first is kept).
TEST(ConfigurationImportSheet, EscapeWhileImportingStopsItAndClosesTheSheet)
{
    createdSharedLibrary();
    ScriptedPrompt prompt;
    BackupController::Options options;
    options.destinationFolder = Paths::homeDirectory();
    options.configBackup = true;
    // Never set, so the backup runs to its end and gives the next sheet a real configuration to
    // import.
    const std::atomic_bool stop{false};
    const BackupController::Result made = BackupController::sharedController().createBackupNow(options, stop);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    ConfigurationImportSheet sheet(made.path);
    sheet.show();
    QTest::keyClick(sheet.continueButton(), Qt::Key_Space);
    // Checked straight after the key, with no wait between, so that the import is still under way
    // when Escape arrives.
    EXPECT_TRUE(sheet.isImporting());
    EXPECT_FALSE(sheet.continueButton()->isEnabled());
    QTest::keyClick(&sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !sheet.isVisible(); }));
    EXPECT_FALSE(sheet.isImporting());
    EXPECT_TRUE(prompt.alerts.isEmpty());
    BackupController::resetShared();
}

} // namespace configurationimportsheet_test
