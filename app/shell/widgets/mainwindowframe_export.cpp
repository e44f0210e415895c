/*
 * Carries out what the window does with the currently focused selection: exporting it, running the
 * preview table's menu commands on it, and showing the badge while fonts are activated. An export
 * starts in fontExport, which takes a snapshot from focusedSelection and hands it to the export
 * sheet; that sheet's signals then open the progress panel and close it again. Menu entries are
 * answered in two places that have to agree, handlesMenuEntry for whether an entry works and
 * previewMenuCommand for what it does. The badge depends on paired calls that raise and lower a
 * shared job counter.
 */
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/mainwindowframeparts.h"

#include "activation/fontcontroller.h"
#include "activation/importupdatetarget.h"
#include "additions/corecontroller.h"
#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "library/prompt.h"
#include "browser/librarycontroller.h"
#include "browser/librarylayout.h"
#include "browser/selectionorder.h"
#include "browser/widgets/batcheditsheet.h"
#include "browser/widgets/importreportsheet.h"
#include "browser/widgets/listoperationsglue.h"
#include "browser/widgets/outlineviews.h"
#include "browser/widgets/panels.h"
#include "browser/widgets/progresssheet.h"
#include "browser/widgets/sourcecells.h"
#include "browser/widgets/sourcelistbadges.h"
#include "browser/widgets/sourcelistconfigurationwindow.h"
#include "browser/widgets/toolbar.h"
#include "browser/widgets/gradient.h"
#include "browser/widgets/conflictviews.h"
#include "browser/widgets/miniwindow.h"
#include "browser/widgets/miniviews.h"
#include "browser/widgets/previewsettingsbar.h"
#include "browser/widgets/previewtableview.h"
#include "browser/widgets/searchfield.h"
#include "browser/minicontroller.h"
#include "browser/previewsettings.h"
#include "browser/previewtablemodel.h"
#include "browser/fileoperations.h"
#include "inspect/previewconfiguration.h"
#include "shell/widgets/exportsheet.h"
#include "inspect/widgets/informationpane.h"
#include "sets/containerexport.h"
#include "sets/fontset.h"
#include "sets/smartsetrefreshhold.h"
#include "browser/sourcescontroller.h"
#include "browser/sourceselectionanswers.h"
#include "library/fontimportreportinfo.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversessions.h"
#include "server/session/vlserversession.h"
#include "shell/appcontroller.h"
#include "additions/windowplacement.h"
#include "additions/userdefaults.h"

#include <QToolButton>
#include <QAction>
#include <cmath>
#include <QApplication>
#include <QFileInfo>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QScreen>
#include <QShortcut>
#include <QSplitterHandle>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTreeView>

using namespace MainWindowFrameParts;

// --- Export ---

ExportController::ExportSelection MainWindowFrame::focusedSelection() const
{
    ExportController::ExportSelection selection;
    QWidget *focus = commandTarget();
    // The branches compare widget pointers, so the order matters only between the built-in lists
    // and the registered ones. A null or unknown focus ends in the last branch and is answered
    // with the library list's selection.
    if (focus == m_sourceView) {
        selection.focus = ExportController::ExportSelection::Focus::SourceList;
        selection.selectedItem = m_sources->selectedSet();
        // With no source item selected the focus is still reported as the source list, but
        // containers and faces stay empty.
        if (selection.selectedItem) {
            selection.containers = selection.selectedItem->containers();
            for (const FontContainerPtr &container : selection.containers)
                for (const FontPtr &font : container->fonts())
                    selection.fontsForImages.append(font);
        }
    } else if (focus == m_previewTable) {
        // The faces come from the table while the containers come from the library list, so with
        // one face picked in the table the containers still cover the list's whole selection.
        selection.focus = ExportController::ExportSelection::Focus::PreviewTable;
        selection.fontsForImages = m_previewTable->selectedFonts();
        selection.containers = m_library->selectedContainers();
    } else if (const auto provider = m_exportSelectionProviders.value(focus)) {
        // A registered provider fills the entire structure, its focus value included; nothing set
        // here is kept. A widget without an entry yields an empty function, which tests false and
        // falls through.
        selection = provider();
    } else {
        selection.focus = ExportController::ExportSelection::Focus::LibraryList;
        selection.fontsForImages = m_library->selectedFonts();
        selection.containers = m_library->selectedContainers();
        const QModelIndexList rows = m_fontView->selectionModel()->selectedRows();
        // The title is given for exactly one selected row. With three rows the count is 3 and the
        // title stays at its default.
        selection.selectedRowCount = int(rows.size());
        if (rows.size() == 1)
            selection.selectedRowTitle = rows.first().data().toString();
    }
    return selection;
}

void MainWindowFrame::fontExport()
{
    if (attachedSheet()) {
        QApplication::beep();
        return;
    }
    // Taken before the sheet exists or opens, because the answer depends on which widget has the
    // focus.
    const ExportController::ExportSelection selection = focusedSelection();
    // The sheet is made once and used again for later exports, so its signals are connected only
    // here; connecting on each call would open and stop the panel several times per export.
    if (!m_exportSheet) {
        m_exportSheet = new ExportSheet(this);
        m_exportSheet->setWindowModality(Qt::WindowModal);
        connect(m_exportSheet, &ExportSheet::exportStarted, this,
                [this](const QString &message) { startExportPanel(message); });
        connect(m_exportSheet, &ExportSheet::exportFinished, this, &MainWindowFrame::stopExportAction);
    }
    m_sheet = m_exportSheet.data();
    m_exportSheet->startExport(selection);
    validateAll();
}

// One provider is held per widget: registering the same widget again replaces the earlier one.
void MainWindowFrame::setExportSelectionProvider(QWidget *focus,
                                                 std::function<ExportController::ExportSelection()> provider)
{
    m_exportSelectionProviders.insert(focus, std::move(provider));
}

bool MainWindowFrame::startExportPanel(const QString &message)
{
    if (attachedSheet())
        return false;
    auto *sheet = new ProgressSheet(message, this);
    sheet->cancelButton()->setVisible(true);
    // Cancel first stops the sheet's export, then closes the panel itself, so the panel goes away
    // without waiting for the sheet to report an end.
    connect(sheet, &ProgressSheet::cancelRequested, this, [this] {
        if (m_exportSheet)
            m_exportSheet->stopExport();
        stopExportAction();
    });
    // Remembered before it is opened, so that stopExportAction can find it. The pointer is guarded
    // and clears itself if the dialog is deleted.
    m_exportPanel = sheet;
    return beginSheet(sheet);
}

// Reached both from Cancel and from the normal end of an export. A second call finds no panel and
// only repeats the stop and the validation.
void MainWindowFrame::stopExportAction()
{
    FileManager::stopCopyThread();
    if (m_exportPanel)
        m_exportPanel->done(QDialog::Accepted);
    m_exportPanel = nullptr;
    validateAll();
}

void MainWindowFrame::setShowFontStoreMenu(bool show)
{
    // The action stays in the menu bar and is only hidden, so it can be found by its tag and shown
    // again.
    if (QAction *store = actionWithTag(kStoreMenuTag))
        store->setVisible(show);
}

void MainWindowFrame::showFontActionStatus(qint64 count, int type)
{
    // Counted before the preference is read, since removeFontActionStatus lowers the counter
    // regardless of it. Counting only shown badges would unbalance the two when the preference is
    // off or changes during a job.
    ++m_statusJobs;
    if (!UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showStatusInFontList")))
        return;
    // A newer job replaces the badge of the one before; deleting a null pointer does nothing, and
    // the guarded pointer clears itself.
    delete m_statusView;
    auto *badge = new FontActionStatusView(m_contentContainer);
    badge->setObjectName(QStringLiteral("fontActionStatusView"));
    // Clicks pass through the badge to the list beneath it.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->createBadgeFor(count, type);
    // Over the list area, below the strip at the top.
    badge->setGeometry(m_contentContainer->rect().adjusted(0, m_topBorder->height(), 0, 0));
    // A child added to a window already on screen stays hidden until shown, and raising it puts it
    // above its siblings.
    badge->show();
    badge->raise();
    m_statusView = badge;
}

void MainWindowFrame::removeFontActionStatus()
{
    if (m_statusJobs > 0)
        --m_statusJobs;
    // With two overlapping jobs the counter goes 2, 1, 0, and the badge is deleted at 0. The guard
    // above keeps a surplus call from taking it below zero.
    if (m_statusJobs == 0)
        delete m_statusView;
}

QWidget *MainWindowFrame::fontActionStatusView() const { return m_statusView; }

namespace {

// Entries that previewMenuCommand handles in a branch of its own. A branch added there needs its
// name here too, or handlesMenuEntry answers false for it unless a handler of that name exists.
const char *const kOwnPreviewCommands[] = {"info", "menuPrintSelectedFonts", "menuExportSelectedPreviewFonts",
                                           "batchComment", "menuAddSelectionToSet", "edit", "menuMoveToTrash",
                                           "menuDelete"};

} // namespace

bool MainWindowFrame::handlesMenuEntry(const QString &menuName, const QString &action) const
{
    if (action.isEmpty())
        return false;
    if (menuName == QLatin1String("fontListMenu"))
        return m_listGlue->handlesFontMenuCommand(action);
    if (menuName == QLatin1String("sourceListMenu") || menuName == QLatin1String("addSourceMenu"))
        return m_listGlue->handlesSourceMenuCommand(action);
    if (menuName == QLatin1String("previewTableMenu")) {
        // Menu entries carry bare names while handlers are registered with a trailing colon, so
        // "foo" is looked up as "foo:". This matches the last branch of previewMenuCommand.
        if (PreviewTableView::handlesMenuEntry(action) || hasHandler(action + QLatin1Char(':')))
            return true;
        // Printing is the one own command that also needs a registered handler; without "print:"
        // its entry counts as unhandled.
        for (const char *own : kOwnPreviewCommands)
            if (action == QLatin1String(own))
                return action != QLatin1String("menuPrintSelectedFonts") || hasHandler(QStringLiteral("print:"));
    }
    return false;
}

void MainWindowFrame::previewMenuCommand(const QString &action, int tag)
{
    // Each owning container is listed once, in order of first appearance: two faces of A and one
    // of B give A, B. Faces without a container are skipped here but remain in the face list used
    // for the comment sheet.
    const FontList fonts = m_previewTable->selectedFonts();
    FontContainerList containers;
    for (const FontPtr &font : fonts)
        if (const FontContainerPtr owner = font->container(); owner && !containers.contains(owner))
            containers.append(owner);
    if (action == QLatin1String("info")) {
        runEntryCommand(QStringLiteral("fontGetInfo:"));
    } else if (action == QLatin1String("menuPrintSelectedFonts")) {
        // The menu enabled its item from the lines it was opened on.
        if (const auto print = m_handlers.value(QStringLiteral("print:")))
            print();
    } else if (action == QLatin1String("menuExportSelectedPreviewFonts")) {
        runEntryCommand(QStringLiteral("fontExport:"));
    } else if (action == QLatin1String("batchComment")) {
        openBatchSheetForFonts(fonts, BatchEditSheet::Comment);
    } else if (action == QLatin1String("menuAddSelectionToSet")) {
        // The tag of the menu entry tells which set was chosen.
        if (!m_listGlue->addToSet(tag, containers))
            QApplication::beep();
    } else if (action == QLatin1String("edit")) {
        runEntryCommand(QStringLiteral("showPreferences:"));
    } else if (action == QLatin1String("menuMoveToTrash") || action == QLatin1String("menuDelete")) {
        const QString root = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("fontFolderLocation"));
        // The two commands differ only in the flag that is true for "menuDelete". The callback
        // takes the leaving containers out of the library's root item, empties the list's
        // selection and then removes them from the font controller.
        const FontFileOperations::RemovalResult result = FontFileOperations::removeContainers(
            Prompt::current(), containers, action == QLatin1String("menuDelete"),
            [this](const FontContainerList &leaving) {
                m_library->removeContainersFromRootItem(leaving);
                m_library->setSelectedRows({});
                FontController::sharedController().removeContainers(leaving, true);
                return true;
            },
            root);
        // Both outcomes can occur in one run: the source list is reloaded for what was removed,
        // and the alert lists the titles that failed.
        if (!result.removed.isEmpty())
            m_sources->reloadData();
        if (!result.failed.isEmpty())
            Prompt::current().alert(localizedString("Warning"),
                                    FontFileOperations::listingOfTitles(result.failed), {localizedString("OK")},
                                    Prompt::Style::Critical);
    } else {
        // An entry without a branch above runs as the command of the same name with a colon added.
        runEntryCommand(action + QLatin1Char(':'));
    }
}
