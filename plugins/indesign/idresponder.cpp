/*
 * Requests a document's missing fonts after the host opened it, and answers the menu actions. The
 * road leaves early when no font is missing or the application fails its checks; otherwise it
 * opens a dialog phase, sends the request and shows at most one dialog. The suite holds the list
 * and the document only during that phase.
 */
#include "idresponder.h"

#include "idfontsuite.h"
#include "idhelpers.h"
#include "idobserver.h"
#include "korvel.h"
#include "tpxnotifyhandler.h"

namespace TPX {

std::vector<int> documentServiceIDs() { return {0xE0E, 0x3E01, 0x16302, 0xE0D}; }

namespace {

// The dialog phase: from the listener's start to the end of the road, whichever way it ends.
class DialogPhase
{
public:
    DialogPhase()
    {
        NotifiyHandlerFactory::getNotifyHandler(false)->start();
        FontChangeObserver &observer = fontChangeObserver();
        observer.AutoAttach();
        if (!observer.IsEnabled())
            observer.SetEnabled(true);
    }
    // Undoes the phase on every way out. The observer is disabled first, so a font change arriving
    // during the clean-up is ignored.
    ~DialogPhase()
    {
        FontChangeObserver &observer = fontChangeObserver();
        if (observer.IsEnabled())
            observer.SetEnabled(false);
        IDFontSuite &suite = IDFontSuite::getFontSuite(false);
        suite.setFontList({});
        // The suite lives on after the phase, so it must not keep a pointer to a document the host
        // may close.
        suite.setDocument(nullptr);
        observer.AutoDetach();
        NotifiyHandlerFactory::getNotifyHandler(false)->end();
    }
    DialogPhase(const DialogPhase &) = delete;
    DialogPhase &operator=(const DialogPhase &) = delete;
};

} // namespace

void DocumentResponder::ENTRYFUNC(int serviceID, ID::IDocument *document)
{
    if (serviceID != ID::kAfterOpenDocSignal || !document)
        return;
    try {
        road(document);
    } catch (const std::exception &e) {
        Helpers::showErrorMessage(e.what());
    } catch (...) {
        Helpers::showErrorMessage("unknown error");
    }
}

void DocumentResponder::road(ID::IDocument *document)
{
    IDFontSuite &suite = IDFontSuite::getFontSuite(false);
    suite.UpdateFontSystem();
    TPXFontList list = IDFontSuite::ScanDocument(document);
    if (IDFontSuite::getNumMissingFonts(list, false) <= 0)
        return;
    if (IDFontSuite::basicTpxChecks() != 0)
        return;
    // Created after the early returns, so a document without missing fonts starts no listener. The
    // dialogs return only once closed, which keeps the phase alive while they show.
    DialogPhase phase;
    const bool showWindow = IDFontSuite::syncFontsWithTpx(list, true);
    suite.setFontList(list);
    suite.setDocument(document);
    const int strictMissing = IDFontSuite::getNumMissingFonts(list, true);
    const int notInLibrary = IDFontSuite::getNumFontsNotInstalled(list);
    // The activation request has already gone out here, whether or not a dialog can be shown.
    if (!m_dialogs || !m_dialogs->available())
        return;
    // The waiting dialog needs every font in the library and no window asked for by the reply.
    // With one font outside the library, the fonts dialog follows if the strict count is above 0,
    // and nothing if it is 0.
    if (notInLibrary == 0 && !showWindow)
        m_dialogs->runWaitingDialog();
    else if (strictMissing > 0)
        m_dialogs->runFontsDialog();
}

std::string TypariumActionComponent::aboutText()
{
    ID::ISession *session = Helpers::session();
    if (!session)
        return {};
    // Any application name without "InCopy" in it is reported as InDesign.
    const bool inCopy = session->applicationName().find("InCopy") != std::string::npos;
    return std::string(inCopy ? "InCopy" : "InDesign") + " CC 2014 " + "Plug-In Version " + "3.5.2"
           + "\nActivates the fonts of your documents from your Typarium library.";
}

void TypariumActionComponent::DoAction(int actionID)
{
    if (!m_dialogs || !Helpers::session())
        return;
    try {
        if (actionID == ID::kFontsDialogAction) {
            if (m_dialogs->available())
                m_dialogs->runFontsDialog();
        } else if (actionID == ID::kAboutAction) {
            m_dialogs->showAbout(aboutText());
        }
    } catch (const std::exception &e) {
        Helpers::showErrorMessage(e.what());
    }
}

} // namespace TPX
