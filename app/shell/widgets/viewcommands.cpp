/*
 * Binds the names of menu actions to handlers on the main window. The toggles store the flipped
 * preference first and then refresh the lists and panes that show it; the help commands build a
 * page address from the program's version and the user's language. The handlers keep plain
 * pointers to the window and the source list, so both must be alive whenever a command runs.
 */
#include "shell/widgets/viewcommands.h"

#include "activation/fontcontroller.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "additions/rtftext.h"
#include "additions/userdefaults.h"
#include "browser/applicationseteditor.h"
#include "browser/librarycontroller.h"
#include "browser/previewsettings.h"
#include "browser/sourcescontroller.h"
#include "sets/widgets/applicationseteditorwindow.h"
#include "browser/widgets/miniwindow.h"
#include "inspect/inforowcustomisation.h"
#include "inspect/widgets/informationpane.h"
#include "platform/paths.h"
#include "platform/workspace.h"
#include "sets/smartgroupcontroller.h"
#include "shell/widgets/mainwindowframe.h"
#include "store/storepreview.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLocale>
#include <QTextBrowser>
#include <QUrl>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const char kWebSite[] = "https://www.velmora.com/";

// Stores the opposite of the current value and returns the new one. Handlers call it before any
// refresh, since a redraw done earlier would still use the old setting.
bool flip(const char *key)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString name = QString::fromLatin1(key);
    const bool on = !defaults.boolForKey(name);
    defaults.setBool(on, name);
    return on;
}

// Keeps the first two parts of the version, as the manuals' folders are named by them: 2.5.1 gives
// 2.5, and a version of a single part stays as it is.
QString shortVersion()
{
    const QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    return parts.mid(0, 2).join(QLatin1Char('.'));
}

// Takes the two letters at the start of the locale's name: de_AT gives de, while it_IT and the
// plain C locale fall back to en. The result names folders and licence files, so a new language
// here needs its files too.
QString languageCode()
{
    const QString language = QLocale().name().left(2);
    return language == QLatin1String("de") || language == QLatin1String("fr") ? language
                                                                               : QStringLiteral("en");
}

// A page of the web site in the browser; when none can show it, the user is told why and
// may take the address along.
void openPage(QWidget *window, const QString &page)
{
    const QUrl url(QLatin1String(kWebSite) + page);
    // The address is captured by value, so the failure handler does not depend on this function's
    // locals still being there.
    Workspace::openWebPage(url, window, [url](const QString &reason) {
        const QString address = url.toString();
        const int answer = Prompt::current().alert(
            localizedString("The page could not be opened"),
            localizedString("Typarium could not open %1 in a web browser.\n\n%2").arg(address, reason),
            {localizedString("OK"), localizedString("Copy Address")}, Prompt::Style::Warning);
        // The answer is the position of the button in the list above, so 1 means Copy Address;
        // reordering the buttons would change what is copied and when.
        if (answer == 1)
            QGuiApplication::clipboard()->setText(address);
    });
}

// The licence agreement in the user's language (English, German or French).
void showLicense(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("licenseWindow"));
    dialog.setWindowTitle(localizedString("License Agreement"));
    auto *text = new QTextBrowser(&dialog);
    text->setObjectName(QStringLiteral("licenseText"));
    QFile file(Paths::resourcePath(QStringLiteral("Licenses/%1.rtf").arg(languageCode())));
    // The dialog opens even without the licence file and shows the reason in place of the text.
    if (!file.open(QIODevice::ReadOnly)) {
        text->setPlainText(localizedString("Not Found - Please download Typarium again!"));
    } else {
        // The agreement is kept as RTF; its words are shown without the markup.
        text->setPlainText(plainTextFromRtf(file.readAll()).trimmed());
    }
    // A Close button has the reject role, so the box emits rejected, not accepted, when it is
    // clicked.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(text, 1);
    layout->addWidget(buttons);
    dialog.resize(560, 480);
    dialog.exec();
}

} // namespace

void installViewCommands(MainWindowFrame &frame, SourcesController &sources, LibraryController &library)
{
    MainWindowFrame *window = &frame;
    SourcesController *list = &sources;
    Q_UNUSED(library);
    // Repaints the mini window where there is one on screen or minimized. The pointer is asked for
    // on each call, because the window may not exist when the commands are installed.
    const auto refreshMini = [window] {
        if (MiniWindow *mini = window->miniWindow(); mini && (mini->isVisible() || mini->isMinimized()))
            mini->update();
    };

    frame.setHandler(QStringLiteral("toggleSytemFontsInSmartGroups:"), [list] {
        flip("showSystemFontsInSmartGroups");
        // The controller is told of the changed preference before the groups are refreshed and the
        // list is reloaded, so the list is drawn from the new contents.
        SmartGroupController::sharedController().toggleSytemFontsInSmartGroups();
        SmartGroupController::sharedController().refreshSmartGroups();
        // The font outline is refreshed just for a selected item of type 6; with another
        // selection, or none, reloading the source list is enough.
        const SourceItemPtr selected = list->selectedSet();
        if (selected && selected->type() == 6)
            list->refreshLibraryOutline();
        list->reloadData();
    });
    frame.setHandler(QStringLiteral("toggleHideBrokenFonts:"), [window, list] {
        flip("hideBrokenFontsInLibraryOutlineView");
        list->refreshLibraryOutline();
        const UserDefaults &defaults = UserDefaults::standardUserDefaults();
        // Badges cost work only while they are switched on. Smart groups are refreshed under their
        // own preference, and before the source view repaints, so that the repaint comes last.
        if (defaults.boolForKey(QStringLiteral("showInfoBadges"))) {
            if (defaults.boolForKey(QStringLiteral("showInfoBadgesForSmartGroups")))
                SmartGroupController::sharedController().refreshSmartGroups();
            window->sourceView()->viewport()->update();
        }
        if (InformationPane *pane = window->informationPane())
            pane->refreshAllInfoForCurrent();
    });
    for (const char *action : {"toggleInfoBadges:", "toggleInfoSmartSetBadges:"}) {
        // Decided once while installing, so the handler captures a plain bool and one body serves
        // both actions.
        const bool smartSets = QLatin1String(action) == QLatin1String("toggleInfoSmartSetBadges:");
        frame.setHandler(QString::fromLatin1(action), [list, refreshMini, smartSets] {
            flip(smartSets ? "showInfoBadgesForSmartGroups" : "showInfoBadges");
            list->reloadData();
            refreshMini();
        });
    }
    frame.setHandler(QStringLiteral("toggleWYSIWYGMode:"), [window, list, refreshMini] {
        flip("WYSIWYGfontList");
        list->refreshLibraryOutline();
        window->fontView()->viewport()->update();
        refreshMini();
        QTreeView *view = window->fontView();
        // A view without a model has no selection model, which counts as an empty selection.
        // Otherwise the first selected row is brought back into view after the list was refreshed.
        if (const QModelIndexList rows = view->selectionModel() ? view->selectionModel()->selectedRows()
                                                                : QModelIndexList();
            !rows.isEmpty())
            view->scrollTo(rows.first());
    });

    // Preview size of the font list's previews.
    const struct { const char *action; int step; } sizes[] = {
        {"previewSizeIncrease1:", 1}, {"previewSizeDecrease1:", -1},
        {"previewSizeIncrease10:", 10}, {"previewSizeDecrease10:", -10}};
    for (const auto &size : sizes) {
        // The step is copied into the handler, since the table it comes from is gone when the
        // command runs. At size 36 the action previewSizeDecrease10: asks for 26; no limit is
        // applied here.
        const int step = size.step;
        frame.setHandler(QString::fromLatin1(size.action), [window, step, &sources] {
            // While a store item shows, the store's preview is meant.
            if (sources.validStoreSelection() && sources.selectedSet() && sources.selectedSet()->type() != 12) {
                // The store's size is changed instead of the font list's, never both. A selected
                // item of type 12 does not come here and falls through to the font list's preview.
                StorePreview::changePreviewSizeTo(StorePreview::currentPreviewSize() + step);
                return;
            }
            if (PreviewSettingsController *preview = window->previewSettings())
                preview->changePreviewSizeTo(preview->previewSize() + step);
        });
    }

    frame.setHandler(QStringLiteral("editFind:"), [window] {
        // The search field of the list shown, where there is one.
        if (auto *field = window->findChild<QWidget *>(QStringLiteral("searchField"));
            field && field->isVisible()) {
            // The field must be visible as well as present, since one in a hidden part of the
            // window could not show what is typed. Without such a field the command beeps.
            field->setFocus(Qt::ShortcutFocusReason);
            return;
        }
        QApplication::beep();
    });
    frame.setHandler(QStringLiteral("informationCustomize:"), [window] {
        InfoRowCustomisation rows(UserDefaults::standardUserDefaults());
        InfoRowCustomisationDialog dialog(rows, window);
        dialog.exec();
        // The rows are read again after the dialog closes, whichever way it was closed.
        if (InformationPane *pane = window->informationPane())
            pane->refreshAllInfoForCurrent();
    });
    frame.setHandler(QStringLiteral("addNewApplicationSet:"), [window, list] {
        // The editor exists before its window, which needs it, and is then made the window's
        // child, so deleting the window frees both. closed is emitted by the editor itself, so the
        // window goes with deleteLater: deleting at once would destroy the sender in the middle of
        // its signal.
        auto *editor = new ApplicationSetEditor(list);
        auto *editorWindow = new ApplicationSetEditorWindow(editor, window);
        editor->setParent(editorWindow);
        QObject::connect(editor, &ApplicationSetEditor::closed, editorWindow, &QObject::deleteLater);
        editor->runWithSourceItem(nullptr);
    });

    // Tools.
    frame.setHandler(QStringLiteral("refreshFonts:"), [] {
        FontController &engine = FontController::sharedController();
        if (engine.hasFontsThatAreActivatedButNotImported())
            engine._importFontsThatAreActivatedButNotImported();
    });

    // Help: the manuals and pages of the web site.
    frame.setHandler(QStringLiteral("showClientHelp:"), [window] {
        // For version 2.5.1 and a German locale this opens docs/client/2.5/de/Typarium_Linux.pdf
        // below the site's address.
        openPage(window, QStringLiteral("docs/client/%1/%2/Typarium_Linux.pdf").arg(shortVersion(), languageCode()));
    });
    frame.setHandler(QStringLiteral("showWhatsNewSite:"), [window] {
        openPage(window, QStringLiteral("docs/client/%1/%2/WhatsNew.pdf").arg(shortVersion(), languageCode()));
    });
    frame.setHandler(QStringLiteral("showServerClientHelp:"), [window] {
        openPage(window, QStringLiteral("docs/client/%1/%2/Typarium_Server_User_Linux.pdf").arg(shortVersion(), languageCode()));
    });
    frame.setHandler(QStringLiteral("showServerAdminHelp:"), [window] {
        // This manual follows the latest server, so the client's version is left out of its
        // address.
        openPage(window, QStringLiteral("docs/server/latest/%1/Typarium_Server_Admin.pdf").arg(languageCode()));
    });
    frame.setHandler(QStringLiteral("gotoOnlineSupport:"), [window] { openPage(window, QStringLiteral("support")); });
    // An empty page leaves the bare address of the site.
    frame.setHandler(QStringLiteral("visitHomepage:"), [window] { openPage(window, QString()); });
    frame.setHandler(QStringLiteral("showLicense:"), [window] { showLicense(window); });
}
