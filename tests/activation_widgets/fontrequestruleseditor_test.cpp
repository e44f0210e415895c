#include "../activation/importtestsupport.h"
#include "widgetrenders.h"

#include "activation/fontrequestrulesmodel.h"
#include "activation/widgets/fontrequestruleseditor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

TEST(FontRequestRulesEditor, TheSheetAddsARuleOrStaysOpenWithItsRefusal)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    FontQueryController::sharedController().setIgnoreList(
        {{{"app", "Writer"}, {"font", ""}, {"ignore", "1"}, {"active", "1"}}});
    FontRequestRulesEditor editor;
    editor.resize(560, 300);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    ASSERT_EQ(editor.model()->rowCount(), 2);

    // Both fields left at "any": refused, the sheet stays.
    FontRequestRuleSheet *sheet = editor.openSheet(-1);
    QTest::mouseClick(sheet->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(prompt.alerts.contains(QStringLiteral("Warning")));

    // A program typed in, ignored: a third row, stored.
    sheet->appBox()->lineEdit()->selectAll();
    QTest::keyClicks(sheet->appBox()->lineEdit(), QStringLiteral("Mail"));
    sheet->ruleBox()->setCurrentIndex(1);
    QTest::keyClick(sheet->appBox()->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(editor.model()->rowCount(), 3);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM fontRequestRules WHERE app = 'Mail' AND ignore = 1;")), 1);

    saveRenders(editor, QStringLiteral("/tmp/h23-requestrules"));
    // Selecting every row and removing keeps "All Others".
    editor.table()->selectAll();
    editor.removeSelectedRules();
    EXPECT_EQ(editor.model()->rowCount(), 1);
}
