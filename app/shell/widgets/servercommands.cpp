/*
 * Joins the main window, the source list and the preferences to the server sessions.
 * installServerCommands builds four adapters (keychain logins, edits of server items, font
 * downloads, the download sheet), keeps them in function statics and registers bare pointers to
 * them. It then sets the hooks through which sessions report back to the list, and the window's
 * handlers for the server commands. A command finds its session from the selected item, asks the
 * server first and changes the list only after the server agreed, often by reloading and looking
 * the item up again by its id. startServers follows once the hooks are in place; endServerSessions
 * logs out, closes windows and then detaches the hooks, the credentials, the editing and the font
 * access.
 */
#include "additions/notificationcenter.h"
#include "shell/widgets/servercommands.h"

#include "additions/localization.h"
#include "activation/fontcontroller.h"
#include "browser/serverfontaccess.h"
#include "browser/previewtablemodel.h"
#include "browser/serverpreviews.h"
#include "browser/serverseam.h"
#include "inspect/previewconfiguration.h"
#include "server/connection/vlservercontroller.h"
#include "browser/sourcescontroller.h"
#include "library/fontcontainer.h"
#include "library/fontimportreportinfo.h"
#include "fontfile/fontformatfilter.h"
#include "library/prompt.h"
#include "server/admin/widgets/adminconsolewindow.h"
#include "server/admin/widgets/licenseinfosheet.h"
#include "server/admin/widgets/serveradminwindow.h"
#include "browser/librarycontroller.h"
#include "browser/minicontroller.h"
#include "server/admin/widgets/sourcerightssheet.h"
#include "server/session/vlcredentialstore.h"
#include "server/session/vlserverpreviews.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "server/session/vlserveruploader.h"
#include "server/session/widgets/serversessionwindows.h"
#include "server/session/widgets/uploadsheets.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "sets/widgets/smartseteditor.h"
#include "additions/keychain.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/preferencescontroller.h"
#include "browser/widgets/progresssheet.h"
#include "inspect/informationrow.h"
#include "inspect/infowindowmanager.h"
#include "inspect/widgets/informationpane.h"
#include "activation/fontcontroller.h"
#include "additions/stringadditions.h"
#include "server/connection/vlrights.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <mutex>

namespace {

// Saved server logins live in the application's keychain: service "Typarium Server",
// accounts "USER_" and "PASSWORD_" with the server's identifier.
class KeychainCredentials : public VLCredentialStore
{
public:
    QString userForServer(const QString &id) override { return Keychain::getUserForServer(id); }
    QString passwordForServer(const QString &id) override { return Keychain::getPasswordForServer(id); }
    // The value comes first and the server's identifier second. Both are QString, so a swapped
    // pair would still compile and would file the login under the wrong account.
    void setUserForServer(const QString &user, const QString &id) override { Keychain::setUserForServer(user, id); }
    void setPasswordForServer(const QString &password, const QString &id) override
    {
        Keychain::setPasswordForServer(password, id);
    }
    void deleteUserForServer(const QString &id) override { Keychain::deleteUserForServer(id); }
    void deletePasswordForServer(const QString &id) override { Keychain::deletePasswordForServer(id); }
};

// Answers null both for an item without a session and for a session that is logged out, so callers
// need one test only. The pointer is borrowed: callbacks that run later keep it in a QPointer or
// look the session up again.
VLServerSession *liveSession(const SourceItem *item)
{
    VLServerSession *session = VLServerSessions::shared().sessionForItem(item);
    return session && session->isLoggedIn() ? session : nullptr;
}

// Runs a request of the session under a progress sheet of the window whose Cancel ends the wait.
bool underCancellableSheet(MainWindowFrame *window, VLServerSession &session, const QString &message,
                           const std::function<bool()> &work)
{
    // Stays null when there is no window, when the window already shows a sheet or when it refuses
    // this one. The work then runs all the same, only without a sheet and its Cancel button.
    QPointer<ProgressSheet> sheet;
    if (window && !window->attachedSheet()) {
        auto *made = new ProgressSheet(message, window);
        made->cancelButton()->setVisible(true);
        // Cancel can arrive while the request waits, so the button's handler holds the session
        // weakly and does nothing once it is gone.
        const QPointer<VLServerSession> guarded(&session);
        QObject::connect(made, &ProgressSheet::cancelRequested, made, [guarded] {
            // A removal of fonts waits as downloads do, a removal of a set as the user's requests do.
            if (guarded) {
                guarded->cancelDataTransfer();
                guarded->cancelWait();
            }
        });
        if (window->beginSheet(made))
            sheet = made;
    }
    // The sheet has to be up before this call, since the request is waited for in here and Cancel
    // must be reachable meanwhile. Afterwards the QPointer is tested again, because the sheet may
    // have been destroyed during the wait.
    const bool done = session.cancellable(work);
    if (sheet)
        sheet->done(QDialog::Accepted);
    if (window)
        window->validateAll();
    return done;
}

// The two places that can take a new set: a server's top item (101) and a server folder (121). A
// null item answers false, so the result of a failed lookup can be passed in directly.
bool isServerFolderOrRoot(const SourceItem *item)
{
    return item && (item->type() == 101 || item->type() == 121);
}

// The progress of the downloads the user asked for: a sheet on the main window that counts
// the fonts and cancels before the next one.
class ServerDownloadSheet : public VLDownloadProgress
{
public:
    explicit ServerDownloadSheet(QPointer<MainWindowFrame> window) : m_window(std::move(window)) {}

    // May be called again while its sheet is up: the sheet is reused and only its texts and range
    // change. A call with 0 shows a busy bar, a following call with 12 turns it into "0 / 12", and
    // an update with 5 then shows "5 / 12".
    void beginFontFileDownload(qint64 fonts) override
    {
        if (!m_window)
            return;
        if (!m_sheet) {
            auto *sheet = new ProgressSheet(localizedString("Preparing download..."), m_window);
            sheet->setObjectName(QStringLiteral("serverDownloadSheet"));
            // The sheet serves downloads of whichever session runs them and keeps no pointer to
            // one. Cancel therefore goes to every session, looked up at the moment of the click,
            // so sessions that came or went meanwhile do no harm.
            QObject::connect(sheet, &ProgressSheet::cancelRequested, sheet, [] {
                for (VLServerSession *session : VLServerSessions::shared().sessions())
                    session->cancelDataTransfer();
            });
            if (!m_window->beginSheet(sheet))
                return;
            // Remembered only after the window took the sheet. When it is refused, m_sheet stays
            // null, updates return at once and the download goes on without a display.
            m_sheet = sheet;
        }
        m_maximum = fonts;
        m_sheet->cancelButton()->setVisible(true);
        m_sheet->subInfoLabel()->setVisible(true);
        if (fonts > 0) {
            m_sheet->titleLabel()->setText(localizedString("Downloading..."));
            // QProgressBar counts in int while the number of fonts is a qint64, so the range is
            // capped at INT_MAX. The label and m_maximum keep the full number.
            m_sheet->progressBar()->setRange(0, int(qMin<qint64>(fonts, INT_MAX)));
            m_sheet->progressBar()->setValue(0);
            m_sheet->subInfoLabel()->setText(QStringLiteral("0 / %1").arg(fonts));
            m_sheet->cancelButton()->setEnabled(true);
        } else {
            // The server is being asked which fonts come: Cancel ends that wait too.
            m_sheet->titleLabel()->setText(localizedString("Preparing download..."));
            // A range of 0 to 0 is Qt's busy indicator: the bar moves without claiming a share of
            // work done.
            m_sheet->progressBar()->setRange(0, 0);
            m_sheet->subInfoLabel()->clear();
            m_sheet->cancelButton()->setEnabled(true);
        }
        // repaint() draws at once, where update() would wait for the event loop, which may not
        // turn before the download's first step.
        m_sheet->repaint();
    }
    void updateFontFileDownloadProgress(qint64 done) override
    {
        if (!m_sheet)
            return;
        // QProgressBar ignores a value beyond its range, so the count is capped at the maximum: 15
        // of 12 fills the bar instead of leaving it where it was. The label shows the uncapped
        // count.
        m_sheet->progressBar()->setValue(int(qMin<qint64>(done, m_sheet->progressBar()->maximum())));
        m_sheet->subInfoLabel()->setText(QStringLiteral("%1 / %2").arg(done).arg(m_maximum));
    }
    void endFontFileDownload() override
    {
        // Clearing m_sheet after closing makes the next download build a fresh sheet. The window's
        // commands are validated even when no sheet was shown, since downloaded fonts change what
        // can be done.
        if (m_sheet)
            m_sheet->done(QDialog::Accepted);
        m_sheet = nullptr;
        if (m_window)
            m_window->validateAll();
    }
    bool isBlocked() const override
    {
        // Only a sheet other than this object's own blocks a download, so a running download does
        // not block itself. Without a window the answer is false.
        return m_window && m_window->attachedSheet() && m_window->attachedSheet() != m_sheet.data();
    }

private:
    QPointer<MainWindowFrame> m_window;
    QPointer<ProgressSheet> m_sheet;
    // The full number of fonts for the "%1 / %2" label; the bar's own maximum may be smaller
    // because of its int range.
    qint64 m_maximum = 0;
};

// The list's edits of a server's own items, carried out through its session. Each change of
// the list follows the server's agreement; the reloads keep the list and the server alike.
class ServerEditing : public ServerSeam
{
public:
    ServerEditing(SourcesController *list, QPointer<MainWindowFrame> window) : m_list(list), m_window(window) {}

    // Used to offer commands. The methods that carry them out look the session up again, because
    // it may log out between the opening of a menu and the choice.
    bool commandsAvailable(const SourceItem &source) const override { return liveSession(&source) != nullptr; }
    // The properties of a set or folder open for its writers and for users who may edit sets.
    bool canEditProperties(const SourceItem &source) const override
    {
        const VLServerSession *session = liveSession(&source);
        const auto *set = dynamic_cast<const FontSet *>(&source);
        if (!session || !set)
            return false;
        // Either condition is enough. A set with readOrWriteType 2 opens for any logged-in user,
        // one with 1 only when the session's rights include source write permissions.
        return set->_serverSourceWrapper().readOrWriteType == 2 || session->rights().hasSourceWritePermissions;
    }
    // Servers copy sets and folders themselves from version 1.7 on.
    bool canDuplicate(const SourceItem &source) const override
    {
        VLServerSession *session = liveSession(&source);
        return session && session->versionIsAtLeast_1_7();
    }

    bool hasServerSmartSets(const SourceItem &source) const override
    {
        // The flag is read from the connection's state, so a session that has no controller
        // answers false rather than being asked.
        VLServerSession *session = liveSession(&source);
        const auto controller = session ? session->controller() : nullptr;
        return controller && controller->state().serverHasSmartSourcesImplementation;
    }

    bool canDeleteFontsFromServer(const SourceItem &source) const override
    {
        VLServerSession *session = liveSession(&source);
        return session && session->rights().canDeleteFontsFromServer;
    }

    bool removeFontsFromServer(const FontContainerList &fonts, const SourceItemPtr &source) override
    {
        // The right is tested here as well as in canDeleteFontsFromServer, so the request is not
        // sent for a caller that skipped the question.
        VLServerSession *session = liveSession(source.get());
        if (!session || !session->rights().canDeleteFontsFromServer)
            return false;
        const bool removed = underCancellableSheet(m_window, *session,
                                                   localizedString("Removing fonts from the server..."),
                                                   [&] { return session->containerLoader().removeContainersFromServer(fonts); });
        if (!removed)
            return false;
        // Out of use only now that the server agreed: a refusal leaves the fonts working.
        FontContainerList active;
        for (const FontContainerPtr &font : fonts)
            if (font && font->isActive())
                active.append(font);
        // Only fonts in use are collected above, and an empty list makes no call. Null entries in
        // the fonts are passed over.
        if (!active.isEmpty())
            FontController::_deactivateContainersWithoutModifyingDatabase(active, false);
        // The server's smart groups are refreshed before the list reloads, so the rows are rebuilt
        // from groups that already know of the removal.
        SmartGroupController::sharedController()._refreshServerSmartGroupsForServer(session->serverItem().get());
        m_list->reloadData();
        return true;
    }

    bool removeServerItem(const SourceItemPtr &item) override
    {
        // Answers false as well when the item is not a FontSet, such as the server's top item.
        // Unlike removeFontsFromServer, this does not reload the list itself.
        VLServerSession *session = liveSession(item.get());
        const auto set = std::dynamic_pointer_cast<FontSet>(item);
        return session && set && session->sourceController().removeSource(set);
    }

    bool canMoveServerItem(const SourceItem &item, const SourceItem &target) const override
    {
        // Cheap local tests come first, the source controller's own rules last. A set (120) in a
        // folder the user may only read cannot leave it, even for a writable target; a smart set
        // (122) skips that test of its parent. A slave session moves nothing.
        VLServerSession *session = liveSession(&item);
        const auto *set = dynamic_cast<const FontSet *>(&item);
        if (!session || !set || session->isSlave() || !target.hasWritePermissions())
            return false;
        // A smart set's own rights stand in for its parent's.
        if (set->type() != 122 && !(set->parent() && set->parent()->hasWritePermissions()))
            return false;
        return session->sourceController().canMoveSource(set, &target);
    }

    SourceItemPtr moveServerItem(const SourceItemPtr &item, const SourceItemPtr &target, bool copy) override
    {
        VLServerSession *session = liveSession(item.get());
        const auto set = std::dynamic_pointer_cast<FontSet>(item);
        // The target must not be null, as it is dereferenced for the check. The same check covers
        // moving and copying, so copying a set this way also needs write access to the folder it
        // comes from. A move answers the same item, a copy answers the new one.
        if (!session || !set || !canMoveServerItem(*item, *target))
            return nullptr;
        if (copy)
            return copyInto(*session, set, target);
        if (!session->sourceController().moveSource(set, target))
            return nullptr;
        return set;
    }

    SourceItemPtr duplicateServerItem(const SourceItemPtr &item) override
    {
        VLServerSession *session = liveSession(item.get());
        const auto set = std::dynamic_pointer_cast<FontSet>(item);
        // A duplicate lands beside its original, so an item without a parent has no place for one
        // and is refused silently. Only a failed copy beeps.
        if (!session || !set || !set->parent())
            return nullptr;
        const SourceItemPtr parent = set->parent()->sharedItem();
        const SourceItemPtr copy = copyInto(*session, set, parent);
        if (!copy)
            m_list->beep();
        return copy;
    }

    bool canAddFontsToServer(const FontContainerList &fonts, const SourceItem &target) const override
    {
        // Accepts two kinds of font lists. Fonts that are all on this server only need to be
        // linked into a set; in other lists one uploadable font is enough. A server font together
        // with a local one therefore takes the upload path.
        VLServerSession *session = liveSession(&target);
        if (!session || fonts.isEmpty() || !target.hasWritePermissions())
            return false;
        if (ofThisServer(*session, fonts))
            return true;
        // Local fonts are uploaded into the set, or into a new one under a folder or the top.
        return !VLServerUploader::uploadable(fonts).isEmpty();
    }

    static bool ofThisServer(VLServerSession &session, const FontContainerList &fonts)
    {
        // An empty list would pass the loop and answer true, which is why canAddFontsToServer
        // rejects empty lists first. Servers are compared by the address of their item, so a font
        // of a second server answers false, as a null font does.
        const SpecialSet *server = session.serverItem().get();
        for (const FontContainerPtr &font : fonts)
            if (!font || !font->isOnServer() || font->serverItem() != server)
                return false;
        return true;
    }

    SourceItemPtr addFontsToServer(const FontContainerList &fonts, const SourceItemPtr &target,
                                   const QString &newSetTitle) override
    {
        VLServerSession *session = liveSession(target.get());
        // The check also guarantees that the list is not empty, which the title below relies on
        // when it reads the first font.
        if (!session || !canAddFontsToServer(fonts, *target))
            return nullptr;
        VLServerSourceController &sets = session->sourceController();
        auto set = std::dynamic_pointer_cast<FontSet>(target);
        // A given title wins. Otherwise a single font lends its own title, and three fonts give
        // "Untitled Server Set". The title is used only when a set has to be created.
        const QString newTitle = !newSetTitle.isEmpty() ? newSetTitle
                                 : fonts.size() == 1   ? fonts.first()->title()
                                                       : localizedString("Untitled Server Set");
        // One font that is not on this server sends the whole list to the uploader. A set (120)
        // receives the fonts directly; a folder or the top becomes the parent of a new set.
        if (!ofThisServer(*session, fonts)) {
            VLUploadRequest upload;
            upload.containers = fonts;
            if (set && set->type() == 120) {
                upload.set = set;
            } else {
                upload.createNewSet = true;
                upload.newSetName = newTitle;
                upload.newSetParent = target;
            }
            // The fonts and a new set come with the upload, not with this call, so the answer for
            // a started upload is the target itself and no new item.
            if (!m_window || !ServerUploads::start(*m_window, *m_list, *session, upload))
                return nullptr;
            return target;
        }
        // Zero means that no set exists to add to. A set (120) gives its server id and skips the
        // creation below; a folder or the top item gives 0 and gets a new set; a smart set (122)
        // also gives 0 and is then refused as a parent.
        qint64 id = set && set->type() == 120 ? set->_serverSourceWrapper().sourceId : 0;
        if (id == 0) {
            if (!isServerFolderOrRoot(target.get()))
                return nullptr;
            // A new set under the folder or at the top, named after a single font.
            id = sets._addNewSourceWithTitle(newTitle, target.get(), 2);
            if (id == 0)
                return nullptr;
            // The server only answered with the new set's id. The reload brings the item itself
            // into the controller, without which the lookup by id would find nothing.
            session->reloadSources();
            set = sets.itemForSourceId(id);
            if (!set)
                return nullptr;
        }
        // addContainers reports through this flag whether something went to the server, so the
        // reload is spared when nothing did.
        bool sent = false;
        if (!sets.addContainers(fonts, set, &sent))
            return nullptr;
        if (sent)
            session->reloadSources();
        // Looked up by id again instead of using set, because a reload may have rebuilt the items
        // and the old pointer would then name one that the list no longer shows.
        const FontSet::Ptr shown = sets.itemForSourceId(id);
        if (shown)
            m_list->selectItem(shown);
        return shown;
    }

    bool canUploadFilesToServer(const SourceItem &target) const override
    {
        // Four item types take files. For 101 and 112 the session's rights decide alone; for a set
        // (120) or folder (121) the item must be writable too, so the general right does not open
        // a folder shared only for reading.
        const int t = target.type();
        VLServerSession *session = liveSession(&target);
        if (!session || (t != 101 && t != 112 && t != 120 && t != 121))
            return false;
        if (!session->rights().hasSourceWritePermissions || session->isSlave())
            return false;
        // A set or folder the user may only read takes nothing.
        return (t != 120 && t != 121) || target.hasWritePermissions();
    }

    bool uploadFilesToServer(const QStringList &paths, const FontFormatFilter *filter, const SourceItemPtr &server,
                             const SourceItemPtr &set, bool createNewSet, const QString &newSetName,
                             const SourceItemPtr &newSetParent) override
    {
        // The session is found through the server's item, not through the set, which may be null.
        VLServerSession *session = liveSession(server.get());
        if (!session || paths.isEmpty() || !m_window)
            return false;
        VLUploadRequest upload;
        upload.paths = paths;
        // The request gets its own copy of the filter, since the caller's pointer is only lent for
        // this call and the upload may need it later. A null filter leaves the request without
        // one.
        if (filter)
            upload.formatFilter = std::make_shared<FontFormatFilter>(*filter);
        upload.set = std::dynamic_pointer_cast<FontSet>(set);
        // Only a plain set can receive fonts. A folder or smart set passed here is dropped, and
        // createNewSet with its name and parent then describes the destination.
        if (upload.set && upload.set->type() != 120)
            upload.set = nullptr;
        upload.createNewSet = createNewSet;
        upload.newSetName = newSetName;
        upload.newSetParent = newSetParent;
        return ServerUploads::start(*m_window, *m_list, *session, upload, reportShower());
    }

    bool copyLocalSetToServer(const SourceItemPtr &local, const SourceItemPtr &target) override
    {
        VLServerSession *session = liveSession(target.get());
        const auto set = std::dynamic_pointer_cast<FontSet>(local);
        // canAddFontsToServer refuses an empty list, so a local set without fonts is not copied.
        // The target has to be a folder or the server's top, because the copy becomes a new set
        // there.
        if (!session || !set || !m_window || !isServerFolderOrRoot(target.get())
            || !canAddFontsToServer(set->containers(), *target))
            return false;
        VLUploadRequest upload;
        upload.containers = set->containers();
        upload.templateSet = set;
        upload.newSetName = set->title();
        upload.newSetParent = target;
        return ServerUploads::start(*m_window, *m_list, *session, upload);
    }

    bool removeFontsFromServerSet(const FontContainerList &fonts, const SourceItemPtr &set) override
    {
        VLServerSession *session = liveSession(set.get());
        const auto serverSet = std::dynamic_pointer_cast<FontSet>(set);
        return session && serverSet && session->sourceController().removeContainers(fonts, serverSet);
    }

    SourceItemPtr saveServerSmartSet(const SourceItemPtr &item, const QString &title, const QList<QVariantMap> &rules,
                                     bool matchAll) override
    {
        VLServerSession *session = liveSession(item.get());
        const auto set = std::dynamic_pointer_cast<FontSet>(item);
        // The parent is handed over with the rules, so a smart set without one cannot be saved.
        // The false after it saves the item itself; copyInto passes true there to get a second
        // item.
        if (!session || !set || !set->parent())
            return nullptr;
        return session->sourceController().saveSmartSet(set, set->parent()->sharedItem(), false, title, rules, matchAll,
                                                        set->isGlobalServerSmartSet());
    }

private:
    // The report of an upload of files, shown by the window when the user asked for it.
    ServerUploads::ReportShower reportShower() const
    {
        // A local copy keeps this object out of the lambda. The report comes when the upload is
        // over, and by then the window may be closed, which the weak pointer shows.
        QPointer<MainWindowFrame> window = m_window;
        return [window](const std::shared_ptr<FontImportReportInfo> &report) {
            if (!window)
                return;
            window->setFontImportReportInfo(report);
            window->showImportReport();
        };
    }

    // The server's copy of a set or folder (shown after a reload, without forced downloads)
    // or of a smart set, under the target.
    SourceItemPtr copyInto(VLServerSession &session, const FontSet::Ptr &set, const SourceItemPtr &target)
    {
        VLServerSourceController &sets = session.sourceController();
        // The two branches differ in where the copy comes from. A smart set is saved as a new item
        // that is handed back, so redrawing the list is enough. A set or folder is copied by the
        // server, which answers only an id.
        if (set->type() == 122) {
            const FontSet::Ptr copy = sets.saveSmartSet(set, target, true, set->title(), set->smartGroupRules(),
                                                        set->smartGroupMustMatchAllCriterias(),
                                                        set->isGlobalServerSmartSet());
            if (copy) {
                m_list->reloadData();
                m_list->selectItem(copy);
            }
            return copy;
        }
        // For example, an answer of 57 leads to a reload and then to the item with id 57, while 0
        // means that the server made no copy and nothing is reloaded.
        const qint64 id = sets.duplicateSource(set, target.get());
        if (id == 0)
            return nullptr;
        session.reloadSources();
        const FontSet::Ptr copy = sets.itemForSourceId(id);
        if (copy)
            m_list->selectItem(copy);
        return copy;
    }

    SourcesController *m_list;
    QPointer<MainWindowFrame> m_window;
};

// Fonts of a server that are not on this computer yet are fetched when they are to be used:
// activated, they are downloaded first and activated once their files are here.
class ServerDownloads : public ServerFontAccess
{
public:
    explicit ServerDownloads(SourcesController *list) : m_list(list) {}

    // Asked from the preview workers too: answered from what the main thread noted last.
    Rights rightsForServer(const SpecialSet *server) const override
    {
        // Returns a copy made under the lock, so a worker never reads an entry while the main
        // thread replaces it. A server that was not noted yet gets default Rights, as QHash::value
        // gives for an unknown key. The pointer serves only as a key here.
        std::lock_guard guard(m_lock);
        return m_rights.value(server);
    }
    // Notes the rights of the session's server as they are now (main thread).
    void noteRights(VLServerSession *session)
    {
        if (!session || !session->serverItem())
            return;
        // For a session that is logged out these defaults are stored as they are. They replace the
        // earlier entry, so rights of the last login do not linger with the preview workers.
        Rights rights;
        if (session->isLoggedIn()) {
            // Previews rendered by the server are for fonts that will not arrive by themselves.
            // With automatic download on, the answer is false. With it off, either WYSIWYG or
            // browsing all fonts is enough, provided the server is new enough.
            const VLRestrictions &restrictions = session->restrictions();
            rights.canAutoDownload = restrictions.enableFontAutoDownload;
            rights.canSeeWysiwyg = restrictions.enableWYSIWYG;
            rights.canBrowseAllFonts = restrictions.canBrowseAllFonts;
            // Servers render previews from version 1.8, build 9078 on.
            rights.canPreviewWithoutDownloading = !restrictions.enableFontAutoDownload
                                                  && (restrictions.enableWYSIWYG || restrictions.canBrowseAllFonts)
                                                  && session->versionIsAtLeast_1_8_andBuildNumber(9078);
        }
        // Done before the lock is taken, which covers only the insertion, so workers asking for
        // rights wait no longer than that takes.
        VLServerPreviews::shared().noteSession(*session);
        std::lock_guard guard(m_lock);
        m_rights.insert(session->serverItem().get(), rights);
    }

    bool downloadContainers(const SpecialSet *server, const FontContainerList &containers, bool activate) override
    {
        // Passes the shared progress object along, so these downloads show the same sheet as the
        // ones chosen from the menu. Without a logged-in session the answer is false and nothing
        // is fetched.
        VLServerSession *session = liveSession(server);
        if (!session)
            return false;
        ActivationObjectList fonts;
        for (const FontContainerPtr &container : containers)
            fonts.append(ActivationObject(container));
        return session->downloadFonts(fonts, activate, VLServerSessions::shared().downloadProgress());
    }

    bool autodownloadContainer(const FontContainerPtr &container) override
    {
        // A null container is answered before its server is asked for. Unlike downloadContainers,
        // no progress object is passed here.
        VLServerSession *session = container ? liveSession(container->serverItem()) : nullptr;
        return session && session->autodownloadContainer(container, false);
    }

    FontContainerPtr downloadedContainer(const FontContainer *container) const override
    {
        if (!container || !container->isOnServer())
            return nullptr;
        // The caller may hold a container made before its file arrived. The connection is asked
        // for its current container with the same id, and that one is returned only when it is
        // downloaded; otherwise the answer is null and the caller keeps what it has.
        VLServerSession *session = liveSession(container->serverItem());
        VLServerController *controller = session ? session->controller() : nullptr;
        const FontContainerPtr now
            = controller ? controller->containerController().containerWithID(container->containerID()) : nullptr;
        return now && !now->isNotDownloadedFromServer() ? now : nullptr;
    }

private:
    QPointer<SourcesController> m_list;
    // Mutable because rightsForServer is const and must lock too. It guards m_rights alone.
    mutable std::mutex m_lock;
    QHash<const SpecialSet *, Rights> m_rights;
};

// Unlike liveSession this also returns sessions that are logged out, which logging in, hiding or
// removing a server need. Handlers that require a login test for it themselves.
VLServerSession *selectedSession(SourcesController &sources)
{
    const SourceItemPtr selected = sources.selectedSet();
    return VLServerSessions::shared().sessionForItem(selected.get());
}

} // namespace

void installServerCommands(MainWindowFrame &frame, SourcesController &sources)
{
    static KeychainCredentials keychain;
    VLCredentialStore::setCurrent(&keychain);

    QPointer<MainWindowFrame> window(&frame);
    SourcesController *list = &sources;
    // The seam receives a bare pointer, so a static owns the object past the end of this function.
    // A second call replaces the object with one for the new window and registers that. The
    // downloads and the download sheet below follow the same pattern.
    static std::unique_ptr<ServerEditing> editing;
    editing = std::make_unique<ServerEditing>(list, window);
    ServerSeam::setCurrent(editing.get());
    ServerSessionWindow::setOpeners({
        [](VLServerSession *session) {
            // The opener is offered to users who may change options and to those who may only make
            // backups; the latter start on the backups pane. The command server_settings: makes
            // the same choice.
            const VLRights rights = session->rights();
            ServerAdminWindow::showForSession(session, rights.canChangeOptions ? ServerAdminWindow::ServerSettings
                                                                               : ServerAdminWindow::Backups);
        },
        [](VLServerSession *session) { ServerAdminWindow::showLicencesForSession(session); },
    });

    static std::unique_ptr<ServerDownloads> downloads;
    downloads = std::make_unique<ServerDownloads>(list);
    ServerFontAccess::setShared(downloads.get());
    // The hooks capture this bare pointer. It stays valid as long as the static does, and
    // endServerSessions clears the hooks at the end.
    ServerDownloads *rights = downloads.get();

    // Fonts the user may see but that are not here are drawn from pictures their server renders.
    const auto fetch = [](const ServerPreviewQueue::Item &item, const QString &, int,
                          const std::atomic_bool &cancelled) -> std::optional<QImage> {
        if (!item.font || cancelled)
            return std::nullopt;
        // One snapshot is used for the whole request, so a change of the preview settings
        // meanwhile cannot mix old and new values in one picture.
        const PreviewCellConfig::Snapshot config = PreviewCellConfig::sharedConfig().snapshot();
        VLServerPreviews::Settings settings;
        settings.displayType = config.displayType;
        // With a font name placeholder the text differs from font to font, so the lines are built
        // for this font's full name. Otherwise the same lines serve for all fonts.
        settings.lines = config.containsFontNamePlaceholder ? config.linesForFontName(item.font->fullName())
                                                            : config.lines;
        settings.trackingEnabled = config.trackingEnabled;
        settings.tracking = config.tracking;
        settings.fontSize = config.fontSize;
        return VLServerPreviews::shared().previewForFont(*item.font, settings);
    };
    // Owned by the table's model, so it never outlives the rows it fetches for.
    if (PreviewTableModel *model = frame.previewModel())
        model->setServerPreviewQueue(new ServerPreviewQueue(fetch, 10000, model));
    static std::unique_ptr<ServerDownloadSheet> downloadSheet;
    downloadSheet = std::make_unique<ServerDownloadSheet>(window);
    VLServerSessions::shared().setDownloadProgress(downloadSheet.get());
    // The Server pane of the preferences is there while servers are listed.
    const auto notePreferences = [list] {
        const VLServerRegistry::Merged merged = VLServerSessions::shared().registry().merged();
        // The number is read from the list itself, so the hooks call this after addServer or
        // removeServer; called before, the preferences would be told the old count.
        const int shown = int(list->serversItem()->specialSubSets().size());
        PreferencesController::sharedController().setServerRestrictions(merged.showLibrary, merged.disableClientUpdates,
                                                                         shown);
    };
    VLServerSessions::Hooks hooks;
    // The mini window, while it is open, lists the servers and their sets as they come and go.
    hooks.showServerItem = [list, notePreferences](const SpecialSet::Ptr &item, bool select) {
        // Added before it is selected, because the list cannot select an item it does not hold.
        list->addServer(item);
        if (select)
            list->selectItem(item);
        notePreferences();
        MiniController::updateSharedIfWindowIsVisible();
    };
    hooks.removeServerItem = [list, notePreferences](const SpecialSet *item) {
        // The previews are told first, while the list still holds the item and the pointer surely
        // names it.
        VLServerPreviews::shared().forgetServer(item);
        list->removeServer(item);
        notePreferences();
        MiniController::updateSharedIfWindowIsVisible();
    };
    // The selection is taken across a change of the server's items: a set that was rebuilt is
    // selected as its new item, one that is gone leaves the selection on the server item.
    hooks.serverItemsChange = [list](VLServerSession *session, bool begin) {
        // Used as a stack, so that changes may nest: begin A, begin B, end B takes B's selection
        // back and end A takes A's. Every begin pushes an entry, even a null one, so that the
        // pairs stay matched.
        static QList<SourceItemPtr> selections;
        if (begin) {
            selections.append(list->selectedSet());
            list->beginServerItemsChange();
            return;
        }
        list->endServerItemsChange();
        const SourceItemPtr selected = selections.isEmpty() ? SourceItemPtr() : selections.takeLast();
        // Nothing is restored when nothing was selected, when the selection belongs to another
        // server or when its item is still in the list. Otherwise a set with source id 12 is
        // looked up as 12 among the rebuilt items.
        if (!selected || selected->_serverItem() != session->serverItem().get() || list->isShown(selected.get()))
            return;
        const auto set = std::dynamic_pointer_cast<FontSet>(selected);
        const FontSet::Ptr again
            = set ? session->sourceController().itemForSourceId(set->_serverSourceWrapper().sourceId) : nullptr;
        // Falls back to the server's item both when the id is gone and when the list declines to
        // select the new item.
        if (!again || !list->selectItem(again))
            list->selectItem(session->serverItem());
    };
    hooks.selectServerSource = [list](const SourceItemPtr &item) { list->selectItem(item); };
    hooks.containersDownloaded = [list, window](VLServerSession *, const FontContainerList &containers) {
        list->refreshLibraryOutline();
        if (InfoWindowManager *windows = InfoWindowManager::shared())
            for (const FontContainerPtr &container : containers)
                windows->didDownloadServerFont(container);
        // Views that hold the empty containers (the preview) take the downloaded ones.
        NotificationCenter::defaultCenter().postNotification(ServerFontAccess::downloadedNotification());
        if (window)
            window->validateAll();
    };
    hooks.sessionChanged = [window, list, rights, notePreferences](VLServerSession *session) {
        notePreferences();
        // Noted before the mini window updates and before the commands are validated, so that both
        // already meet the rights of the new login state.
        rights->noteRights(session);
        MiniController::updateSharedIfWindowIsVisible();
        // The rest waits for the next turn of the event loop, when the session's call that
        // reported the change has returned. With the window as context the timer's call is dropped
        // if the window is destroyed first.
        if (window)
            QTimer::singleShot(0, window, [window, list] {
                if (!window)
                    return;
                window->validateAll();
                // A server's rows follow its login.
                if (InformationPane *pane = window->informationPane())
                    if (const SourceItemPtr selected = list->selectedSet();
                        selected && selected->type() == 101)
                        pane->refreshAllInfoForCurrent();
            });
    };
    hooks.serverSetsChanged = [list](VLServerSession *) {
        list->refreshLibraryOutline();
        MiniController::updateSharedIfWindowIsVisible();
    };
    hooks.offlinePeriodEnded = [list, window](VLServerSession *session) {
        // A set of the server that may no longer be used is not left selected.
        const SourceItemPtr selected = list->selectedSet();
        if (selected && selected->_serverItem() == session->serverItem().get()
            && selected.get() != session->serverItem().get())
            list->selectItem(session->serverItem());
        if (window)
            window->validateAll();
    };
    VLServerSessions::shared().setHooks(hooks);
    // A host's request for server fonts whose files are not here yet fetches them first.
    FontController::setServerDownloadHandler([](const QString &identifier, const FontContainerList &containers) {
        return VLServerSessions::shared().downloadContainersAndFiles(identifier, containers);
    });

    // A server selected in the source list shows who is logged in and what the server allows
    // (no font list comes with it to tell the pane).
    if (InformationPane *pane = frame.informationPane()) {
        // A hidden pane is left alone, so selecting a server does not gather rows that nobody
        // sees. The pane is the connection's context, which ends the connection with it.
        QObject::connect(list, &SourcesController::infoForSourceItemRequested, pane, [pane](const SourceItemPtr &item) {
            if (item && item->type() == 101 && !pane->isHidden())
                pane->showInfoForSourceItem(item);
        });
        pane->setServerRowsProvider([](const SourceItem &server) {
            QList<InformationRow> rows;
            VLServerSession *session = VLServerSessions::shared().sessionForItem(&server);
            // The last user name decides, not the login state: a server that was used before still
            // shows its rows after a logout, and one without a known user shows none.
            const QString user = session ? session->lastUsername() : QString();
            if (!session || user.isEmpty())
                return rows;
            const auto add = [&rows](const char *title, const QString &value) {
                rows.append(InformationRow(InformationRow::content(localizedString(title), value)));
            };
            const VLRestrictions &restrictions = session->restrictions();
            add("Username", user);
            add("Import Fonts to Local Library", descriptionForDisableFeature(int(restrictions.disableImportingFonts)));
            add("Local Library & Sets", descriptionForHideFeature(int(restrictions.hideLocalLibrary)));
            add("Font Store", descriptionForHideFeature(int(restrictions.fontStoreUsage)));
            add("Offline Usage", session->offlineUsageDescription());
            add("User Font Folder", lockdownLocalFontFolderDescription(restrictions.lockdownLocalFontFolder));
            add("Software Updates", disableClientUpdatesDescription(restrictions.disableClientUpdates));
            // The state as last settled (a refresh under way passes through logged out).
            const VLServerController *connection = session->controller();
            // The four rows on downloads and previews appear only while connected. A server that
            // is logged out but has a known user thus lists seven rows, a logged-in one eleven.
            if (connection && connection->isLoggedIn()) {
                const auto yesNo = [](bool value) { return localizedString(value ? "Yes" : "No"); };
                add("Download Fonts on Login", yesNo(restrictions.enableFontDownloadOnLogin));
                add("Automatically Download Fonts", yesNo(restrictions.enableFontAutoDownload));
                add("Preview Non-Downloaded Fonts", yesNo(restrictions.enableWYSIWYG));
                add("Browse all Server Fonts", yesNo(restrictions.canBrowseAllFonts));
            }
            return rows;
        });
    }

    frame.setHandler(QStringLiteral("server_manuallyConnect:"), [window] {
        if (!window)
            return;
        // The window may still be hidden, as after a start with the "hidden" option, and a sheet
        // needs a visible window to appear on.
        window->show();
        ServerSessionWindows::shared().showConnectSheet(window);
    });
    frame.setHandler(QStringLiteral("server_logIn:"), [list] {
        if (VLServerSession *session = selectedSession(*list))
            ServerSessionWindows::shared().showSession(session, true);
    });
    frame.setHandler(QStringLiteral("server_logOut:"), [list] {
        if (VLServerSession *session = selectedSession(*list))
            session->logout();
    });
    frame.setHandler(QStringLiteral("server_reloadSources:"), [list] {
        if (VLServerSession *session = selectedSession(*list))
            session->reloadSourcesAndDownloadFonts(false);
    });
    // A new set or folder of the server, under the selected folder, selected once the list
    // shows it again.
    const auto addNewSource = [list](int type) {
        VLServerSession *session = selectedSession(*list);
        if (!session || !session->isLoggedIn())
            return;
        const SourceItemPtr selected = list->selectedSet();
        // Type 2 makes a set and type 3 a folder, the same codes that editing the properties uses
        // further down.
        const QString title = type == 2 ? localizedString("Untitled Server Set") : localizedString("Untitled Server Folder");
        const qint64 id = session->sourceController()._addNewSourceWithTitle(title, selected.get(), type);
        if (id == 0)
            return;
        // The item for the new id exists in the controller only after this reload. When it cannot
        // be found even then, the selection stays as it was.
        session->reloadSources();
        if (const FontSet::Ptr item = session->sourceController().itemForSourceId(id))
            list->selectItem(item);
    };
    // Properties of a server set or folder: its details and who may read or write it.
    const auto editServerSetOrFolder = [list, window] {
        const auto set = std::dynamic_pointer_cast<FontSet>(list->selectedSet());
        VLServerSession *session = selectedSession(*list);
        // Smart sets (122) do not pass, as only sets and folders are edited in this sheet. The
        // test for an attached sheet is made here, when the delayed call runs, and not when the
        // menu was used.
        if (!window || !set || !session || (set->type() != 120 && set->type() != 121) || window->attachedSheet())
            return;
        VLRightsSource source;
        const ServerSourceRecord &record = set->_serverSourceWrapper();
        source.sourceId = record.sourceId;
        source.type = set->type() == 120 ? 2 : 3;
        source.isServerSet = set->type() == 120;
        source.readOrWriteType = record.readOrWriteType;
        source.title = set->title();
        source.comment = set->comment();
        source.hasChildren = !set->subSets().isEmpty();
        // The parent's id and access are filled in only for a parent that is a server folder. For
        // a set directly under the server both fields keep their defaults.
        if (const auto *parent = dynamic_cast<const FontSet *>(set->parent()); parent && parent->type() == 121) {
            source.parentSourceId = parent->_serverSourceWrapper().sourceId;
            source.parentReadOrWriteType = parent->_serverSourceWrapper().readOrWriteType;
        }
        auto *sheet = new SourceRightsSheet(VLAdminTransport::forSession(session), window);
        // The handler owns a reference to the set and only a weak one to the session. If the
        // session has gone by the time the details are saved, the list is still reloaded.
        QObject::connect(sheet, &SourceRightsSheet::detailsSaved, window,
                         [list, session = QPointer<VLServerSession>(session), set](const QString &title,
                                                                                   const QString &comment, bool force) {
                             if (session)
                                 session->sourceController().sourceDetailsSaved(set, title, comment, force);
                             list->reloadData();
                         });
        // The sheet loads its data before the window shows it. When that fails it was never
        // attached, so it is disposed of here.
        if (!sheet->showForSource(source, session->rights().hasSourceWritePermissions, session->isSlave())) {
            sheet->deleteLater();
            return;
        }
        window->beginSheet(sheet);
    };
    // After the menu that chose it has closed: the sheet's requests turn the event loop.
    frame.setHandler(QStringLiteral("menu_editServerSetOrFolder:"), [window, editServerSetOrFolder] {
        if (window)
            QTimer::singleShot(0, window, editServerSetOrFolder);
    });
    // A new smart set of the server, under the selected folder (or at the top): the editor
    // hands its criteria to the server, and the item joins the list once the server saved it.
    frame.setHandler(QStringLiteral("server_addNewSmartSet:"), [list, window] {
        VLServerSession *session = selectedSession(*list);
        const SourceItemPtr selected = list->selectedSet();
        if (!window || !session || !session->isLoggedIn() || !selected || window->attachedSheet()
            || !session->controller() || !session->controller()->state().serverHasSmartSourcesImplementation) {
            list->beep();
            return;
        }
        // Finds the folder for the new smart set. With a set in a folder selected, its folder is
        // taken; with a set at the top, the parent is not a folder (121) and the server's item is
        // taken; with a folder selected, the folder itself.
        SourceItemPtr parent = selected;
        if ((parent->type() == 120 || parent->type() == 122) && parent->parent())
            parent = parent->parent()->sharedItem();
        if (parent->type() != 121)
            parent = session->serverItem();
        auto *editor = new SmartSetEditor(list->normalSetsSet().get(), parent.get(), nullptr, window);
        editor->setObjectName(QStringLiteral("ServerSmartSetEditor"));
        editor->setWindowTitle(localizedString("New Server Smart Set"));
        const QPointer<VLServerSession> live(session);
        editor->setSaver([live, parent](const QString &title, const SmartGroupRuleDicts &rules,
                                        bool matchAll) -> FontSet::Ptr {
            // The editor can stay open for long, so the login is tested again at the moment of
            // saving. A null answer tells the editor that nothing was saved.
            if (!live || !live->isLoggedIn())
                return nullptr;
            // Starts without a title or rules and is tied to the server before saving. It is not
            // in the list yet, so a refusal by the server just lets it go and leaves no row
            // behind.
            FontSet::Ptr item = FontSet::serverSmartSetWithTitle(QString(), {}, nullptr);
            ServerSourceRecord record;
            record.readOrWriteType = 1;
            item->_setServerItem(live->serverItem().get(), record, 1);
            if (!live->sourceController().saveSmartSet(item, parent, false, title, rules, matchAll, false))
                return nullptr;
            // Joined to its parent only after the server accepted it. The rules are then stored
            // under item->title(), the name the item holds after the save.
            parent->addSubSet(item);
            // Written again now that it has its parent, so the cache files it there.
            item->setSmartGroupRules(rules, item->title(), matchAll, false);
            SmartGroupController::sharedController()._refreshServerSmartGroupsForServer(live->serverItem().get());
            return item;
        });
        QObject::connect(editor, &QDialog::accepted, window, [list, editor, parent] {
            const FontSet::Ptr saved = editor->savedSet();
            // Reloaded first so that the new row exists, then the parent is opened, then the row
            // selected. Without a saved set only the reload takes place.
            list->reloadData();
            if (!saved)
                return;
            list->setExpanded(parent, true);
            list->selectItem(saved);
        });
        window->beginSheet(editor);
    });
    frame.setHandler(QStringLiteral("server_addNewSet:"), [addNewSource] { addNewSource(2); });
    frame.setHandler(QStringLiteral("server_addNewFolder:"), [addNewSource] { addNewSource(3); });
    // A server's items are renamed by their server: the list hands the typed title over.
    QObject::connect(list, &SourcesController::renameFinished, &frame,
                     [list](const SourceItemPtr &item, const QString &title, int) {
                         const auto set = std::dynamic_pointer_cast<FontSet>(item);
                         VLServerSession *session = VLServerSessions::shared().sessionForItem(item.get());
                         // The signal comes for renamed local items as well, so only types 120 to
                         // 122 of a logged-in server go on. A title left unchanged sends no
                         // request.
                         if (!set || set->type() < 120 || set->type() > 122 || !session || !session->isLoggedIn()
                             || title == set->title())
                             return;
                         if (!session->sourceController().renameSource(set, title)) {
                             list->beep();
                             return;
                         }
                         list->reloadData();
                         list->selectItem(set);
                     });
    // The files of the selected item's fonts (a set's, or all of the server's) that are not
    // here yet; the sets then show them.
    frame.setHandler(QStringLiteral("server_downloadAllFonts:"), [list, window] {
        VLServerSession *session = selectedSession(*list);
        const SourceItemPtr selected = list->selectedSet();
        if (!session || !session->isLoggedIn() || !selected)
            return;
        // Nothing is filtered here: every container of the selected item is handed over. The false
        // given to downloadFonts fetches files without activating them.
        ActivationObjectList fonts;
        for (const FontContainerPtr &container : selected->containers())
            fonts.append(ActivationObject(container));
        session->downloadFonts(fonts, false, VLServerSessions::shared().downloadProgress());
        if (window)
            window->validateAll();
    });
    // The fonts selected in the list that are not here yet (toolbar, menu and the list's own
    // context menu).
    frame.setHandler(QStringLiteral("server_downloadSelectedFonts:"), [list, window] {
        VLServerSession *session = selectedSession(*list);
        LibraryController *library = window ? window->libraryController() : nullptr;
        if (!session || !session->isLoggedIn() || !library) {
            list->beep();
            return;
        }
        ActivationObjectList fonts;
        // The selection is narrowed to the fonts of this session's server, since a session can
        // fetch only its own; local fonts and those of other servers are left out.
        for (const FontContainerPtr &container : library->selectedContainers())
            if (container && container->isOnServer() && container->serverItem() == session->serverItem().get())
                fonts.append(ActivationObject(container));
        session->downloadFonts(fonts, false, VLServerSessions::shared().downloadProgress());
        if (window)
            window->validateAll();
    });
    // A server that is not connected is forgotten with its cache.
    frame.setHandler(QStringLiteral("server_removeServer:"), [list] {
        VLServerSession *session = selectedSession(*list);
        // The test is for a connection, not for a login, so a server that is connected but logged
        // out is refused too.
        if (!session || session->isConnected()) {
            list->beep();
            return;
        }
        const int answer = Prompt::current().alert(
            localizedString("Warning"),
            localizedString("Do you really want to remove \"%@\" from the list of servers?\nPlease note that you "
                            "can't undo this operation.")
                .replace(QStringLiteral("%@"), session->serverItem()->title()),
            {localizedString("Cancel"), localizedString("Remove")}, Prompt::Style::Informational);
        // The answer is the index of the button: 0 is Cancel and 1 is Remove here, so anything but
        // 1 keeps the server.
        if (answer != 1)
            return;
        // The selection is saved before the server's items go and restored after. The session
        // pointer is not used again once removeServer was called.
        list->saveSelectedSet();
        VLServerSessions::shared().removeServer(session);
        list->reselectSavedSelectedSet();
    });
    // A server set and its fonts, deleted on the server after the warning.
    frame.setHandler(QStringLiteral("menuDeleteServerSetAndFonts:"), [list, window] {
        const auto set = std::dynamic_pointer_cast<FontSet>(list->selectedSet());
        VLServerSession *session = set ? liveSession(set.get()) : nullptr;
        if (!set || set->type() != 120 || !session)
            return;
        // Deleting changes the parent's contents, so the right that counts is the one to write the
        // parent.
        if (!set->parent() || !set->parent()->hasWritePermissions()) {
            list->beep();
            return;
        }
        const int answer = Prompt::current().alert(
            localizedString("Warning"),
            localizedString("Do you really want to remove the server set \"%1\" and all contained fonts from the "
                            "server \"%2\"?\n\nWarning: Removing a server set and its contained fonts will "
                            "permanently remove the fonts from all server sets where they are contained and from "
                            "the server font library.")
                .arg(set->title(), session->serverItem()->title()),
            {localizedString("Cancel"), localizedString("Continue")}, Prompt::Style::Critical);
        if (answer != 1)
            return;
        // Chosen while the set still has its parent, because after the removal that link can no
        // longer be relied on.
        SourceItemPtr next = set->parent() ? set->parent()->sharedItem() : SourceItemPtr(session->serverItem());
        const bool removed = underCancellableSheet(window, *session, localizedString("Removing fonts from the server..."),
                                                   [&] { return session->sourceController().removeServerSetAndContainedFonts(set); });
        if (!removed)
            return;
        list->reloadData();
        list->selectItem(next);
        list->refreshLibraryOutline();
    });
    frame.setHandler(QStringLiteral("server_hideServer:"), [list] {
        VLServerSession *session = selectedSession(*list);
        if (!session || session->isLoggedIn())
            return;
        const int answer = Prompt::current().alert(
            localizedString("Warning"),
            localizedString("If you continue '%1' will no longer appear in your list of servers. All activated "
                            "fonts from this server will be deactivated and you will no longer have offline "
                            "access. You can show it again by selecting \"Show Hidden Servers\". Do you wish to "
                            "hide this server?")
                .arg(session->serverItem()->title()),
            {localizedString("Hide"), localizedString("Cancel")}, Prompt::Style::Warning);
        // The buttons stand in the opposite order to the removal prompts above: 0 is Hide and 1 is
        // Cancel.
        if (answer != 0)
            return;
        // The list keeps its selection unless it was on the server that leaves.
        const SourceItemPtr selected = list->selectedSet();
        // Worked out before hiding, as the session and its item may be gone afterwards.
        const bool onServer = selected && selected->_serverItem() == session->serverItem().get();
        VLServerSessions::shared().hideServer(session);
        if (!onServer && selected)
            list->selectItem(selected);
    });
    frame.setHandler(QStringLiteral("server_unhideServers:"), [] { VLServerSessions::shared().unhideAllServers(); });
    frame.setHandler(QStringLiteral("server_administration:"), [list] {
        // Beeps only when a selected server's console cannot be shown. With no server selected the
        // command does nothing.
        if (VLServerSession *session = selectedSession(*list); session && !AdminConsoleWindows::show(session))
            list->beep();
    });
    // The server's settings (or only its backups) and its licences, for users with the rights.
    frame.setHandler(QStringLiteral("server_settings:"), [list] {
        VLServerSession *session = liveSession(list->selectedSet().get());
        // Default rights take the place of a missing session, so the line can be read without a
        // session; the test that follows turns that case away.
        const VLRights rights = session ? session->rights() : VLRights();
        if (!session || !(rights.canChangeOptions || rights.canCreateBackups)) {
            list->beep();
            return;
        }
        ServerAdminWindow::showForSession(session, rights.canChangeOptions ? ServerAdminWindow::ServerSettings
                                                                           : ServerAdminWindow::Backups);
    });
    frame.setHandler(QStringLiteral("server_licenses:"), [list] {
        VLServerSession *session = liveSession(list->selectedSet().get());
        if (!session || !session->rights().canManageLicenses) {
            list->beep();
            return;
        }
        // The licences are searched over all the server's fonts: the list shows those.
        if (const SpecialSet::Ptr fonts = session->serverItem() ? session->serverItem()->_serverFontLibraryItem() : nullptr)
            list->selectItem(fonts);
        if (!ServerAdminWindow::showLicencesForSession(session))
            list->beep();
    });
    // The licence information of the selected server fonts, after the menu has closed: the
    // sheet's requests turn the event loop.
    frame.setHandler(QStringLiteral("server_modifyLicenseInformation:"), [list, window] {
        QTimer::singleShot(0, window, [list, window] {
            // Session, library and rights are looked up inside the delayed call, because the
            // selection may change before it runs.
            VLServerSession *session = liveSession(list->selectedSet().get());
            LibraryController *library = window ? window->libraryController() : nullptr;
            if (!window || !library || !session || !session->rights().canManageLicenses || window->attachedSheet()) {
                list->beep();
                return;
            }
            FontContainerList fonts;
            for (const FontContainerPtr &font : library->selectedContainers())
                if (font && font->isOnServer() && font->serverItem() == session->serverItem().get())
                    fonts.append(font);
            auto *sheet = new LicenseInfoSheet(session, window);
            // The list is tested first, so prepare never receives an empty one. On failure the
            // sheet was not yet given to the window and can be deleted directly.
            if (fonts.isEmpty() || !sheet->prepare(fonts)) {
                delete sheet;
                list->beep();
                return;
            }
            QObject::connect(sheet, &LicenseInfoSheet::saved, window, [list](bool ok) {
                if (ok)
                    list->refreshLibraryOutline();
            });
            window->beginSheet(sheet);
        });
    });
    frame.setHandler(QStringLiteral("server_changePassword:"), [list] {
        if (VLServerSession *session = selectedSession(*list))
            if (ServerSessionWindow *serverWindow = ServerSessionWindows::shared().showSession(session, false))
                serverWindow->openChangePasswordSheet();
    });
}

void startServers()
{
    VLServerSessions &sessions = VLServerSessions::shared();
    // The hooks set by installServerCommands are what puts servers into the list, so that call has
    // to come before this one.
    sessions.loadKnownServers();
    // Without a browsing service the servers added by address still work.
    sessions.startDiscovery();
}

bool serverEditsMayBeLeft()
{
    return AdminConsoleWindows::askToSaveAll();
}

void endServerSessions()
{
    // The order matters: the logout runs while credentials and hooks are still in place, the
    // windows close before the sessions they were opened for are removed, and the hooks are
    // cleared only after that removal. The last lines withdraw the registered pointers; the
    // statics behind them stay alive.
    VLServerSessions::shared().logoutAllBecauseQuit();
    AdminConsoleWindows::closeAll();
    ServerSessionWindows::shared().closeAll();
    VLServerSessions::shared().removeAll();
    VLServerSessions::shared().setHooks({});
    FontController::setServerDownloadHandler({});
    VLCredentialStore::setCurrent(nullptr);
    ServerSeam::setCurrent(nullptr);
    ServerFontAccess::setShared(nullptr);
}
