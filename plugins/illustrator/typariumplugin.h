#pragma once

#include "host/illustratorhost.h"
#include "missingfontsdialogs.h"
#include "wexelfontsuite.h"

#include <mutex>
#include <string>

namespace TPX::Illustrator {

// The plug-in the host loads: before the host opens a file it asks the application for the
// fonts the file's XMP packet lists, lets the user act on what stays missing, waits a bounded
// time for the host to see the new fonts, and applies the chosen replacements once the host
// opened the document.
class TypariumPlugin final : public IIllustratorPlugin
{
public:
    // `dialog` is the build's missing-fonts dialog.
    explicit TypariumPlugin(IIllustratorHost *host, MissingFontsDialogRunner dialog = &runMissingFontsDialog);
    ~TypariumPlugin() override;

    int32_t startup() override;
    int32_t checkFileFormat(const std::string &path) override;
    int32_t notify(int notifier) override;
    int32_t shutdown() override;

    // The passes and pause of the wait for the host's font list.
    static constexpr int kWaitPasses = 50;
    static constexpr unsigned kWaitPauseMilliseconds = 100;

    const ReplacementMap &replacements() const { return m_replacements; }

    // Until the host reports a change of its font list, nothing the packet lists is missing,
    // or kWaitPasses passes were made; each pass re-reads the packet and refreshes the host.
    void waitForHostFonts(const std::string &packet, int missingBefore);

private:
    void scan(const std::string &path);
    int missingIn(const std::string &packet) const;
    void displayMessageBox(const std::string &title, const std::string &text);
    bool fontListChanged();

    IIllustratorHost *m_host;
    MissingFontsDialogRunner m_dialog;
    int m_documentOpenedNotifier = 0;
    int m_fontListChangedNotifier = 0;
    bool m_fontListChanged = false;
    std::mutex m_mutex;
    ReplacementMap m_replacements;
};

} // namespace TPX::Illustrator
