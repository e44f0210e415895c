/*
 * Looks for missing fonts in two ways: filterFile reads the font names from a file the host has
 * yet to open, and Notify takes them from the host. Both hand their list to processFonts, which
 * reaches the Typarium application, sends the font request and shows the dialog while fonts stay
 * missing. Replacements chosen through Notify are applied at once. Those chosen through filterFile
 * wait in the file-level `pending` until the host's "Opn " notification calls documentOpened, so
 * they outlast the call and ShutdownPlugin.
 */
#include "typariumplugin.h"

#include "korvel.h"
#include "languagemgr.h"
#include "psdparser.h"
#include "tpxcontroller.h"
#include "tpxnotifyhandler.h"

namespace TPX::Photoshop {

namespace {

// Shared by the plug-in objects of the process, so alreadyLoaded can answer without one.
bool loaded = false;

// The replacements waiting for the host to open the document they were chosen for.
struct PendingReplacements
{
    // Not owned: the host has to live as long as the notification is registered, since
    // awaitDocumentOpened and documentOpened call through this pointer. Null while nothing is
    // registered.
    Host::IHost *host = nullptr;
    ReplacementMap replacements;
    bool registered = false;
};
PendingReplacements pending;

// The notify handler runs while the dialog is open, and is ended whatever way the dialog
// ends.
class NotifyHandlerRun
{
public:
    NotifyHandlerRun() : m_handler(NotifiyHandlerFactory::getNotifyHandler(false)) { m_handler->start(); }
    ~NotifyHandlerRun()
    {
        // A destructor is noexcept by default, so an exception from end() that left it would
        // terminate the host process.
        try {
            m_handler->end();
        } catch (...) {
        }
    }
    NotifyHandlerRun(const NotifyHandlerRun &) = delete;
    NotifyHandlerRun &operator=(const NotifyHandlerRun &) = delete;

private:
    ITPXNotifyHandler *m_handler;
};

std::string state(const TPXFontInfoPtr &record)
{
    return record->font.psName + " count=" + std::to_string(record->font.count) + " active="
           + (record->font.isActive ? "1" : "0") + " inLibrary=" + (record->isInLibrary ? "1" : "0");
}

} // namespace

TypariumPlugin::TypariumPlugin(Host::IHost &host, IPluginUi &ui) : m_host(host), m_ui(ui)
{
    setHostIdentity({"8BIM", "TPS9"});
    TPXController::setLaunchCommand(host.launchCommand());
}

TypariumPlugin::~TypariumPlugin() = default;

bool TypariumPlugin::alreadyLoaded() { return loaded; }

int TypariumPlugin::StartupPlugin()
{
    if (loaded)
        return 0;
    TPXLanguageMgr::getLanguageMgr(this, false);
    loaded = true;
    return 0;
}

int TypariumPlugin::ShutdownPlugin()
{
    TPXLanguageMgr::getLanguageMgr(nullptr, true);
    loaded = false;
    return 0;
}

TPXFontList TypariumPlugin::fontInfosFromNames(const std::vector<std::string> &names)
{
    TPXFontList list;
    for (const std::string &name : names) {
        const std::string trimmed = Korvel::trim(name);
        const std::vector<std::string> parts = Korvel::tokenize(trimmed, "-");
        auto record = std::make_shared<TPXFontInfo>();
        // The name is kept untrimmed here, because replacements are later keyed by psName.
        record->font.psName = name;
        record->font.syncID = name;
        // "Foo-Bold" gives family "Foo" and style "Bold"; "Foo-Bold-Italic" has three parts, so it
        // stays whole as the family with style "Regular".
        record->font.familyName = parts.size() == 2 ? parts[0] : trimmed;
        record->font.styleName = parts.size() == 2 ? parts[1] : "Regular";
        record->documentFontName = record->font.familyName;
        list.push_back(record);
    }
    return list;
}

void TypariumPlugin::filterFile(const std::string &path)
{
    PSDParser parser(path);
    if (!parser.parse()) {
        for (const std::string &error : parser.errors)
            m_host.report("not read: " + error);
        return;
    }
    for (const std::string &error : parser.errors)
        m_host.report("damaged: " + error);
    TPXFontList fonts = fontInfosFromNames(parser.fontNames);
    m_host.report("document fonts: " + std::to_string(fonts.size()));
    StartupPlugin();
    // processFonts reads this flag to hold replacements back instead of applying them now. It goes
    // back to false so that a later Notify replaces at once.
    m_openingDocument = true;
    processFonts(fonts);
    m_openingDocument = false;
    ShutdownPlugin();
}

bool TypariumPlugin::awaitDocumentOpened()
{
    // A replacement chosen for an earlier document that never opened is dropped.
    pending.replacements.clear();
    if (pending.registered && pending.host == &m_host)
        return true;
    // The registration belongs to another host here, so it is withdrawn before `pending.host` is
    // overwritten and the old host can no longer be reached.
    if (pending.registered)
        pending.host->removeNotification("Opn ");
    // The callback is static and registered with a null argument, so it finds its host through
    // `pending`. If the host refuses, the pointer becomes null and the false result takes Replace
    // out of the dialog.
    pending.registered = m_host.addNotification("Opn ", &TypariumPlugin::documentOpened, nullptr) == Host::kNoError;
    pending.host = pending.registered ? &m_host : nullptr;
    return pending.registered;
}

void TypariumPlugin::documentOpened(void *)
{
    if (!pending.host)
        return;
    // Host and replacements are taken out first, because resetting `pending` clears both. With the
    // notification removed the callback serves one opening, and the next awaitDocumentOpened
    // registers anew.
    Host::IHost &host = *pending.host;
    const ReplacementMap replacements = std::move(pending.replacements);
    pending.replacements.clear();
    host.removeNotification("Opn ");
    pending = {};
    // Empty after a cancelled dialog or one accepted without a choice; the callback has then
    // merely unregistered itself.
    if (replacements.empty())
        return;
    // The document the host has just opened is its last one.
    int documents = 0;
    std::set<std::string> replaced;
    // With 3 open documents, 3 is passed as the document. If the count fails or is 0, `replaced`
    // stays empty and the loop below reports the fonts as "not replaced".
    if (host.documentCount(documents) == Host::kNoError && documents > 0)
        WexelFontSuite::replaceFontWithFont(host, replacements, documents, &replaced);
    for (const auto &[old, replacement] : replacements)
        host.report((replaced.count(old) ? "replaced: " : "not replaced: ") + old + " -> "
                    + (replacement ? replacement->font.psName : std::string()));
}

Host::HostError TypariumPlugin::Notify()
{
    TPXFontList fonts;
    const Host::HostError result = WexelFontSuite::getMissingFontInfos(m_host, fonts);
    m_host.report("document fonts: " + std::to_string(fonts.size()));
    if (result == Host::kNoError)
        processFonts(fonts);
    return result;
}

int TypariumPlugin::processFonts(TPXFontList &fonts)
{
    if (WexelFontSuite::getNumMissingFonts(fonts) == 0)
        return 0;
    TPXLanguageMgr *strings = TPXLanguageMgr::getLanguageMgr(nullptr, false);
    if (TPXController::LaunchTyparium() != 2) {
        m_host.report("error: Typarium was not found");
        m_ui.startupError(strings->getString(TPXLanguageMgr::kNotFound));
        return 0;
    }
    if (TPXController::CheckRunningVersion() != 0) {
        m_ui.startupError(strings->getString(TPXLanguageMgr::kTooOld));
        return 0;
    }
    TPXFontInfoEvent probe;
    probe.build();
    probe.send();
    if (!TPXController::checkForNeededProtocolVersion(probe.replyProtocolVersion, 2, 0)) {
        m_host.report("error: Typarium did not answer or is too old (version '" + probe.replyProtocolVersion + "')");
        if (probe.applicationNotAnswering)
            m_ui.startupError(strings->getString(TPXLanguageMgr::kNotAnswering));
        return 0;
    }
    const TPXFontRequestEvent request = WexelFontSuite::requestFonts(fonts);
    if (!request.hasValidReply) {
        m_host.report("error: no valid reply");
        if (request.applicationNotAnswering)
            m_ui.startupError(strings->getString(TPXLanguageMgr::kNotAnswering));
        return 0;
    }
    for (const TPXFontInfoPtr &record : fonts)
        m_host.report("font: " + state(record));
    // Counted again over the same records, since the request may have changed their state.
    if (WexelFontSuite::getNumMissingFonts(fonts) == 0)
        return 0;
    // The dialog is skipped when the reply asks for no window and no font counts as not installed;
    // either one alone is not enough.
    if (!request.showWindow && WexelFontSuite::getNumFontsNotInstalled(fonts) == 0) {
        m_host.report("activating in the library; no dialog");
        return 0;
    }

    m_host.report("dialog: fonts stay missing");
    // A document being opened is not among the host's documents yet: its replacements wait
    // for the host to tell it opened it, and a host that cannot tell gets no Replace.
    const bool canReplace = !m_openingDocument || awaitDocumentOpened();
    ReplacementMap replacements;
    bool accepted = false;
    {
        NotifyHandlerRun notices;
        accepted = m_ui.runMissingFontsDialog(fonts, replacements, canReplace);
    }
    m_host.report(std::string("dialog: ") + (accepted ? "accepted" : "cancelled"));
    if (accepted && !replacements.empty()) {
        if (m_openingDocument) {
            for (const auto &[old, replacement] : replacements)
                m_host.report("replace once opened: " + old + " -> "
                              + (replacement ? replacement->font.psName : std::string()));
            pending.replacements = replacements;
        } else {
            std::set<std::string> replaced;
            WexelFontSuite::replaceFontWithFont(m_host, replacements, 0, &replaced);
            for (const auto &[old, replacement] : replacements)
                m_host.report((replaced.count(old) ? "replaced: " : "not replaced: ") + old + " -> "
                              + (replacement ? replacement->font.psName : std::string()));
        }
    }
    fonts.clear();
    return 0;
}

} // namespace TPX::Photoshop
