/*
 * Puts the plug-in's dialogs on screen inside the host's process and hands the outcome back to the
 * caller. Both windows pass the same gate: a check that a display exists, then the shared
 * application object, then the window itself. The missing-fonts dialog gets its fonts, replacement
 * candidates and error sink before exec() blocks. In an unattended run a ScriptRunner sits beside
 * the dialog and clicks its buttons from timers, so script and dialog share the event loop that
 * exec() runs.
 */
#include "qtpluginui.h"

#include "replacedialog.h"
#include "tpxdialog.h"
#include "translations.h"

#include <QApplication>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <sstream>

namespace TPX::Photoshop {

namespace {

// Plays a script's answers on the dialog's own widgets, one command after the other.
class ScriptRunner : public QObject
{
public:
    ScriptRunner(TPXDialog &dialog, Host::IHost &host, std::vector<std::string> script)
        : m_dialog(&dialog), m_host(host), m_script(std::move(script))
    {
    }

    // Queued because the runner is started before exec(): a direct call would find the dialog
    // still hidden, and step() would end the script at once.
    void start() { QTimer::singleShot(0, this, [this] { step(); }); }

private:
    void step()
    {
        // Ends the chain of timers once the dialog has closed, which it can also do by itself when
        // nothing is missing any more.
        if (!m_dialog || !m_dialog->isVisible())
            return;
        // Reached by an empty script or one that ends without "ok" or "cancel"; without this click
        // exec() would not return in an unattended run.
        if (m_next >= m_script.size()) {
            m_host.report("script: no answer left; cancelling");
            m_dialog->btnCancel->click();
            return;
        }
        // One line is one command with at most one argument, split at white space: "wait 200"
        // gives "wait" and "200", and further words are ignored. A blank line leaves the command
        // empty and is skipped like a "#" line.
        std::istringstream line(m_script[m_next++]);
        std::string command, argument;
        line >> command >> argument;
        int delay = 0;
        if (command == "rows") {
            reportRows();
        } else if (command == "select") {
            select(argument);
        } else if (command == "activate") {
            m_dialog->btnActivate->click();
        } else if (command == "replace") {
            // The replace dialog is modal: its answer is queued before it opens.
            QTimer::singleShot(0, this, [this, argument] { answerReplace(argument); });
            m_dialog->btnReplace->click();
        } else if (command == "wait") {
            // Text that is no number counts as 0, and max() keeps a negative delay away from the
            // timer.
            delay = std::max(0, std::atoi(argument.c_str()));
        } else if (command == "ok") {
            m_dialog->btnOk->click();
            return;
        } else if (command == "cancel") {
            m_dialog->btnCancel->click();
            return;
        } else if (!command.empty() && command[0] != '#') {
            m_host.report("script: unknown command " + command);
        }
        // Queued only after the command has returned, so a replace, which blocks in its own modal
        // dialog, is finished before the next line is read.
        QTimer::singleShot(delay, this, [this] { step(); });
    }

    void reportRows()
    {
        QTreeWidget *tree = m_dialog->treeWidget;
        // Top-level items are the missing fonts, their children the matches found for them; the
        // order reported is the tree's sorted one.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = tree->topLevelItem(i);
            m_host.report(("row: " + item->text(0) + " | " + item->text(1) + " | " + item->text(2) + " | "
                           + item->text(3) + " | " + item->foreground(3).color().name())
                              .toStdString());
            for (int c = 0; c < item->childCount(); ++c)
                m_host.report("match: " + item->child(c)->text(0).toStdString());
        }
        m_host.report(("buttons: " + m_dialog->btnActivate->text()).toStdString());
        const auto state = [](const QPushButton *button) { return button->isEnabled() ? "1" : "0"; };
        m_host.report(std::string("offered: info=") + state(m_dialog->btnInfo) + " buy=" + state(m_dialog->btnBuy)
                      + " replace=" + state(m_dialog->btnReplace));
    }

    // The tree does not show PostScript names, so the controller's rows translate the name into
    // family and style, and the item is found by those two texts. The item is made current as well
    // as selected, because buy() reads the current item while the other actions read the
    // selection. An unknown name leaves nothing selected.
    void select(const std::string &psName)
    {
        QTreeWidget *tree = m_dialog->treeWidget;
        tree->clearSelection();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = tree->topLevelItem(i);
            for (const auto &row : m_dialog->controller()->rows())
                if (row.font->font.psName == psName && item->text(0) == QString::fromStdString(row.family)
                    && item->text(1) == QString::fromStdString(row.style)) {
                    tree->setCurrentItem(item);
                    item->setSelected(true);
                }
        }
    }

    // Runs inside the replace dialog's own event loop and tries again every 10 ms until that
    // dialog is the active modal widget. An unknown name selects nothing, yet OK is still clicked
    // so that the modal dialog returns.
    void answerReplace(const std::string &psName)
    {
        auto *dialog = qobject_cast<ReplaceDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, this, [this, psName] { answerReplace(psName); });
            return;
        }
        const auto items = dialog->lstFonts->findItems(QString::fromStdString(psName), Qt::MatchExactly);
        if (!items.isEmpty()) {
            dialog->lstFonts->setCurrentItem(items.first());
            items.first()->setSelected(true);
        }
        dialog->btnOk->click();
    }

    // Turns null when the dialog is destroyed, which step() checks before it touches a widget.
    QPointer<TPXDialog> m_dialog;
    Host::IHost &m_host;
    std::vector<std::string> m_script;
    size_t m_next = 0;
};

// Without a display Qt would end the host's process; the plug-in then shows nothing.
bool canShowWindows()
{
    if (QCoreApplication::instance())
        return true;
    // One variable with a value is enough; one that is set but empty counts as absent.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    return false;
}

} // namespace

// The host is kept by reference and must outlive this object. The script is copied into a new
// runner for each dialog, so each run starts at its first line.
QtPluginUi::QtPluginUi(Host::IHost &host, bool unattended, std::vector<std::string> script)
    : m_host(host), m_unattended(unattended), m_script(std::move(script))
{
}

void QtPluginUi::ensureApplication()
{
    // An application object that already exists is used as it is. Otherwise the attributes have to
    // be set before the constructor runs, as it reads them.
    if (!QCoreApplication::instance()) {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
        QCoreApplication::setAttribute(Qt::AA_PluginApplication);
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // and not locals of this call.
        static int argc = 1;
        static char name[] = "typarium-photoshop";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    // Installed once for the process: every start-up after a shutdown reuses it.
    static PluginTranslator *translator = nullptr;
    // Only the language part of the locale is passed on: "fr_CA" becomes "fr", the form
    // PluginTranslator compares with.
    if (!translator) {
        translator = new PluginTranslator(QLocale::system().name().section(QLatin1Char('_'), 0, 0));
        QCoreApplication::installTranslator(translator);
    }
}

void QtPluginUi::startupError(const std::string &text)
{
    // Reported first, so the text reaches the host even when no box can be shown.
    m_host.report("startup error: " + text);
    if (m_unattended || !canShowWindows())
        return;
    ensureApplication();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Startup Error"), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
}

// Returns true only for an accepted dialog; on cancel, or without a display, the caller's
// `replacements` stays untouched.
bool QtPluginUi::runMissingFontsDialog(TPXFontList &fonts, ReplacementMap &replacements, bool offerReplace)
{
    if (!canShowWindows()) {
        m_host.report("no display: the missing-fonts dialog is not shown");
        return false;
    }
    ensureApplication();
    TPXDialog dialog;
    dialog.setModal(true);
    dialog.setFontData(fonts);
    TPXFontList offered;
    // Without the offer the list stays empty, and the dialog then keeps its Replace button
    // disabled.
    for (const Host::HostFont &font : offerReplace ? m_host.availableFonts() : std::vector<Host::HostFont>{}) {
        auto record = std::make_shared<TPXFontInfo>();
        record->font.psName = font.postScriptName;
        record->font.familyName = font.familyName;
        record->font.styleName = font.styleName;
        offered.push_back(record);
    }
    dialog.setReplacementFonts(offered);
    dialog.setErrorSink([this](const std::string &line) { m_host.report(line); });
    // Declared after the dialog and so destroyed before it; its pending timers go with it.
    std::unique_ptr<ScriptRunner> runner;
    if (m_unattended) {
        runner = std::make_unique<ScriptRunner>(dialog, m_host, m_script);
        runner->start();
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted)
        replacements = dialog.replacements();
    return accepted;
}

} // namespace TPX::Photoshop
