#include "shell/widgets/widgetprompt.h"

#include "activation/widgets/importquestiondialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

int WidgetPrompt::alert(const QString &title, const QString &message, const QStringList &buttons,
                        Style style)
{
    // A worker's question is asked on the main thread; the worker waits for the answer.
    if (QThread::currentThread() != qApp->thread()) {
        int answer = 0;
        QMetaObject::invokeMethod(
            qApp, [&] { answer = alert(title, message, buttons, style); },
            Qt::BlockingQueuedConnection);
        return answer;
    }
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Typarium"));
    // A box that asks (a choice of buttons) shows the question sign, whatever the gravity
    // of what it asks: the error sign is for what went wrong.
    const bool asks = buttons.size() > 1 || style == Style::Question || style == Style::Destructive;
    box.setIcon(asks                            ? QMessageBox::Question
                : style == Style::Critical      ? QMessageBox::Critical
                : style == Style::Informational ? QMessageBox::Information
                                                : QMessageBox::Warning);
    // Texts are shown as they stand, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(title);
    box.setInformativeText(message);
    const QStringList names = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
    QList<QPushButton *> pushButtons;
    for (const QString &name : names)
        pushButtons.append(box.addButton(name, QMessageBox::ActionRole));
    // Return never destroys: a destructive question's default is the button that keeps.
    box.setDefaultButton(style == Style::Destructive ? pushButtons.last() : pushButtons.first());
    box.setEscapeButton(pushButtons.size() > 1 ? pushButtons.at(1) : pushButtons.first());
    box.exec();
    const int index = pushButtons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return index < 0 ? (pushButtons.size() > 1 ? 1 : 0) : index;
}

void WidgetPrompt::beep()
{
    QApplication::beep();
}

QString WidgetPrompt::chooseFolder(const QString &title, const QString &message,
                                   const QString &prompt, const QString &startFolder)
{
    QFileDialog dialog(QApplication::activeWindow(), title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    if (!message.isEmpty())
        dialog.setToolTip(message);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

Prompt::ImportAnswer WidgetPrompt::importQuestion(const ImportQuestion &question)
{
    return ImportQuestionDialog::ask(question);
}
