#include "shell/widgets/widgetprompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace widgetprompt_test {

// The sign a question shows and the button Return presses: a box that asks shows the question
// sign, the error sign is kept for what went wrong, and a destructive question's default is
// the button that keeps everything.
TEST(WidgetPrompt, AQuestionShowsTheQuestionSignAndReturnNeverDestroys)
{
    using Style = Prompt::Style;
    const struct {
        Style style;
        QStringList buttons;
        QMessageBox::Icon icon;
        QString defaultButton;
    } cases[] = {
        {Style::Critical, {"OK"}, QMessageBox::Critical, "OK"},
        {Style::Warning, {"OK"}, QMessageBox::Warning, "OK"},
        {Style::Informational, {"OK"}, QMessageBox::Information, "OK"},
        {Style::Critical, {"Remove", "Cancel"}, QMessageBox::Question, "Remove"},
        {Style::Question, {"Move to Trash", "Cancel"}, QMessageBox::Question, "Move to Trash"},
        {Style::Destructive, {"Delete", "Cancel"}, QMessageBox::Question, "Cancel"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.buttons.join(u',').toStdString());
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString byDefault;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            icon = box->icon();
            if (QPushButton *button = box->defaultButton())
                byDefault = button->text();
            box->reject();
        });
        WidgetPrompt prompt;
        prompt.alert(QStringLiteral("Proceed?"), QStringLiteral("Really?"), c.buttons, c.style);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(byDefault, c.defaultButton);
    }
}

} // namespace widgetprompt_test
