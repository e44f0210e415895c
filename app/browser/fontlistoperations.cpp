/*
 * Carries out the removal and activation commands on the library list's selection, choosing the
 * route by the type of the selected source. Removals filter the selection, ask the user, make the
 * change in the set, on the server or on disk, and then bring the list up to date. Activation
 * turns the selection into activation objects, hands server fonts not yet downloaded to their
 * servers and gives the rest to the font controller between showing and removing a badge. The list
 * and sources controllers are held by reference and must outlive this object.
 */
#include "browser/fontlistoperations.h"

#include "browser/serverfontaccess.h"
#include "browser/serverseam.h"

#include "additions/characterlisting.h"
#include "additions/localization.h"
#include "library/brokenreason.h"
#include "library/prompt.h"
#include "browser/fileoperations.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "additions/userdefaults.h"

#include <QFileInfo>

namespace {

// With the "confirmDelete" preference off this answers yes without asking. Otherwise only button
// 0, Remove, counts as consent.
bool confirmRemoval(Prompt &prompt, const QString &message)
{
    if (!UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("confirmDelete")))
        return true;
    return prompt.alert(localizedString("Proceed?"), message,
                        {localizedString("Remove"), localizedString("Cancel")}, Prompt::Style::Critical)
           == 0;
}

// The text is localized while it still holds its placeholder, so the lookup key is the same for
// every title. Each "%@" gets the same title, which rules this out for texts that need two
// different values.
QString filled(const char *format, const QString &title)
{
    return localizedString(format).replace(QLatin1String("%@"), title);
}

} // namespace

FontListOperations::FontListOperations(LibraryController &list, SourcesController &sources)
    : m_list(list), m_sources(sources)
{
}

// Callers read type() from the result without a null test, so a source must be selected before a
// removal command runs.
SourceItemPtr FontListOperations::source() const
{
    return m_sources.selectedSet();
}

// --- Removal ---

bool FontListOperations::isRemovableFromLibrary(const FontContainer &container)
{
    // Tested first, so a broken container that is locked this way still stays. The broken
    // exception below lifts only the system folder rule.
    if (container.isNonRemovableNimbrel())
        return false;
    return !container.isInSystemFolder() || container._isBrokenValue();
}

// One removable font is enough: with three selected and two of them in system folders this is
// still true, and hardRemove() later leaves those two out.
bool FontListOperations::canRemoveFontsFromLibrary() const
{
    const int type = source()->type();
    if (type == 111 || type == 112 || SourceItemTypes::isServerType(type))
        return false;
    for (const FontContainerPtr &container : m_list.selectedContainers())
        if (container && isRemovableFromLibrary(*container))
            return true;
    return false;
}

// There are three outcomes by source type: the library and the server's folders and smart sets are
// refused silently, a server set is changed through its server, and the listed local types are
// changed here. Other types get a beep.
bool FontListOperations::softRemove(Prompt &prompt)
{
    const SourceItemPtr item = source();
    const int type = item->type();
    if (type == SourceItemTypeLibrary || type == SourceItemTypeServerFolder || type == SourceItemTypeServerSmartSet)
        return false;
    static const QList<int> takesRemoval{7, 8, 21, 32, 33, 51, 52};
    const auto set = std::dynamic_pointer_cast<FontSet>(item);
    if (type == SourceItemTypeServerSet && set) {
        // The server takes them out first; the list follows its answer.
        const FontContainerList containers = m_list.selectedContainers();
        if (containers.isEmpty() || !set->hasWritePermissions()) {
            prompt.beep();
            return false;
        }
        if (!confirmRemoval(prompt, filled("Do you really want to remove the selected fonts from the Server Set \"%@\"?",
                                           set->title())))
            return false;
        // A refusal by the server returns before the list is touched, so the rows still match what
        // the set holds.
        if (!ServerSeam::current().removeFontsFromServerSet(containers, set)) {
            prompt.beep();
            return false;
        }
        m_list.removeContainersFromRootItem(containers);
        m_list.setSelectedRows({});
        m_sources.reloadData();
        m_list.refreshStatusbar();
        return true;
    }
    // Server sets are their server's to change; the request headings hold no fonts of their own.
    if (!takesRemoval.contains(type) || !set) {
        prompt.beep();
        return false;
    }
    // A copy of the selection, taken before anything changes, because the same fonts are needed
    // for the set, the deactivation and the list after the selection is cleared.
    const FontContainerList containers = m_list.selectedContainers();
    if (containers.isEmpty()) {
        prompt.beep();
        return false;
    }
    const char *question = type == SourceItemTypeCollection
                               ? "Do you really want to remove the selected fonts from the Collection \"%@\"?"
                               : "Do you really want to remove the selected fonts from the Set \"%@\"?";
    if (!confirmRemoval(prompt, filled(question, set->title())))
        return false;
    set->removeContainers(containers);
    // Collections and the other accepted types skip this even with the preference on; only plain
    // sets and folders take their fonts out of use.
    if ((type == SourceItemTypeSet || type == SourceItemTypeFolder)
        && UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("deactivateAfterRemove"))) {
        // Fonts taken out of a set go out of use with it, unless another set still holds them.
        const QHash<const FontContainer *, int> held = m_sources.holdingSetCounts(nullptr);
        // The counts were taken after the removal above, so this set no longer adds to them. A
        // font also held by one other set counts 1 and stays active; one found nowhere else gives
        // value() 0 and is deactivated.
        ActivationObjectList leaving;
        for (const FontContainerPtr &container : containers)
            if (container->isActive() && container->canDeactivateNonSystemFont() && held.value(container.get()) == 0)
                leaving.append(ActivationObject(container));
        if (!leaving.isEmpty())
            FontController::sharedController().deactivateContainers(leaving);
    }
    m_list.removeContainersFromRootItem(containers);
    // The selection is cleared after the rows go, since row numbers kept from before could now
    // stand for other fonts.
    m_list.setSelectedRows({});
    SmartGroupController::sharedController().refreshSmartGroupsAfterSetManipulation();
    m_sources.reloadData();
    m_list.refreshStatusbar();
    return true;
}

// Server sources branch off to removeFromServer() and a collection to softRemove(), each with its
// own question. For the rest, true means the removal was confirmed and passed on; neither the
// callback nor the controller reports back here.
bool FontListOperations::hardRemove(Prompt &prompt, const std::function<void(const FontContainerList &)> &removeFromLibrary)
{
    const int type = source()->type();
    if (type == 112 || SourceItemTypes::isServerType(type))
        return removeFromServer(prompt);
    if (type == SourceItemTypeCollection)
        return softRemove(prompt);
    // Fonts that may not leave the library are dropped without a message: of five selected with
    // two locked, three go on. The beep comes only when none is left.
    FontContainerList candidates;
    for (const FontContainerPtr &container : m_list.selectedContainers())
        if (container && isRemovableFromLibrary(*container))
            candidates.append(container);
    if (candidates.isEmpty()) {
        prompt.beep();
        return false;
    }
    if (!confirmRemoval(prompt, localizedString("Do you really want to remove the selected fonts from all Sets and "
                                                "from Typarium?")))
        return false;
    m_list.removeContainersFromRootItem(candidates);
    m_list.setSelectedRows({});
    if (removeFromLibrary)
        removeFromLibrary(candidates);
    else
        FontController::sharedController().removeContainers(candidates);
    return true;
}

bool FontListOperations::removeFromServer(Prompt &prompt)
{
    const SourceItemPtr from = source();
    ServerSeam &servers = ServerSeam::current();
    // Both the source's write permission and the server's own consent are needed, and they are
    // checked before the user is asked anything.
    if (!from || !from->hasWritePermissions() || !servers.canDeleteFontsFromServer(*from)) {
        prompt.beep();
        return false;
    }
    const SpecialSet *server = from->_serverItem();
    // Only fonts belonging to this source's server are taken, compared by pointer, so a selected
    // local font or one from another server is left alone. The contains() test keeps each
    // container once in the request.
    FontContainerList candidates;
    for (const FontContainerPtr &container : m_list.selectedContainers())
        if (container && container->isOnServer() && container->serverItem() == server
            && !candidates.contains(container))
            candidates.append(container);
    if (candidates.isEmpty()) {
        prompt.beep();
        return false;
    }
    // Always asked: nothing brings the fonts back.
    const int answer = prompt.alert(
        localizedString("Proceed?"),
        filled("Do you really want to remove the selected fonts from the Server \"%@\"?\n\nWarning: The server fonts "
               "will be permanently removed from all server sets where they are contained and from the server font "
               "library.",
               server ? server->title() : QString()),
        {localizedString("Cancel"), localizedString("Continue")}, Prompt::Style::Critical);
    // Cancel is listed first here, so consent is 1, not 0 as in confirmRemoval(). Changing the
    // button order means changing this test.
    if (answer != 1)
        return false;
    if (!servers.removeFontsFromServer(candidates, from)) {
        prompt.beep();
        return false;
    }
    m_list.removeContainersFromRootItem(candidates);
    m_list.setSelectedRows({});
    return true;
}

// The order matters: ask, deactivate, move the files, and only then drop from the library the
// fonts whose files went. Dropping them earlier would lose the entries of fonts whose files could
// not be moved.
bool FontListOperations::removeSelectedFiles(Prompt &prompt, bool deleteInstead,
                                             const std::function<void(const FontContainerList &)> &removeFromLibrary)
{
    const int type = source()->type();
    if (type == 111 || type == 112 || SourceItemTypes::isServerType(type)) {
        prompt.beep();
        return false;
    }
    const FontFileOperations::RemovalPlan plan = FontFileOperations::planRemoval(m_list.selectedContainers());
    // Refused fonts are reported but do not stop the command: with three refused out of ten, the
    // question that follows lists the other seven.
    if (!plan.refusedTitles.isEmpty()) {
        const char *message = deleteInstead
                                  ? "You can't delete the following font files because of insufficient privileges:\n\n%@"
                                  : "You can't move the following font files to the trash because of insufficient "
                                    "privileges:\n\n%@";
        prompt.alert(localizedString("Warning"), filled(message, FontFileOperations::listingOfTitles(plan.refusedTitles)),
                     {localizedString("OK")}, Prompt::Style::Critical);
    }
    if (plan.removable.isEmpty()) {
        prompt.beep();
        return false;
    }
    const char *question = deleteInstead
                               ? "Do you really want to remove these fonts from Typarium and delete the font files from "
                                 "the hard disk?\n\n%@\n\nPlease note that you can't undo this operation."
                               : "Do you really want to remove these fonts from Typarium and move the font files to the "
                                 "trash?\n\n%@";
    // Asked whatever "confirmDelete" says, because files on disk are affected.
    if (prompt.alert(localizedString("Proceed?"), filled(question, FontFileOperations::listingOfTitles(plan.removableTitles)),
                     {localizedString(deleteInstead ? "Delete" : "Move to Trash"), localizedString("Cancel")},
                     deleteInstead ? Prompt::Style::Destructive : Prompt::Style::Question)
        != 0)
        return false;

    // No file may go while it is still registered; the user's "deactivateAfterRemove" is
    // not touched for that.
    ActivationObjectList active;
    for (const FontContainerPtr &container : plan.removable)
        if (container->isActive())
            active.append(ActivationObject(container));
    if (!active.isEmpty())
        FontController::sharedController().deactivateContainers(active, true, false);

    FontContainerList gone;
    QStringList keptTitles;
    QString reason;
    // The file at path() decides, not the result's `failed` list: a font whose own file went but
    // whose metrics file stayed still leaves the library.
    for (const FontContainerPtr &container : plan.removable) {
        const FontFileOperations::TrashResult result = FontFileOperations::trashContainerFiles(container, deleteInstead);
        // A font whose file is still there stays in the library.
        if (QFileInfo::exists(container->path())) {
            keptTitles.append(container->title());
            // Only the first non-empty reason is kept, so when two fonts stay for different
            // reasons the alert gives the first one and lists both titles.
            if (reason.isEmpty())
                reason = result.reason;
        } else {
            gone.append(container);
        }
    }
    if (!gone.isEmpty()) {
        m_list.removeContainersFromRootItem(gone);
        m_list.setSelectedRows({});
        if (removeFromLibrary)
            removeFromLibrary(gone);
        else
            FontController::sharedController().removeContainers(gone, true);
    }
    if (!keptTitles.isEmpty()) {
        const char *message = deleteInstead
                                  ? "The following font files could not be deleted (%@); their fonts stay in "
                                    "Typarium:\n\n%@"
                                  : "The following font files could not be moved to the trash (%@); their fonts stay "
                                    "in Typarium:\n\n%@";
        // This text has two placeholders, the reason first and the listing last, and translations
        // must keep that order. The second is searched from the end, so a "%@" inside the inserted
        // reason is not mistaken for the listing's place.
        QString text = localizedString(message);
        text.replace(text.indexOf(QLatin1String("%@")), 2, reason);
        text.replace(text.lastIndexOf(QLatin1String("%@")), 2, FontFileOperations::listingOfTitles(keptTitles));
        prompt.alert(localizedString("Warning"), text, {localizedString("OK")}, Prompt::Style::Critical);
    }
    // Reloaded even when every file stayed. The result is true as soon as one font went, so a
    // partial failure also answers true.
    m_sources.reloadData();
    return !gone.isEmpty();
}

// --- Activation ---

FontListOperations::Toggle FontListOperations::toggleDirection(int rowState, bool altHeld)
{
    // An active row turns off with or without Alt. A mixed row turns fully on unless Alt is held,
    // and any other state activates.
    if (rowState == ContainerActivityStateActive)
        return Toggle::Deactivate;
    if (rowState == ContainerActivityStateMixed && altHeld)
        return Toggle::Deactivate;
    return Toggle::Activate;
}

// Keeps the order of the input and skips null objects and those that refuse switching. Duplicates
// are not removed.
ActivationObjectList FontListOperations::activationObjects(const QList<std::shared_ptr<LibraryObject>> &objects,
                                                           bool withNotDownloaded)
{
    ActivationObjectList result;
    for (const std::shared_ptr<LibraryObject> &object : objects) {
        if (!object || !object->canActivateOrDeactivateContainedFonts())
            continue;
        if (auto face = std::dynamic_pointer_cast<Font>(object)) {
            const FontContainerPtr owner = face->container();
            // A face is judged by its container's download state. A server face without a
            // container counts as not here.
            const bool here = !face->isOnServer() || (owner && owner->isDownloadedFromServer());
            if (here || withNotDownloaded)
                result.append(ActivationObject(face));
        } else if (auto container = std::dynamic_pointer_cast<FontContainer>(object)) {
            // Fonts still on a server go to their server (see fetchNotDownloaded), never to
            // the engine with the local ones.
            if (!container->isOnServer() || container->isDownloadedFromServer() || withNotDownloaded)
                result.append(ActivationObject(container));
        }
    }
    return result;
}

ActivationObjectList FontListOperations::fetchNotDownloaded(const ActivationObjectList &objects)
{
    // A container entry is its own owner and a face answers its container. An entry with neither
    // gives null, which is not put in `pending`, so it stays with the objects returned.
    const auto ownerOf = [](const ActivationObject &object) {
        return object.container ? object.container : object.font ? object.font->container() : nullptr;
    };
    FontContainerList pending;
    for (const ActivationObject &object : objects) {
        const FontContainerPtr owner = ownerOf(object);
        if (owner && owner->isOnServer() && owner->isNotDownloadedFromServer() && !pending.contains(owner))
            pending.append(owner);
    }
    // Reset before the early return, so activateSelected() cannot read the outcome of an earlier
    // fetch.
    m_fetchedLast = false;
    if (pending.isEmpty())
        return objects;
    // Everything owned by a pending container is held back: two faces of one such container and a
    // local font give one download request and one object returned.
    ActivationObjectList rest;
    for (const ActivationObject &object : objects)
        if (!pending.contains(ownerOf(object)))
            rest.append(object);
    const FontContainerList refused = ServerFontAccess::requestDownloads(ServerFontAccess::splitForActivation(pending));
    // True when at least one download was accepted: three pending with two refused gives true,
    // with three refused false.
    m_fetchedLast = refused.size() < pending.size();
    return rest;
}

bool FontListOperations::activateSelected()
{
    m_list.refreshSelectedFontsAndContainers();
    ActivationObjectList objects = activationObjects(m_list.selectedFontsOrContainers(), true);
    // Server fonts not on this computer yet (their faces may be unknown until then) are
    // fetched by their server and activated once they are here; the engine takes the rest.
    for (const FontContainerPtr &container : m_list.selectedContainers())
        if (container && container->isOnServer() && container->isNotDownloadedFromServer()
            && !objects.contains(ActivationObject(container)) && container->canActivateOrDeactivateContainedFonts())
            objects.append(ActivationObject(container));
    // Counted before the fetch, to tell two empty lists apart: nothing switchable at the start
    // leads to the explanation, while a list emptied by the fetch means everything was pending on
    // servers and answers whether any request was accepted.
    const qsizetype before = objects.size();
    if (before == 0) {
        // Nothing the engine could take: a damaged or missing font says why.
        explainUnswitchable(Prompt::current(), m_list.selectedFontsOrContainers());
        return false;
    }
    objects = fetchNotDownloaded(objects);
    if (objects.isEmpty())
        return m_fetchedLast;
    // The badge is up only for the length of the controller call; each return after this point
    // must take it down, since the list ignores the keyboard while it shows.
    showFontActionStatus(objects, 0);
    const bool started = FontController::sharedController().activateContainers(objects, true);
    removeStatusView();
    return started;
}

void FontListOperations::deactivateSelected()
{
    m_list.refreshSelectedFontsAndContainers();
    // Called without the second argument, so fonts still on a server are left out: there is
    // nothing here to deactivate. An empty result ends quietly, without the explanation an
    // activation gives.
    const ActivationObjectList objects = activationObjects(m_list.selectedFontsOrContainers());
    if (objects.isEmpty())
        return;
    showFontActionStatus(objects, 1);
    FontController::sharedController().deactivateContainers(objects, true);
    removeStatusView();
}

void FontListOperations::showFontActionStatus(const ActivationObjectList &objects, int type)
{
    if (!m_badge.show || !UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showStatusInFontList")))
        return;
    // Takes down a badge still showing, so each show() is paired with one remove().
    removeStatusView();
    qint64 faces = 0;
    // A container counts with all its faces and a single face as one: a container of four and one
    // separate face show 5.
    for (const ActivationObject &object : objects)
        faces += object.container ? qint64(object.container->count()) : 1;
    m_badge.show(faces, type);
    m_badgeShown = true;
}

void FontListOperations::removeStatusView()
{
    // Callers run this even when the preference kept the badge from showing, so it must do nothing
    // then.
    if (!m_badgeShown)
        return;
    if (m_badge.remove)
        m_badge.remove();
    m_badgeShown = false;
}

// Stops at the first object with a problem, so a selection of many damaged fonts brings up one
// alert. True means the alert was shown, whichever button was pressed.
bool FontListOperations::explainUnswitchable(Prompt &prompt, const QList<std::shared_ptr<LibraryObject>> &objects)
{
    for (const std::shared_ptr<LibraryObject> &object : objects) {
        // A click asks the disk, as the click on a box does.
        const FontProblem problem = object ? problemOfObject(*object, fileExistsOnDisk) : FontProblem();
        if (problem.isEmpty())
            continue;
        // A null object has an empty problem and was skipped above, so `object` can be
        // dereferenced from here on. Whatever is not a face is taken to be a FontBaseContainer,
        // which the static_cast does not check.
        QString name;
        if (object->type() == FontObjectTypeFace)
            name = static_cast<const Font &>(*object).fullName();
        else
            name = static_cast<const FontBaseContainer &>(*object).title();
        QStringList buttons{localizedString("OK")};
        // The second button appears only for a missing file and when the window has supplied the
        // command. The same flag guards the answer below, so m_relocate is not called while empty.
        const bool relocate = problem.fileMissing && m_relocate;
        if (relocate)
            buttons.append(localizedString("Relocate Moved Fonts..."));
        const int answer = prompt.alert(
            fillPlaceholders(localizedString("\"%@\" cannot be activated or deactivated."), {name}),
            problem.lines.join(QLatin1Char('\n')), buttons, Prompt::Style::Warning);
        if (relocate && answer == 1)
            m_relocate();
        return true;
    }
    return false;
}

void FontListOperations::toggle(int rowState, bool altHeld)
{
    if (toggleDirection(rowState, altHeld) == Toggle::Activate)
        activateSelected();
    else
        deactivateSelected();
}
