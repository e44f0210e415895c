/*
 * Runs the missing-font check around the opening of a document. The host's format check reads the
 * file's XMP packet, lists its fonts and, when some are inactive, asks the application for them,
 * offers the dialog for what remains and waits for the host to catch up. Chosen replacements sit
 * in the plug-in object until the document-opened notice hands them to WexelFontSuite, because
 * that pass works on the host's current document. Startup has to register both notifiers first, as
 * notices are matched by those ids. The font-list flag is shared by the notice and the wait, under
 * a mutex.
 */
#include "typariumplugin.h"

#include "dialoganswers.h"
#include "thread.h"
#include "tpxcontroller.h"
#include "tpxlanguagemgr.h"
#include "tpxnotifyhandler.h"
#include "xmppacket.h"

#include <QApplication>
#include <QMessageBox>

#include <iostream>
#include <memory>

namespace TPX::Illustrator {

namespace {

// The application object when the plug-in made it (the host may have none of its own).
QApplication *gApp = nullptr;

constexpr const char *kIlluAppName = "ART5";
constexpr const char *kIlluEventName = "TILC";
constexpr uint32_t kFormatOptions = 0x200001;

} // namespace

// The host is used right away, and a raw pointer to it is kept here and in WexelFontSuite, so it
// must be non-null and outlive this object. A null dialog falls back to runMissingFontsDialog.
TypariumPlugin::TypariumPlugin(IIllustratorHost *host, MissingFontsDialogRunner dialog)
    : m_host(host), m_dialog(dialog ? dialog : &runMissingFontsDialog)
{
    WexelFontSuite::setHost(host);
    setHostIdentity({kIlluAppName, kIlluEventName});
    TPXController::setLaunchCommand(host->launchCommand());
    if (!initializeXmp())
        std::cout << "## SXMPFiles::Initialize failed!" << std::endl;
}

TypariumPlugin::~TypariumPlugin()
{
    terminateXmp();
    // recordOf and processReplacements test this static pointer, so clearing it keeps them from
    // calling a host that may be gone.
    WexelFontSuite::setHost(nullptr);
}

int32_t TypariumPlugin::startup()
{
    if (!QApplication::instance()) {
        // Both attributes must be set before the application object is built.
        QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
        QApplication::setAttribute(Qt::AA_PluginApplication);
        // QApplication keeps a reference to argc and uses argv later, so both are static and
        // outlive this call.
        static int argc = 0;
        static char *argv[] = {nullptr};
        gApp = new QApplication(argc, argv);
    }
    installDialogTranslation();
    TPXLanguageMgr::getLanguageMgr(m_host, false);
    if (const int32_t error = m_host->registerFileFormat("TypariumAutoactivation", "Typarium Autoactivation",
                                                         "ai", kFormatOptions))
        return error;
    m_fontListChangedNotifier = m_host->registerNotifier("TypariumPlugin", kFontListChangedNotifier);
    if (m_fontListChangedNotifier <= 0)
        return -1;
    m_documentOpenedNotifier = m_host->registerNotifier("TypariumPlugin", kDocumentOpenedNotifier);
    return m_documentOpenedNotifier > 0 ? 0 : -1;
}

int32_t TypariumPlugin::shutdown()
{
    // Non-null only when startup made the application object; one that existed before is left
    // alone.
    if (gApp) {
        delete gApp;
        gApp = nullptr;
    }
    return 0;
}

int32_t TypariumPlugin::checkFileFormat(const std::string &path)
{
    // Declared outside the block so that the answers live through the scan and any error box it
    // raises.
    std::unique_ptr<DialogAnswers> answers;
    const std::vector<std::string> lines = m_host->dialogAnswers();
    if (!lines.empty()) {
        QStringList list;
        for (const std::string &line : lines)
            list << QString::fromStdString(line);
        answers = std::make_unique<DialogAnswers>(m_host, list);
    }
    try {
        scan(path);
    } catch (const std::exception &e) {
        displayMessageBox("Error while scanning file", e.what());
    } catch (...) {
        // Nothing may leave the plug-in: the host still opens the file.
        displayMessageBox("Error while scanning file", "Unknown error");
    }
    // Returned after every outcome, a complete scan included, so the plug-in never claims the file
    // as its own format.
    return kUnknownFormatError;
}

int TypariumPlugin::missingIn(const std::string &packet) const
{
    TPXFontList list;
    WexelFontSuite::getMissingFontInfosFromXMP(packet, list);
    return WexelFontSuite::getNumMissingFonts(list);
}

void TypariumPlugin::scan(const std::string &path)
{
    std::string packet;
    if (!readXmpPacket(path, packet))
        return;
    TPXFontList fonts;
    WexelFontSuite::getMissingFontInfosFromXMP(packet, fonts);
    const int missingAtOpen = WexelFontSuite::getNumMissingFonts(fonts);
    m_host->report("missing at open: " + std::to_string(missingAtOpen));
    if (missingAtOpen == 0)
        return;

    const TPXLanguageMgr *language = TPXLanguageMgr::getLanguageMgr(nullptr, false);
    if (TPXController::LaunchTyparium() != 2) {
        displayMessageBox("Startup Error", language->getString(3));
        return;
    }
    if (TPXController::CheckRunningVersion() != 0) {
        displayMessageBox("Startup Error", language->getString(4));
        return;
    }
    // Sent before any font is requested, to learn the protocol version from the reply. A version
    // that fails the check ends the scan with a report; the box is added only when the application
    // did not answer.
    TPXFontInfoEvent probe;
    probe.build();
    probe.send();
    if (!TPXController::checkForNeededProtocolVersion(probe.replyProtocolVersion, 2, 0)) {
        m_host->report("protocol too old or no answer: '" + probe.replyProtocolVersion + "'");
        if (probe.applicationNotAnswering)
            displayMessageBox("Startup Error", language->getString(19));
        return;
    }

    ITPXNotifyHandler *handler = NotifiyHandlerFactory::getNotifyHandler(false);
    handler->start();
    // Calls end() on every way out of the scan from here on, early return and exceptions included.
    struct End
    {
        ITPXNotifyHandler *handler;
        ~End() { handler->end(); }
    } end{handler};

    const TPXFontRequestEvent request = WexelFontSuite::requestFonts(fonts);
    const int missingAfterRequest = WexelFontSuite::getNumMissingFonts(fonts);
    m_host->report("missing after request: " + std::to_string(missingAfterRequest));
    if (request.applicationNotAnswering)
        displayMessageBox("Startup Error", language->getString(19));
    if (!request.hasValidReply || missingAfterRequest == 0)
        return;
    {
        // Forgets earlier notices, so the wait below ends on a change reported from here on,
        // including one that arrives while the dialog is open.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fontListChanged = false;
    }
    if (request.showWindow || WexelFontSuite::getNumFontsNotInstalled(fonts) > 0) {
        ReplacementMap chosen;
        const bool accepted = m_dialog(fonts, m_host, chosen);
        m_host->report(accepted ? "dialog: ok" : "dialog: cancel");
        if (accepted)
            m_replacements = chosen;
    }
    // Counts the same records again. With 3 missing after the request and 1 after the dialog, the
    // host has fonts to pick up and the wait starts; with 3 and 3 there is nothing to wait for.
    const int missingAfterDialog = WexelFontSuite::getNumMissingFonts(fonts);
    if (missingAfterDialog != missingAfterRequest)
        waitForHostFonts(packet, missingAfterRequest);
}

bool TypariumPlugin::fontListChanged()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fontListChanged;
}

void TypariumPlugin::waitForHostFonts(const std::string &packet, int missingBefore)
{
    int missing = missingIn(packet);
    int pass = 0;
    // Counting comes before the refresh, so what a refresh brings in shows in the next pass. The
    // pauses add up to at most 50 times 100 ms, or 5 seconds, on top of the work done in each
    // pass.
    for (; pass < kWaitPasses && !fontListChanged() && missing != 0; ++pass) {
        missing = missingIn(packet);
        m_host->refreshFontList();
        // With 3 missing before and 1 now, this reports 2 of 3.
        m_host->progress(missingBefore - missing, missingBefore);
        Korvel::Thread::sleep(kWaitPauseMilliseconds);
    }
    const char *why = fontListChanged() ? "font list changed" : missing == 0 ? "nothing missing" : "bound reached";
    m_host->report("wait: " + std::string(why) + " after " + std::to_string(pass) + " passes");
}

int32_t TypariumPlugin::notify(int notifier)
{
    // Both ids are 0 until startup registers them, so the test for a positive id keeps a notice of
    // 0 from matching.
    if (notifier == m_documentOpenedNotifier && notifier > 0) {
        if (m_replacements.empty())
            return 0;
        try {
            // A replacement font that cannot be found arrives as a HostError, which the handler
            // below catches as a std::exception and reports.
            WexelFontSuite::processReplacements(m_replacements);
        } catch (const std::exception &e) {
            std::cout << "ERROR:" << e.what() << std::endl;
            m_host->report(std::string("error: ") + e.what());
        }
    } else if (notifier == m_fontListChangedNotifier && notifier > 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fontListChanged = true;
    }
    return 0;
}

void TypariumPlugin::displayMessageBox(const std::string &title, const std::string &text)
{
    m_host->report("box: " + title + ": " + text);
    QMessageBox box(QMessageBox::Information, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
}

} // namespace TPX::Illustrator
