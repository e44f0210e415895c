/*
 * Connects the window's set commands to the editors and panels that carry them out. Handlers
 * registered by name look at the current selection where they need it and open a sheet, the
 * application-set editor or the classification panel. When a smart-set or import sheet is
 * accepted, its handler brings the source list up to date. The object is a child of the window's
 * widget, and the source and library controllers it refers to must stay alive as long as it can be
 * called.
 */
#include "sets/widgets/setscommands.h"

#include "additions/localization.h"
#include "additions/widgets/commandwindow.h"
#include "additions/notificationcenter.h"
#include "library/prompt.h"
#include "browser/applicationseteditor.h"
#include "browser/librarycontroller.h"
#include "browser/serverseam.h"
#include "sets/widgets/applicationseteditorwindow.h"
#include "browser/sourcescontroller.h"
#include "sets/smartgroupcontroller.h"
#include "sets/widgets/classificationoutlines.h"
#include "sets/widgets/configurationimportsheet.h"
#include "sets/widgets/smartseteditor.h"

#include <QApplication>
#include <QTreeView>
#include <QVBoxLayout>

SetsCommands::SetsCommands(CommandWindow &frame, SourcesController &sources,
                           LibraryController &library)
    : QObject(frame.windowWidget()), m_frame(frame), m_sources(sources), m_library(library)
{
    frame.setHandler(QStringLiteral("addNewSmartGroup:"), [this] { openSmartSetEditor(nullptr); });
    // The list's menus edit the selected smart set.
    frame.setHandler(QStringLiteral("editSmartGroup:"), [this] {
        // With no selection, or one that is not a FontSet, the cast gives null and the command
        // does nothing.
        const auto set = std::dynamic_pointer_cast<FontSet>(m_sources.selectedSet());
        if (set && set->type() == SourceItemTypeSmartSet)
            openSmartSetEditor(set);
        // A server's smart set is saved by its server.
        if (set && set->type() == SourceItemTypeServerSmartSet && set->hasWritePermissions())
            if (SmartSetEditor *editor = openSmartSetEditor(set))
                editor->setSaver([set](const QString &title, const SmartGroupRuleDicts &rules, bool matchAll) {
                    return std::dynamic_pointer_cast<FontSet>(
                        ServerSeam::current().saveServerSmartSet(set, title, rules, matchAll));
                });
    });
    // Smart sets are worked out on a worker: the lists follow when it is done, so that a new
    // or changed smart set shows its members at once.
    SmartGroupController::sharedController().setViewRefresher([this] {
        // The outline is refreshed only while a smart set is selected, since its members may have
        // changed; otherwise a repaint of the source list is enough.
        const SourceItemPtr shown = m_sources.selectedSet();
        if (shown && shown->type() == SourceItemTypeSmartSet)
            m_sources.refreshLibraryOutline();
        if (QTreeView *list = m_frame.sourceView())
            list->viewport()->update();
    });
    frame.setHandler(QStringLiteral("classifyFonts:"),
                     [this] { showClassificationPanel(m_library.selectedFonts()); });
    // The application-set editor: a new set from the menus, the selected one from the list.
    m_applicationSets = new ApplicationSetEditor(&sources, this);
    m_applicationSetWindow = new ApplicationSetEditorWindow(m_applicationSets, frame.windowWidget());
    m_applicationSetWindow->setObjectName(QStringLiteral("applicationSetEditor"));
    // Escape or the window's close button end the editing as Cancel does.
    connect(m_applicationSetWindow, &QDialog::rejected, m_applicationSets, [this] {
        // The check keeps a dialog that closes after the editing has ended from cancelling it a
        // second time.
        if (m_applicationSets->isOpen())
            m_applicationSets->cancel();
    });
    frame.setHandler(QStringLiteral("addNewApplicationSet:"), [this] { openApplicationSetEditor(nullptr); });
    frame.setHandler(QStringLiteral("menuEditApplicationSet:"), [this] {
        const auto set = std::dynamic_pointer_cast<FontSet>(m_sources.selectedSet());
        if (set && set->type() == SourceItemTypeApplicationSet)
            openApplicationSetEditor(set);
    });
    // The selected faces are gathered only for a panel that shows them.
    connect(&library, &LibraryController::classificationPanelRequested, this, [this](bool onlyIfVisible, bool) {
        if (!onlyIfVisible || (m_panel && m_panel->isVisible()))
            showClassificationPanel(m_library.selectedFonts(), onlyIfVisible);
    });
}

// The refresher captured this object, while the controller that holds it is shared. Clearing it
// prevents a later call into a deleted object.
SetsCommands::~SetsCommands()
{
    // The lists go with the window.
    SmartGroupController::sharedController().setViewRefresher({});
}

SourceItemPtr SetsCommands::smartSetDestination(const SourceItemPtr &selected, const SourceItemPtr &sets)
{
    if (!selected)
        return sets;
    // A selection of type 8 is itself the destination. Types 6 and 7 give their parent, so a new
    // set lands beside them, or the passed sets item if they have none. The types from 101 to 122
    // listed here give null, which makes openSmartSetEditor() beep and open nothing.
    switch (selected->type()) {
    case 8:
        return selected;
    case 6:
    case 7:
        return selected->parent() ? selected->parent()->sharedItem() : sets;
    case 101: case 110: case 112: case 120: case 121: case 122:
        return nullptr;
    default:
        return sets;
    }
}

SmartSetEditor *SetsCommands::openSmartSetEditor(const FontSet::Ptr &editing)
{
    const SourceItemPtr sets = m_sources.normalSetsSet();
    // An edited set keeps its own parent as the destination; the selection decides only for a new
    // one.
    const SourceItemPtr destination =
        editing ? (editing->parent() ? editing->parent()->sharedItem() : sets)
                : smartSetDestination(m_sources.selectedSet(), sets);
    if (!destination || m_frame.attachedSheet()) {
        QApplication::beep();
        return nullptr;
    }
    auto *editor = new SmartSetEditor(sets.get(), destination.get(), editing, m_frame.windowWidget());
    if (!m_frame.beginSheet(editor))
        return nullptr;
    // The editor was given a plain pointer to the destination; the shared pointer copied into this
    // lambda keeps that item alive while the sheet is open.
    connect(editor, &QDialog::accepted, this, [this, editor, destination] {
        const FontSet::Ptr saved = editor->savedSet();
        // Reloading comes first so that the list knows the saved set, and the destination is
        // expanded before the set is selected so that its row can be seen.
        m_sources.reloadData();
        if (saved) {
            m_sources.setExpanded(destination, true);
            m_sources.selectItem(saved);
        }
        NotificationCenter::defaultCenter().postNotification(QStringLiteral("SourceItemContentDidChange"));
    });
    return editor;
}

void SetsCommands::openApplicationSetEditor(const FontSet::Ptr &editing)
{
    // One application-set editor is reused for all runs, so a second cannot begin while the first
    // is open.
    if (m_applicationSets->isOpen() || m_frame.attachedSheet()) {
        QApplication::beep();
        return;
    }
    m_applicationSets->runWithSourceItem(editing);
}

QDialog *SetsCommands::openConfigurationImport(const QString &folder)
{
    auto *sheet = new ConfigurationImportSheet(folder, m_frame.windowWidget());
    if (!m_frame.beginSheet(sheet))
        return nullptr;
    connect(sheet, &QDialog::accepted, this, [this, sheet] {
        const ConfigurationImport::Options options = sheet->options();
        const ConfigurationImport::Result result = sheet->result();
        if (options.touchesSets()) {
            m_sources.reloadSetsFromDatabase(options.applicationSets);
            NotificationCenter::defaultCenter().postNotification(
                QStringLiteral("SourceItemContentDidChange"));
        }
        m_sources.refreshLibraryOutline();
        if (!result.needsRestart)
            return;
        // The first test asks whether the result carries a login setting at all, not whether it is
        // on, so a stored false is applied too.
        if (result.openAtLogin && setOpenAtLogin)
            setOpenAtLogin(*result.openAtLogin);
        Prompt::current().alert(localizedString("Warning"),
                                localizedString("A restart of Typarium is required for all "
                                                "changes to apply."),
                                {localizedString("Restart")});
        // The alert has a single answer, so its result is not looked at, and the restart follows
        // if a callback has been set.
        if (restart)
            restart();
    });
    return sheet;
}

ClassificationPanel *SetsCommands::classificationPanel() const
{
    return m_panel;
}

void SetsCommands::showClassificationPanel(const FontList &fonts, bool onlyIfVisible)
{
    if (!m_panel) {
        if (onlyIfVisible)
            return;
        m_panel = new ClassificationPanel(m_frame.windowWidget());
        m_panel->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // A hidden panel keeps its old fonts; the next request that may open it hands over the current
    // ones.
    if (onlyIfVisible && !m_panel->isVisible())
        return;
    m_panel->setFontsToClassify(fonts);
    // A request without fonts does not bring up the panel, though one already on screen has just
    // been updated to show its hint.
    if (!onlyIfVisible && !fonts.isEmpty()) {
        m_panel->show();
        m_panel->raise();
        m_panel->activateWindow();
    }
}
