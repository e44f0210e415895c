/*
 * Feeds prepared lines of text to whichever modal window is open, at most one line per timer tick.
 * step() runs on the object's own timer, so it also gets its turn while a dialog runs its event
 * loop, and hands the first line to answer(), which tells the kind of window by cast and operates
 * its widgets. A line leaves the list once it is applied or its retries run out, so lines act
 * strictly in order. While no modal window is up, lines simply stay, and no retries are used.
 */
#include "dialoganswers.h"

#include "host/illustratorhost.h"
#include "replacedialog.h"
#include "tpxdialog.h"
#include "typariumdialog.h"

#include <QApplication>
#include <QDateTime>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace TPX::Illustrator {

namespace {
constexpr int kTickMilliseconds = 50;
// Both limits count ticks, not time: 30000 / 50 gives 600 idle ticks before a cancel, 2000 / 50
// gives 40 retries for one line.
constexpr int kIdleTicksBeforeCancel = 30000 / kTickMilliseconds;
constexpr int kRetryTicks = 2000 / kTickMilliseconds;
} // namespace

DialogAnswers::DialogAnswers(IIllustratorHost *host, const QStringList &answers, QObject *parent)
    : QObject(parent), m_host(host), m_answers(answers), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &DialogAnswers::step);
    m_timer->start(kTickMilliseconds);
}

void DialogAnswers::step()
{
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        return;
    // Handled before the wait and the answers, so a message box is closed even during a wait and
    // uses up no line.
    if (auto *box = qobject_cast<QMessageBox *>(window)) {
        m_host->report(("message: " + box->windowTitle() + ": " + box->text()).toStdString());
        box->done(QMessageBox::Ok);
        return;
    }
    // A QPointer turns null when its window is destroyed, so a new dialog that lands at the same
    // address is still reported.
    if (window != m_lastWindow) {
        m_lastWindow = window;
        m_host->report(("window: " + window->objectName()).toStdString());
    }
    // During a wait neither idle ticks nor retries are counted.
    if (QDateTime::currentMSecsSinceEpoch() < m_waitUntil)
        return;
    if (m_answers.isEmpty()) {
        if (++m_idleTicks > kIdleTicksBeforeCancel) {
            m_host->report("answers: none left, cancelled");
            if (auto *dialog = qobject_cast<QDialog *>(window))
                dialog->reject();
        }
        return;
    }
    m_idleTicks = 0;
    const QString line = m_answers.first().trimmed();
    // The line is removed only after answer() has returned. answer() must therefore not stay
    // inside another dialog's loop: the line would still be first while that loop runs.
    if (answer(window, line)) {
        m_answers.removeFirst();
        // The next line starts with its full allowance: failures 1 to 40 keep a line for another
        // tick, failure 41 drops it.
        m_retries = 0;
    } else if (++m_retries > kRetryTicks) {
        // The window it was meant for may still be opening; past that it is dropped.
        m_host->report(("answers: cannot apply '" + line + "'").toStdString());
        m_answers.removeFirst();
        m_retries = 0;
    }
}

bool DialogAnswers::answer(QWidget *window, const QString &line)
{
    // Only the first space separates: "pick Foo Bar" gives the verb "pick" and the rest "Foo Bar",
    // so font names may contain spaces.
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("wait")) {
        // Text that is no number counts as 0, which means no wait.
        m_waitUntil = QDateTime::currentMSecsSinceEpoch() + rest.toInt();
        return true;
    }
    if (auto *replace = qobject_cast<TypariumReplaceDialog *>(window)) {
        if (verb == QLatin1String("pick-cancel")) {
            replace->findChild<QPushButton *>(QStringLiteral("cancel"))->click();
            return true;
        }
        if (verb != QLatin1String("pick"))
            return false;
        const QList<QListWidgetItem *> found = replace->fontList()->findItems(rest, Qt::MatchExactly);
        if (found.isEmpty())
            return false;
        // Must come before the click on OK, which takes the list's current item as the choice.
        replace->fontList()->setCurrentItem(found.first());
        replace->findChild<QPushButton *>(QStringLiteral("ok"))->click();
        return true;
    }
    if (auto *replace = qobject_cast<Photoshop::ReplaceDialog *>(window)) {
        if (verb == QLatin1String("pick-cancel")) {
            replace->btnCancel->click();
            return true;
        }
        if (verb != QLatin1String("pick"))
            return false;
        const QList<QListWidgetItem *> found = replace->lstFonts->findItems(rest, Qt::MatchExactly);
        if (found.isEmpty())
            return false;
        replace->lstFonts->setCurrentItem(found.first());
        replace->btnOk->click();
        return true;
    }
    // Both builds' missing-fonts dialogs: their lists and buttons by the same words.
    QTreeWidget *list = nullptr;
    std::function<QPushButton *(const QString &)> buttonNamed;
    if (auto *legacy = qobject_cast<TypariumDialog *>(window)) {
        list = legacy->list();
        buttonNamed = [legacy](const QString &name) { return legacy->button(name.toLatin1().constData()); };
    } else if (auto *shared = qobject_cast<Photoshop::TPXDialog *>(window)) {
        list = shared->treeWidget;
        buttonNamed = [shared](const QString &name) -> QPushButton * {
            const std::pair<const char *, QPushButton *> buttons[] = {
                {"ok", shared->btnOk},         {"cancel", shared->btnCancel},   {"info", shared->btnInfo},
                {"buy", shared->btnBuy},       {"activate", shared->btnActivate}, {"replace", shared->btnReplace}};
            for (const auto &[word, button] : buttons)
                if (name == QLatin1String(word))
                    return button;
            return nullptr;
        };
    } else {
        // Any other window refuses the line, which step() then retries until its allowance is used
        // up.
        return false;
    }
    if (verb == QLatin1String("rows")) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->topLevelItem(i);
            m_host->report(("row: " + item->text(0) + " | " + item->text(1) + " | " + item->text(2) + " | "
                            + item->text(3))
                               .toStdString());
        }
        return true;
    }
    if (verb == QLatin1String("select")) {
        list->clearSelection();
        // A missing row fails the whole line. With two rows, "select 0,2" selects row 0, finds no
        // row 2 and returns false; the retry starts again from a cleared selection.
        for (const QString &row : rest.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            QTreeWidgetItem *item = list->topLevelItem(row.trimmed().toInt());
            if (!item)
                return false;
            item->setSelected(true);
            // The Select flag adds to the selection, where a plain change of the current item
            // would drop the rows selected before. The last row named ends up current.
            list->setCurrentItem(item, 0, QItemSelectionModel::Select);
        }
        return true;
    }
    if (verb == QLatin1String("select-choice")) {
        QTreeWidgetItem *row = list->topLevelItem(rest.section(QLatin1Char(' '), 0, 0).toInt());
        // "1 0" means the first choice under the second font row.
        QTreeWidgetItem *choice = row ? row->child(rest.section(QLatin1Char(' '), 1, 1).toInt()) : nullptr;
        if (!choice)
            return false;
        list->clearSelection();
        list->setCurrentItem(choice, 0, QItemSelectionModel::ClearAndSelect);
        return true;
    }
    if (verb == QLatin1String("click")) {
        QPushButton *button = buttonNamed(rest);
        // A disabled button counts as not applied yet, so the click is retried in case the dialog
        // enables it.
        if (!button || !button->isEnabled())
            return false;
        // Clicked from the event loop: the replace dialog opens its own loop inside.
        QTimer::singleShot(0, button, &QPushButton::click);
        return true;
    }
    return false;
}

} // namespace TPX::Illustrator
