#include "browser/fontlistoperations.h"

#include "additions/localization.h"
#include "additions/prompt.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "shell/userdefaults.h"

namespace {

bool confirmRemoval(Prompt &prompt, const QString &message)
{
    if (!UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("confirmDelete")))
        return true;
    return prompt.alert(localizedString("Proceed?"), message,
                        {localizedString("Remove"), localizedString("Cancel")}, Prompt::Style::Critical)
           == 0;
}

QString filled(const char *format, const QString &title)
{
    return localizedString(format).replace(QLatin1String("%@"), title);
}

} // namespace

FontListOperations::FontListOperations(LibraryController &list, SourcesController &sources)
    : m_list(list), m_sources(sources)
{
}

SourceItemPtr FontListOperations::source() const
{
    return m_sources.selectedSet();
}

// --- Removal ---

bool FontListOperations::isRemovableFromLibrary(const FontContainer &container)
{
    if (container.isNonRemovableNimbrel())
        return false;
    return !container.isInSystemFolder() || container._isBrokenValue();
}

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

bool FontListOperations::softRemove(Prompt &prompt)
{
    const SourceItemPtr item = source();
    const int type = item->type();
    if (type == SourceItemTypeLibrary || type == SourceItemTypeServerFolder || type == SourceItemTypeServerSmartSet)
        return false;
    static const QList<int> takesRemoval{7, 8, 21, 32, 33, 51, 52};
    const auto set = std::dynamic_pointer_cast<FontSet>(item);
    // Server sets are their server's to change; the request headings hold no fonts of their own.
    if (!takesRemoval.contains(type) || !set) {
        prompt.beep();
        return false;
    }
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
    m_list.removeContainersFromRootItem(containers);
    m_list.setSelectedRows({});
    SmartGroupController::sharedController().refreshSmartGroupsAfterSetManipulation();
    m_sources.reloadData();
    m_list.refreshStatusbar();
    return true;
}

bool FontListOperations::hardRemove(Prompt &prompt, const std::function<void(const FontContainerList &)> &removeFromLibrary)
{
    const int type = source()->type();
    if (type == 112 || SourceItemTypes::isServerType(type)) {
        // Deleting on a server belongs to the server's own controller.
        prompt.beep();
        return false;
    }
    if (type == SourceItemTypeCollection)
        return softRemove(prompt);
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

// --- Activation ---

FontListOperations::Toggle FontListOperations::toggleDirection(int rowState, bool altHeld)
{
    if (rowState == ContainerActivityStateActive)
        return Toggle::Deactivate;
    if (rowState == ContainerActivityStateMixed && altHeld)
        return Toggle::Deactivate;
    return Toggle::Activate;
}

ActivationObjectList FontListOperations::activationObjects(const QList<std::shared_ptr<LibraryObject>> &objects)
{
    ActivationObjectList result;
    for (const std::shared_ptr<LibraryObject> &object : objects) {
        if (!object || !object->canActivateOrDeactivateContainedFonts())
            continue;
        if (auto face = std::dynamic_pointer_cast<Font>(object)) {
            if (!face->isOnServer())
                result.append(ActivationObject(face));
        } else if (auto container = std::dynamic_pointer_cast<FontContainer>(object)) {
            // Fonts still on a server are downloaded by their server, never sent here with
            // the local ones.
            if (!container->isOnServer() || container->isDownloadedFromServer())
                result.append(ActivationObject(container));
        }
    }
    return result;
}

bool FontListOperations::activateSelected()
{
    m_list.refreshSelectedFontsAndContainers();
    const ActivationObjectList objects = activationObjects(m_list.selectedFontsOrContainers());
    return !objects.isEmpty() && FontController::sharedController().activateContainers(objects, true);
}

void FontListOperations::deactivateSelected()
{
    m_list.refreshSelectedFontsAndContainers();
    const ActivationObjectList objects = activationObjects(m_list.selectedFontsOrContainers());
    if (!objects.isEmpty())
        FontController::sharedController().deactivateContainers(objects, true);
}

void FontListOperations::toggle(int rowState, bool altHeld)
{
    if (toggleDirection(rowState, altHeld) == Toggle::Activate)
        activateSelected();
    else
        deactivateSelected();
}
