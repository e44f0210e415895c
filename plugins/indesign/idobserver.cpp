/*
 * Folds changes of the host's fonts into the suite's list. A notification rescans the suite's
 * document, carries old records over, asks the application for states, stores the list and then
 * tells the listeners. Attaching and enabling are separate switches, and Update also needs a
 * document set in the suite.
 */
#include "idobserver.h"

#include "idfontsuite.h"
#include "idhelpers.h"
#include "korvel.h"
#include "tpxnotifyhandler.h"

#include <unordered_map>

namespace TPX {

FontChangeObserver &fontChangeObserver()
{
    static FontChangeObserver observer;
    return observer;
}

void FontChangeObserver::AutoAttach()
{
    ID::ISession *session = Helpers::session();
    ID::IFontMgr *manager = session ? session->fontManager() : nullptr;
    // A second attach is ignored, so one detach is enough.
    if (!manager || m_attached)
        return;
    manager->attach(this);
    m_attachedTo = manager;
    m_attached = true;
}

void FontChangeObserver::AutoDetach()
{
    // The manager remembered from attaching is used, so detaching works even when the session has
    // been replaced or reset.
    if (m_attached && m_attachedTo)
        m_attachedTo->detach(this);
    m_attachedTo = nullptr;
    m_attached = false;
}

TPXFontList FontChangeObserver::mergeRescan(const TPXFontList &oldList, const TPXFontList &newList)
{
    // First record of each sync id, as a search from the front would find it.
    std::unordered_map<std::string, TPXFontInfoPtr> byID;
    byID.reserve(oldList.size());
    for (const TPXFontInfoPtr &record : oldList)
        byID.emplace(record->font.syncID, record);
    // The new scan decides which fonts are listed and in what order; old records without a match
    // drop out.
    TPXFontList merged = newList;
    for (TPXFontInfoPtr &slot : merged) {
        const auto found = byID.find(slot->font.syncID);
        if (found == byID.end())
            continue;
        const bool inLibrary = slot->isInLibrary;
        const bool available = slot->wasAvailableInHost;
        // The old record itself moves into the new list, so holders of its pointer see the updated
        // flags. The fresh flags had to be read first, while the slot still pointed at the scanned
        // record.
        slot = found->second;
        slot->isInLibrary = inLibrary;
        slot->wasAvailableInHost = available;
        slot->isAvailableInHost = available;
    }
    return merged;
}

void FontChangeObserver::Update(int change)
{
    if (change != ID::kFontListChangedMessage || !m_enabled)
        return;
    try {
        IDFontSuite &suite = IDFontSuite::getFontSuite(false);
        ID::IDocument *document = suite.document();
        if (!document)
            return;
        TPXFontList list = mergeRescan(suite.fontList(), IDFontSuite::ScanDocument(document));
        IDFontSuite::syncFontsWithTpx(list, false);
        // Stored before the notice goes out, so that a listener reading the suite finds the new
        // list.
        suite.setFontList(list);
        NotifiyHandlerFactory::getNotifyHandler(false)->notifiyAll("<cmd cmd=\"fontChanged\"/>");
    } catch (const std::exception &e) {
        // The host's notification must not unwind through it.
        Logger::log("FontChangeObserver", std::string("update failed: ") + e.what(), 1);
    }
}

int RefreshIdleTask::RunTask()
{
    IDFontSuite::getFontSuite(false).UpdateFontSystem();
    return kInterval;
}

} // namespace TPX
