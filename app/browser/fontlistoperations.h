#pragma once

#include "activation/fontcontroller.h"
#include "library/libraryobject.h"
#include "sets/sourceitem.h"

#include <functional>

class LibraryController;
class Prompt;
class SourcesController;

// What the user does to the fonts of the library list: taking them out of the shown set or
// out of the library, and activating or deactivating them.
class FontListOperations
{
public:
    FontListOperations(LibraryController &list, SourcesController &sources);

    // --- Removal ---
    // Whether the selection may leave the library: not from a server source, and only
    // fonts outside the system folders (damaged ones excepted) and not locked by streaming.
    bool canRemoveFontsFromLibrary() const;
    static bool isRemovableFromLibrary(const FontContainer &container);
    // Takes the selected fonts out of the shown set; they stay in the library. False when
    // nothing was removed (refused with a beep, cancelled, or nothing to do).
    bool softRemove(Prompt &prompt);
    // Takes the selected fonts out of every set and out of the library (`removeFromLibrary`,
    // the engine's removal when none is given). In a collection only the collection loses them.
    bool hardRemove(Prompt &prompt, const std::function<void(const FontContainerList &)> &removeFromLibrary = {});
    // Moves the selected fonts' files to the trash (`deleteInstead`: deletes them), having
    // deactivated them first, and takes out of the library the fonts whose files went (as
    // `hardRemove`). A font whose file stays keeps its place and the failure is shown.
    bool removeSelectedFiles(Prompt &prompt, bool deleteInstead,
                             const std::function<void(const FontContainerList &)> &removeFromLibrary = {});

    // --- Activation ---
    enum class Toggle { Activate, Deactivate };
    // A click on a row's check box: its state decides, Alt turning a mixed row off.
    static Toggle toggleDirection(int rowState, bool altHeld);
    // The objects the engine may be asked about; server fonts not here yet are left out
    // unless asked for (an activation hands them to their server).
    static ActivationObjectList activationObjects(const QList<std::shared_ptr<LibraryObject>> &objects,
                                                  bool withNotDownloaded = false);
    // Hands the objects of server fonts not downloaded yet to their servers, which fetch and
    // then activate them; answers the others.
    ActivationObjectList fetchNotDownloaded(const ActivationObjectList &objects);
    bool activateSelected();
    void deactivateSelected();
    void toggle(int rowState, bool altHeld);
    // Fonts that cannot be switched because they are damaged or missing say why (the first
    // of them), and a missing one offers to look for moved files. False, with nothing shown,
    // when none of them is damaged or missing.
    bool explainUnswitchable(Prompt &prompt, const QList<std::shared_ptr<LibraryObject>> &objects);
    // The command that looks for moved files (the window's).
    void setRelocateMovedFonts(std::function<void()> relocate) { m_relocate = std::move(relocate); }

    // --- Activity badge ---
    // Puts the badge over the list ("Activating 12 Fonts...") and takes it away again; type
    // 0 activates, any other deactivates.
    struct StatusBadge
    {
        std::function<void(qint64 count, int type)> show;
        std::function<void()> remove;
    };
    void setStatusBadge(StatusBadge badge) { m_badge = std::move(badge); }
    // While it shows, the list ignores the keyboard.
    bool isStatusViewVisible() const { return m_badgeShown; }

private:
    SourceItemPtr source() const;
    // The hard removal in a server's source: the fonts are deleted on the server.
    bool removeFromServer(Prompt &prompt);
    void showFontActionStatus(const ActivationObjectList &objects, int type);
    void removeStatusView();

    LibraryController &m_list;
    SourcesController &m_sources;
    StatusBadge m_badge;
    bool m_badgeShown = false;
    bool m_fetchedLast = false;
    std::function<void()> m_relocate;
};
