/*
 * Answers the host's messages by selector and keeps the plug-in instance in file-level state.
 * "Startup" registers documentOpened(), which plays the plug-in's own event; the host answers that
 * with "Do It", which runs Notify(). Notify() collects the documents' fonts, asks the application
 * for them and opens the dialog only if some are still missing. "Unload" deletes the instance but
 * leaves the registration alone, so "Shutdown" has to come before it.
 */
#include "legacyplugin.h"

#include "legacydialogs.h"
#include "legacystrings.h"
#include "tpxcontroller.h"
#include "tpxevents.h"
#include "tpxnotifyhandler.h"

namespace TPX::Photoshop::Legacy {

namespace {

TypariumPlugin *instance = nullptr;
ILegacyHost *callbackHost = nullptr;
bool isRegistered = false;
bool unloaded = false;

void documentOpened(void *)
{
    // The pointer is set at "Startup" and cleared at "Shutdown"; without it a notification does
    // nothing.
    if (callbackHost)
        callbackHost->playEvent(TypariumPlugin::kEventKey);
}

// The notify handler runs while the dialog is open, and is ended whatever way it ends.
class NotifyHandlerRun
{
public:
    NotifyHandlerRun() : m_handler(NotifiyHandlerFactory::getNotifyHandler(false)) { m_handler->start(); }
    ~NotifyHandlerRun()
    {
        // Destructors are noexcept by default, so an exception leaving this one would terminate
        // the host's process.
        try {
            m_handler->end();
        } catch (...) {
        }
    }

private:
    ITPXNotifyHandler *m_handler;
};

} // namespace

bool TypariumPlugin::registered() { return isRegistered; }

int TypariumPlugin::Notify()
{
    TPXFontList fonts;
    const int result = WexelFontSuite::getMissingFontInfos(m_host, fonts);
    m_host.report("document fonts: " + std::to_string(fonts.size()));
    if (WexelFontSuite::getNumMissingFonts(fonts) == 0)
        return result;
    TPXLanguageMgr &strings = TPXLanguageMgr::getLanguageMgr(m_host.locale());
    // The version is asked for only once the launch has returned 2; either failure shows the same
    // alert.
    if (TPXController::LaunchTyparium() != 2 || TPXController::CheckRunningVersion() != 0) {
        m_host.messageAlert(strings.getString(TPXLanguageMgr::NotFound));
        return result;
    }
    TPXFontInfoEvent probe;
    probe.build();
    probe.send();
    if (!TPXController::checkForNeededProtocolVersion(probe.replyProtocolVersion, 2, 0))
        return 0;
    const TPXFontRequestEvent request = WexelFontSuite::requestFonts(fonts);
    if (!request.hasValidReply)
        return result;
    if (WexelFontSuite::getNumMissingFonts(fonts) == 0)
        return result;
    if (!request.showWindow && WexelFontSuite::getNumFontsNotInstalled(fonts) == 0)
        return result;

    // Declared before the dialog and so destroyed after it: the handler still runs while the
    // dialog is taken down.
    NotifyHandlerRun notices;
    MissingFontsDialog dialog(m_host);
    dialog.setFontData(fonts);
    const int item = m_host.runModal(dialog, "Typarium", 16001);
    dialog.destroy();
    m_host.report("dialog ended with item " + std::to_string(item));
    return result;
}

int TypariumPlugin::message(const std::string &selector, LegacyRecord *record)
{
    // Tested from left to right: a null record is never read, and the version is compared before
    // the host pointer is used.
    if (!record || record->interfaceVersion != Host::kInterfaceVersion || !record->host)
        return kNoBasicSuite;
    ILegacyHost &host = *record->host;
    if (!record->plugin) {
        instance = new (std::nothrow) TypariumPlugin(host);
        if (!instance)
            return kOutOfMemory;
        record->plugin = instance;
        unloaded = false;
        TPXLanguageMgr::setPluginPresent(true);
        setHostIdentity({"8BIM", "TPS9"});
        TPXController::setLaunchCommand(host.launchCommand());
    } else if (unloaded || record->plugin != instance) {
        // The host hands the pointer back, so it must be the instance made here before any
        // selector acts on it.
        return kBadParameter;
    }
    int result = 0;
    if (selector == "Startup" && !isRegistered) {
        callbackHost = &host;
        // A refused registration leaves the flag false, so a later "Startup" tries again.
        if (host.addNotification("Opn ", &documentOpened, nullptr) == 0)
            isRegistered = true;
    } else if (selector == "Shutdown") {
        if (isRegistered)
            host.removeNotification("Opn ");
        isRegistered = false;
        callbackHost = nullptr;
    } else if (selector == "Do It") {
        result = instance->Notify();
    } else if (selector == "Unload") {
        delete instance;
        instance = nullptr;
        record->plugin = nullptr;
        unloaded = true;
        TPXLanguageMgr::setPluginPresent(false);
        TPXLanguageMgr::release();
    }
    return result;
}

} // namespace TPX::Photoshop::Legacy
