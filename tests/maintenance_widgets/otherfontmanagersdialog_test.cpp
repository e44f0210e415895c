#include "../activation/scriptedprompt.h"
#include "eventloop.h"
#include "testenv.h"
#include "widgetrenders.h"

#include "maintenance/widgets/otherfontmanagersdialog.h"
#include "platform/paths.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace otherfontmanagersdialog_test {

TEST(OtherFontManagersDialog, ProceedsWithTheTickedItemsAndReportsTheOutcome)
{
    ScriptedPrompt prompt;
    const QString bin = QDir::homePath() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), bin + QStringLiteral("/fontbase")));
    QFile::setPermissions(bin + QStringLiteral("/fontbase"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess process;
    process.start(bin + QStringLiteral("/fontbase"), {QStringLiteral("30")});
    ASSERT_TRUE(process.waitForStarted());
    const QString autostart = Paths::configHome() + QStringLiteral("/autostart");
    QDir().mkpath(autostart);
    QFile entry(autostart + QStringLiteral("/fontmatrix.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Fontmatrix\nExec=fontmatrix\n");
    entry.close();

    // Other test processes of the same user may run a manager of their own at the same time:
    // only ours is handled here.
    OtherFontManagers::Findings findings;
    // /proc shows the new program a moment after the start is reported.
    ASSERT_TRUE(turnEventLoopUntil([&] {
        findings = OtherFontManagers::find();
        findings.running.removeIf([&process](const OtherFontManagers::RunningManager &manager) {
            return manager.pid != process.processId();
        });
        return findings.running.size() == 1;
    }, 10000));
    ASSERT_EQ(findings.autostart.size(), 1);
    OtherFontManagersDialog dialog(findings);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    saveRender(dialog.grab().toImage(), QStringLiteral("h16-managers-%1x.png").arg(dialog.devicePixelRatio()));

    // Untick the login item with the keyboard; the process is asked to quit.
    dialog.autostartBoxes()[0]->setFocus();
    QTest::keyClick(dialog.autostartBoxes()[0], Qt::Key_Space);
    EXPECT_FALSE(dialog.autostartBoxes()[0]->isChecked());
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(process.waitForFinished(3000));
    EXPECT_TRUE(dialog.failures().isEmpty());
    ASSERT_EQ(prompt.askedAlerts().size(), 1);
    EXPECT_EQ(prompt.askedAlerts()[0].title, QStringLiteral("Success"));
    EXPECT_EQ(OtherFontManagers::autostartEntries().size(), 1);
}

} // namespace otherfontmanagersdialog_test
