// The road a document takes through the plug-in: its missing fonts are asked of the
// application, activated there, and followed through the change notices.
#include "host/hostinterface.h"
#include "korvel.h"
#include "tpxcontroller.h"
#include "tpxevents.h"
#include "tpxnotifyhandler.h"

#include <set>

namespace {

using namespace TPX;

// Follows one document at a time. documentOpened builds a record per font, asks for the missing
// ones and registers this object for notices; OnTPXNotify then updates the records and may ask
// again. The records are shared pointers, so the lists handed to the events refer to the same
// objects as m_records.
class DocumentRoad final : public Host::IPlugin, public ITPXChangeNotifier
{
public:
    // The host is borrowed and must outlive this object, since calls report through it.
    explicit DocumentRoad(Host::IHost *host) : m_host(host)
    {
        setHostIdentity({host->signature(), host->eventClass()});
        TPXController::setLaunchCommand(host->launchCommand());
    }

    ~DocumentRoad() override
    {
        ITPXNotifyHandler *handler = NotifiyHandlerFactory::getNotifyHandler(false);
        handler->unregisterNotifier(this);
        // end is called only to match an earlier start.
        if (m_started) {
            // The unregistration applies at the next fan-out; none may reach this object.
            handler->clearNotifiers();
            handler->end();
        }
    }

    // Gives 0 when no font is missing or the request got a valid reply, and -1 for any failure,
    // including an exception.
    int documentOpened(const std::string &documentPath,
                       const std::vector<Host::DocumentFont> &fonts) override
    {
        // Nothing thrown may reach the host.
        try {
            return open(documentPath, fonts);
        } catch (const std::exception &e) {
            m_host->report(std::string("error: ") + e.what());
        } catch (...) {
            m_host->report("error: unknown");
        }
        return -1;
    }

    bool idle(int milliseconds) override
    {
        // The handler is started only once a document has had missing fonts and the protocol check
        // has passed.
        if (!m_started)
            return false;
        try {
            return NotifiyHandlerFactory::getNotifyHandler(false)->pushWaiting(milliseconds);
        } catch (const std::exception &e) {
            m_host->report(std::string("error: ") + e.what());
        }
        return false;
    }

    std::vector<std::string> missingFonts() const override
    {
        // Answers from the last refresh, without asking the host again.
        std::vector<std::string> names;
        for (const TPXFontInfoPtr &record : m_records)
            if (!record->isAvailableInHost)
                names.push_back(record->font.psName);
        return names;
    }

    void OnTPXNotify(const std::string &) override
    {
        m_host->report("notice: fonts changed");
        // Must come first, so that fonts the host has gained since drop out of the list below.
        refreshHostAvailability();
        TPXFontList watched = missingRecords();
        if (watched.empty() || !m_requestOnNotice)
            return;
        // Taken before the request, because a reply shows up in these same records and the old
        // state would be lost.
        const std::string before = answers(watched);
        request(watched, false);
        // An answer that did not move means the application cannot do more for these fonts;
        // asking again on each notice would only keep it busy.
        if (answers(watched) == before) {
            // Holds until the next document with missing fonts gets as far as its own request.
            m_requestOnNotice = false;
            m_host->report("no change for the missing fonts; not asking again");
        }
    }

private:
    int open(const std::string &documentPath, const std::vector<Host::DocumentFont> &fonts)
    {
        m_host->report("document: " + documentPath);
        // The previous document's fonts are no longer followed from here on.
        m_records.clear();
        std::set<std::string> seen;
        for (const Host::DocumentFont &font : fonts) {
            // The sync id pairs a record with its reply font: one per name and document.
            if (font.psName.empty() || !seen.insert(font.psName).second)
                continue;
            auto record = std::make_shared<TPXFontInfo>();
            record->documentFontName = font.psName;
            record->font.syncID = font.psName;
            record->font.psName = font.psName;
            record->font.familyName = font.familyName;
            record->font.styleName = font.styleName;
            // Types outside 0 to 3 are all passed on as 4: both -1 and 7 become 4.
            record->font.type = font.type >= 0 && font.type <= 3 ? font.type : 4;
            m_records.push_back(record);
        }
        refreshHostAvailability();
        for (const TPXFontInfoPtr &record : m_records)
            if (record->isAvailableInHost)
                m_host->report("host has: " + record->font.psName);
        const TPXFontList missing = missingRecords();
        if (missing.empty()) {
            m_host->report("nothing missing");
            return 0;
        }
        // Any result other than 2 ends the opening before an event is sent.
        if (TPXController::LaunchTyparium() != 2) {
            m_host->report("error: Typarium was not found");
            return -1;
        }
        // Sent ahead of the font request to learn the protocol version; when that does not
        // suffice, neither the handler nor any font has been touched.
        TPXFontInfoEvent probe;
        probe.build();
        probe.send();
        if (!TPXController::checkForNeededProtocolVersion(probe.replyProtocolVersion, 2, 0)) {
            m_host->report("error: Typarium did not answer or is too old (version '"
                           + probe.replyProtocolVersion + "')");
            return -1;
        }
        m_host->report("protocol: " + probe.replyProtocolVersion);
        ITPXNotifyHandler *handler = NotifiyHandlerFactory::getNotifyHandler(false);
        // Later documents reuse the running handler, so this object is registered once.
        if (!m_started) {
            handler->start();
            handler->registerNotifier(this);
            m_started = true;
        }
        // An earlier document's decision to stop asking must not carry over to these fonts.
        m_requestOnNotice = true;
        // Comes after the registration, so that this object is already listening when the
        // activation causes changes.
        return request(missing, true) ? 0 : -1;
    }

    // Only the document's opening activates; the requests after notices ask for states.
    bool request(const TPXFontList &records, bool activate)
    {
        TPXFontRequestEvent event;
        event.activate = activate;
        event.fontList = records;
        event.build();
        event.send();
        // Without a valid reply the records say nothing new, so their states are not reported.
        if (!event.hasValidReply) {
            m_host->report("error: no valid reply");
            return false;
        }
        for (const TPXFontInfoPtr &record : records)
            m_host->report("font: " + record->font.psName + " count=" + std::to_string(record->font.count)
                           + " active=" + (record->font.isActive ? "1" : "0")
                           + " inLibrary=" + (record->isInLibrary ? "1" : "0"));
        // The wish for a window is only reported; the request still counts as successful.
        if (event.showWindow)
            m_host->report("dialog: fonts stay missing");
        return true;
    }

    void refreshHostAvailability()
    {
        for (const TPXFontInfoPtr &record : m_records) {
            Host::DocumentFont font{record->font.psName, record->font.familyName,
                                    record->font.styleName, record->font.type};
            // The old answer has to be saved before the next line replaces it.
            record->wasAvailableInHost = record->isAvailableInHost;
            record->isAvailableInHost = m_host->hasFont(font);
        }
    }

    TPXFontList missingRecords() const
    {
        TPXFontList missing;
        for (const TPXFontInfoPtr &record : m_records)
            if (!record->isAvailableInHost)
                missing.push_back(record);
        return missing;
    }

    // Condenses the replies into one string, so that two states can be compared with ==. A font
    // "A" with count 2 that is active gives "A", \x1f, "21", \x1e; the last digit before \x1e is
    // always the active flag, and the separators keep neighbouring fields apart.
    static std::string answers(const TPXFontList &records)
    {
        std::string text;
        for (const TPXFontInfoPtr &record : records)
            text += record->font.psName + '\x1f' + std::to_string(record->font.count)
                    + (record->font.isActive ? "1" : "0") + '\x1e';
        return text;
    }

    Host::IHost *m_host;
    TPXFontList m_records;
    bool m_started = false;
    bool m_requestOnNotice = true;
};

} // namespace

// C linkage and default visibility keep the symbol's plain name exported, so it can be looked up
// at run time. The caller receives ownership of the new object.
extern "C" __attribute__((visibility("default"))) TPX::Host::IPlugin *
TpxCreatePlugin(TPX::Host::IHost *host, int interfaceVersion)
{
    // Checked before construction, because the constructor already calls the host, and through an
    // interface of another version those calls could not be relied on.
    if (!host || interfaceVersion != TPX::Host::kInterfaceVersion)
        return nullptr;
    return new DocumentRoad(host);
}
