/*
 * Turns a list of paths into one action and carries it out. openFiles() gathers the state of the
 * application, decideOpenFiles() picks the action from that state alone, and the list is then
 * queued, refused, handed to a window or imported. Two stores hold back files that come too early:
 * one list from before the end of start-up, which startupDone() opens, and the lists that arrive
 * while a window is handling a file, which handOver() sends round again. An import goes to the
 * selected server or to the local library, depending on the selection at that moment.
 */
#include "shell/documentopener.h"

#include "activation/fontcontroller.h"
#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "browser/librarycontroller.h"
#include "browser/serverseam.h"
#include "browser/sourcescontroller.h"
#include "server/connection/vlservercontroller.h"
#include "shell/menucommands.h"
#include "shell/appcontroller.h"
#include "additions/userdefaults.h"

#include <QFileInfo>
#include <QMetaObject>

#include <utility>

namespace {

// Only the part after the last dot counts: "Set.old.TPX" gives "tpx".
QString lowerSuffix(const QString &path) { return QFileInfo(path).suffix().toLower(); }

bool isLocalServerSelection(int type)
{
    switch (type) {
    case 101: case 110: case 111: case 112: case 120: case 121:
        return true;
    default:
        return false;
    }
}

} // namespace

bool isDocumentExtension(const QString &extension)
{
    // The entries must be lower case, because the extension is lowered before the lookup.
    static const QStringList kinds = {
        QStringLiteral("rtf"),  QStringLiteral("rtfd"), QStringLiteral("pdf"),
        QStringLiteral("eps"),  QStringLiteral("svg"),  QStringLiteral("svgz"),
        QStringLiteral("pages"), QStringLiteral("indd"), QStringLiteral("idml"),
        QStringLiteral("icml"), QStringLiteral("icmt"), QStringLiteral("ai"),
        QStringLiteral("key")};
    return kinds.contains(extension.toLower());
}

bool isDocumentList(const QStringList &paths)
{
    // Two PDF files are therefore no document list and go through the same tests as a list of
    // fonts.
    return paths.size() == 1 && isDocumentExtension(lowerSuffix(paths.first()));
}

// The order of the tests is the rule: start-up comes before everything, then the refusals, then
// the kinds known by their extension, and the ban on imports last. The function touches nothing
// outside its arguments.
OpenFilesDecision decideOpenFiles(const QStringList &paths, const OpenFilesState &state)
{
    OpenFilesDecision decision;
    if (state.isStartingUp) {
        decision.action = state.hasQueuedList ? OpenFilesAction::Drop : OpenFilesAction::Queue;
        return decision;
    }
    decision.isDocument = isDocumentList(paths);
    // A document passes although the library is hidden, but an attached sheet refuses documents as
    // well.
    if ((!state.serversShowLibrary && !decision.isDocument) || state.sheetAttached) {
        decision.action = OpenFilesAction::Refuse;
        return decision;
    }
    // These kinds are recognized only when they come alone; two "tpxconfig" files fall through to
    // the import. They are tested before the ban on imports, which therefore does not stop them.
    if (paths.size() == 1) {
        const QString suffix = lowerSuffix(paths.first());
        if (suffix == QLatin1String("tpxconfig") || suffix == QLatin1String("tpx")) {
            decision.action = OpenFilesAction::ImportConfiguration;
            return decision;
        }
        if (suffix == QLatin1String("tpxbackup")) {
            decision.action = OpenFilesAction::LoadBackup;
            return decision;
        }
        if (suffix == QLatin1String("tpxprinttempl")) {
            decision.action = OpenFilesAction::ImportPrintTemplate;
            return decision;
        }
    }
    // A single document gets past the ban, since importFontsToNewSet() offers to scan it and does
    // not load it as a font.
    if (state.serversDisableImport && !decision.isDocument) {
        decision.action = OpenFilesAction::RefuseImportForbidden;
        return decision;
    }
    decision.selectLibraryFirst = isLocalServerSelection(state.selectedType);
    decision.action = OpenFilesAction::Import;
    return decision;
}

DocumentOpener::DocumentOpener(QObject *parent) : QObject(parent) {}

// The pointers are kept but not owned: both objects must outlive their use here, or be replaced by
// another call.
void DocumentOpener::setLists(SourcesController *sources, LibraryController *library)
{
    m_sources = sources;
    m_library = library;
}

void DocumentOpener::openFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // A window that took a file waits for the user: what comes meanwhile waits behind it,
    // rather than opening a second such window over it.
    if (m_handingOver) {
        m_behindHandOver.append(paths);
        return;
    }
    OpenFilesState state;
    // Until the lists exist the files wait like those of start-up.
    state.isStartingUp =
        !m_startupDone || AppController::sharedController().isStartingUp() || !m_sources;
    // This matters only during start-up, where it makes a second list be dropped; afterwards the
    // old list may stay set without harm.
    state.hasQueuedList = !m_filesToProcessFirst.isEmpty();
    state.serversShowLibrary = ServerListener::sharedController().showLibrary();
    // Without a function to ask, no sheet counts as attached.
    state.sheetAttached = m_sheetAttached && m_sheetAttached();
    if (m_sources) {
        if (const SourceItemPtr selected = m_sources->selectedSet())
            state.selectedType = selected->type();
    }
    const OpenFilesDecision decision = decideOpenFiles(paths, state);
    Prompt &prompt = Prompt::current();
    switch (decision.action) {
    case OpenFilesAction::Queue:
        // The list is kept whole and opened by startupDone().
        m_filesToProcessFirst = paths;
        return;
    case OpenFilesAction::Drop:
    case OpenFilesAction::Refuse:
        prompt.beep();
        return;
    case OpenFilesAction::RefuseImportForbidden:
        prompt.alert(localizedString("Error"),
                     localizedString("You do not have permission to import fonts into the local "
                                     "library. Contact your system administrator for "
                                     "assistance."),
                     {localizedString("OK")}, Prompt::Style::Critical);
        return;
    case OpenFilesAction::ImportConfiguration:
        // Its sheet opens on the main window.
        if (importConfiguration)
            emit raiseMainWindow();
        handOver(importConfiguration, paths.first());
        return;
    case OpenFilesAction::LoadBackup:
        handOver(loadBackup, paths.first());
        return;
    case OpenFilesAction::ImportPrintTemplate:
        handOver(importPrintTemplate, paths.first());
        return;
    case OpenFilesAction::Import:
        break;
    }
    // The selection has to change before the import, because importFontsToNewSet() reads it anew
    // to choose between a server and the local library.
    if (decision.selectLibraryFirst && m_sources)
        m_sources->selectLibrary();
    importFontsToNewSet(paths, ImportIntoNewSets, nullptr, true);
}

void DocumentOpener::handOver(const std::function<void(const QString &)> &window,
                              const QString &path)
{
    // The flag is up only while the window's function runs. If that function runs an event loop,
    // openFiles() can be entered again from it, and sees by the flag that it must put its list
    // aside.
    if (window) {
        m_handingOver = true;
        window(path);
        m_handingOver = false;
        // The store is emptied before the lists are sent on, so a list put aside later is not sent
        // twice. They are posted and not opened directly: with lists A and B waiting, A is opened
        // from the event loop after this call has returned, then B. If A opens a window of its
        // own, B is put aside again.
        const QList<QStringList> waiting = std::exchange(m_behindHandOver, {});
        for (const QStringList &paths : waiting)
            QMetaObject::invokeMethod(this, [this, paths] { openFiles(paths); }, Qt::QueuedConnection);
        return;
    }
    // The window that takes this kind of file is not part of this build.
    Prompt::current().alert(
        localizedString("Error"),
        localizedString("Typarium cannot open \"%1\" here.").arg(QFileInfo(path).fileName()),
        {localizedString("OK")}, Prompt::Style::Critical);
}

void DocumentOpener::startupDone()
{
    // The flag must be set before openFiles() runs, and the lists must be there and AppController
    // past its start-up. Otherwise the queued list would be judged as a second one during start-up
    // and dropped with a beep.
    m_startupDone = true;
    if (!m_filesToProcessFirst.isEmpty()) {
        emit raiseMainWindow();
        // The list stays set; a later list is judged on its own.
        const QStringList queued = m_filesToProcessFirst;
        openFiles(queued);
    }
}

// The selection is read here and decides, together with the kind, where the fonts go. False comes
// back for a document even when its scan was started, because nothing was imported by this call.
bool DocumentOpener::importFontsToNewSet(const QStringList &paths, int kind,
                                         const FontFormatFilter *filter,
                                         bool showSingleFontIfAlreadyImported)
{
    SourceItemPtr selected = m_sources ? m_sources->selectedSet() : SourceItemPtr();
    // With nothing selected the type is -1, as in OpenFilesState.
    const int type = selected ? selected->type() : -1;
    const bool toServer = isServerItemType(type);
    QStringList list = paths;
    if (list.size() == 1) {
        if (isDocumentList(list)) {
            const int answer = Prompt::current().alert(
                localizedString("Warning"),
                localizedString(
                    "The file you selected is not a font. It is a document. If you click "
                    "\"Scan\", Typarium will scan the file and try to identify embedded "
                    "fonts.\nThe following files can be scanned: rtf, rtfd, pdf, eps, svg, "
                    "svgz, pages, key, indd (CS2 or later), idml, icml, icmt and ai (CS3 or "
                    "later)."),
                {localizedString("Scan"), localizedString("Cancel")}, Prompt::Style::Critical);
            // Answer 0 is the first button, "Scan".
            if (answer == 0 && scanDocuments)
                scanDocuments(list);
            return false;
        }
        // An empty result means there is no other path to use, and the path as given is kept.
        const QString resolved = FileManager::resolveFontpathIfLWFNOrTpxfont(list.first());
        if (showSingleFontIfAlreadyImported && !toServer) {
            const QString lookup = resolved.isEmpty() ? list.first() : resolved;
            // A single font the local library already has is shown in the list and not loaded a
            // second time.
            if (const FontContainerPtr container =
                    FontController::sharedController().containerForPath(lookup))
                return _showContainerInTpx(container);
        }
        if (!resolved.isEmpty())
            list = {resolved};
    }
    if (toServer) {
        // The selected server takes the files: into the selected set, into its library only,
        // or into a new set (under the selected folder for kind 2).
        ServerSeam &servers = ServerSeam::current();
        if (kind == ImportIntoSelectedItem && type == 120)
            return servers.uploadFilesToServer(list, filter, selected, selected, false, {}, nullptr);
        if (kind == ImportIntoLibrary)
            return servers.uploadFilesToServer(list, filter, selected, nullptr, false, {}, nullptr);
        // The new set is named after the file when there is just one. Kind 2 also arrives here
        // when the selected item is not of type 120.
        const QString title = list.size() == 1 ? FileManager::specialDisplayNameAtPath(list.first())
                                                : localizedString("Untitled Server Set");
        return servers.uploadFilesToServer(list, filter, selected, nullptr, true, title,
                                           kind == ImportIntoSelectedItem ? selected : nullptr);
    }
    const bool perFolder =
        UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("importCreateMultipleFolders"));
    SourceItemPtr set;
    switch (kind) {
    case ImportIntoLibrary:
        break;
    case ImportIntoNewSets:
        // With an item of type 7 selected the fonts go to its parent, so that the import lands
        // beside that item; otherwise normalSetsSet() takes them.
        if (selected && type == 7 && selected->parent())
            set = selected->parent()->sharedItem();
        else if (m_sources)
            set = m_sources->normalSetsSet();
        break;
    case ImportIntoSelectedItem:
        set = selected;
        break;
    default:
        return true;
    }
    return FontController::sharedController().loadFontsForPaths(list, set, nullptr, filter, perFolder);
}

bool DocumentOpener::_showContainerInTpx(const FontContainerPtr &container)
{
    if (!m_sources || !m_library)
        return false;
    const SourceItemPtr selected = m_sources->selectedSet();
    const int type = selected ? selected->type() : -1;
    // The selection stays when it already shows the font: type 1 is taken to do so without a look,
    // the other listed types only if the font list holds the container. In the remaining cases the
    // library is selected.
    const bool keeps = type == 1
                       || ((type == 6 || type == 7 || type == 8 || type == 20 || type == 21)
                           && m_library->containsContainer(container.get()));
    if (!keeps) {
        m_sources->selectLibrary();
        // Asked again after the switch, because the list may still lack the container; nothing can
        // be scrolled to then.
        if (!m_library->containsContainer(container.get())) {
            Prompt::current().beep();
            return false;
        }
    }
    m_library->selectAndScrollToContainer(container);
    emit raiseMainWindow();
    return true;
}
