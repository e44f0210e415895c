/*
 * Drives the rules editor and its sheet with simulated clicks and keys, then checks the table
 * model, the prompt and the database behind them. One test has the sheet refuse an empty rule,
 * store a real one and then removes all rows it can; the other hands paths to the sheet and reads
 * back the program name it puts in the field. Both set up an ImportTestLibrary before the editor
 * is built.
 */
#include "../activation/importtestsupport.h"
#include "widgetrenders.h"

#include "activation/fontrequestrulesmodel.h"
#include "activation/widgets/fontrequestruleseditor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace fontrequestruleseditor_test {

TEST(FontRequestRulesEditor, TheSheetAddsARuleOrStaysOpenWithItsRefusal)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    // Set before the editor is built, so its model starts with this rule. One rule gives two rows
    // because the model adds "All Others": 1 + 1 = 2 here, 3 after "Mail", and 1 once all that can
    // go are removed.
    FontQueryController::sharedController().setIgnoreList(
        {{{"app", "Writer"}, {"font", ""}, {"ignore", "1"}, {"active", "1"}}});
    FontRequestRulesEditor editor;
    editor.resize(560, 300);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    ASSERT_EQ(editor.model()->rowCount(), 2);

    // Both fields left at "any": refused, the sheet stays.
    FontRequestRuleSheet *sheet = editor.openSheet(-1);
    // The prompt's script is empty, so the warning is answered at once with button 0 and the click
    // returns.
    QTest::mouseClick(sheet->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(prompt.alerts.contains(QStringLiteral("Warning")));

    // A program typed in, ignored: a third row, stored.
    sheet->appBox()->lineEdit()->selectAll();
    // The typing replaces the selected text; without the selection "Mail" would be mixed with what
    // the box already held.
    QTest::keyClicks(sheet->appBox()->lineEdit(), QStringLiteral("Mail"));
    sheet->ruleBox()->setCurrentIndex(1);
    QTest::keyClick(sheet->appBox()->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(editor.model()->rowCount(), 3);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM fontRequestRules WHERE app = 'Mail' AND ignore = 1;")), 1);

    saveRenders(editor, QStringLiteral("h23-requestrules"));
    // Selecting every row and removing keeps "All Others".
    editor.table()->selectAll();
    editor.removeSelectedRules();
    EXPECT_EQ(editor.model()->rowCount(), 1);
}

TEST(FontRequestRulesEditor, AProgramChosenOnDiskGivesTheNameItsRequestsCarry)
{
    ImportTestLibrary library;
    QTemporaryDir dir;
    // Checks with EXPECT, since a gtest ASSERT returns nothing and can't stand in a function that
    // returns a value.
    const auto write = [&](const QString &name, const QByteArray &text, bool executable) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return file.fileName();
    };
    const QString launched = write(QStringLiteral("launched"), "#!/bin/sh\n", true);
    const QString bare = write(QStringLiteral("mailer"), "#!/bin/sh\n", true);
    // A desktop entry of the user's launches the first program.
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    // QFile::open creates no folders, so the path must exist first.
    QDir().mkpath(applications);
    QFile entry(applications + QStringLiteral("/org.example.Launched.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Launched Writer\nExec=" + launched.toUtf8() + " %F\n");
    entry.close();
    const struct { QString path; const char *name; } cases[] = {
        {write(QStringLiteral("org.example.Writer.desktop"),
               "[Desktop Entry]\nType=Application\nName=Writer\nExec=writer\n", false), "Writer"},
        {launched, "Launched Writer"},
        {bare, "mailer"},
        {write(QStringLiteral("notes.txt"), "text", false), "any"},
        {write(QStringLiteral("link.desktop"), "[Desktop Entry]\nType=Link\nName=Web\n", false), "any"},
        {dir.filePath(QStringLiteral("missing")), "any"},
    };
    FontRequestRulesEditor editor;
    FontRequestRuleSheet *sheet = editor.openSheet(-1);
    EXPECT_TRUE(sheet->chooseButton()->isEnabled());
    for (const auto &c : cases) {
        // A known text before each case proves that "any" was set by the call and not left by the
        // case before.
        sheet->appBox()->setCurrentText(QStringLiteral("before"));
        sheet->chooseApplication(c.path);
        EXPECT_EQ(sheet->appBox()->currentText().toStdString(), c.name) << c.path.toStdString();
    }
    // The entry lies outside the temporary folder, so nothing else here removes it.
    entry.remove();
}

} // namespace fontrequestruleseditor_test
