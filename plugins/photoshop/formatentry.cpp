// The plug-in's entries as the host calls them.
#include "host/photoshophost.h"
#include "korvel.h"
#include "qtpluginui.h"
#include "typariumplugin.h"

#include <QMessageBox>

#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

using namespace TPX::Photoshop;

const char *const kAboutText = "Photoshop CC 2014 Plug-In Version 3.5.2 for Typarium\n\u00a9 Velmora";

// Null gives no lines. A line that is empty after trimming is dropped, so blank lines in a script
// do not count as commands.
std::vector<std::string> scriptLines(const char *script)
{
    std::vector<std::string> lines;
    if (!script)
        return lines;
    std::istringstream stream(script);
    for (std::string line; std::getline(stream, line);)
        if (!Korvel::trim(line).empty())
            lines.push_back(Korvel::trim(line));
    return lines;
}

// The tests run in this order on purpose: the version is compared before the host pointer is read,
// and callers may use record->host once this is true.
bool usable(const Host::FormatRecord *record)
{
    return record && record->interfaceVersion == Host::kInterfaceVersion && record->host;
}

// Nothing thrown may reach the host: the line goes to standard error and the host goes on.
template<typename Work>
void guarded(Work work)
{
    // Whatever is thrown ends in one of the handlers and guarded() returns normally. A caller
    // learns nothing of the failure, so its answer to the host must be set outside the work.
    try {
        work();
    } catch (const Korvel::Exception &e) {
        std::cerr << e.what() << std::endl;
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
    } catch (...) {
        std::cerr << "unknown error occured during plugin operation" << std::endl;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) void FormatPluginMain(int16_t selector, Host::FormatRecord *record,
                                                                       intptr_t, int16_t *result)
{
    if (selector == Host::kSelectorAbout) {
        if (usable(record)) {
            guarded([&] {
                record->host->report(std::string("about: ") + kAboutText);
                // The line is reported in any case, but the box needs a user and a display: a
                // script means an unattended host, and Qt ends the process when it cannot open a
                // platform to draw on.
                if (!record->dialogScript && (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
                                              || !qEnvironmentVariableIsEmpty("DISPLAY")
                                              || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))) {
                    QtPluginUi::ensureApplication();
                    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Typarium"), QString::fromUtf8(kAboutText),
                                    QMessageBox::Ok);
                    box.exec();
                }
            });
        }
        // Written even when the record was not usable, as the answer does not depend on the box.
        if (result)
            *result = 0;
    } else if (selector == Host::kSelectorFilterFile) {
        if (usable(record) && record->filePath) {
            guarded([&] {
                // ui is declared before the plug-in that is given it, so it is destroyed after it.
                QtPluginUi ui(*record->host, record->dialogScript != nullptr, scriptLines(record->dialogScript));
                TypariumPlugin plugin(*record->host, ui);
                plugin.filterFile(record->filePath);
            });
        }
        // The host opens the file itself, whatever happened here.
        if (result)
            *result = Host::kFormatCannotOpen;
    }
    // Reached for every selector, including unknown ones, which leave *result untouched.
    std::cout << "selector: " << selector << std::endl;
}

extern "C" __attribute__((visibility("default"))) int AutomationPluginMessage(const char *selector,
                                                                             Host::FormatRecord *record)
{
    // The null test comes first because a std::string cannot be built from a null pointer. The
    // comparison is by content and exact, including case and the space.
    if (!selector || std::string(selector) != "Do It" || !usable(record))
        return Host::kParameterError;
    // Lives outside the work so that the lambda can hand Notify()'s value out; it keeps this value
    // if something throws earlier.
    int status = Host::kNoError;
    guarded([&] {
        QtPluginUi ui(*record->host, record->dialogScript != nullptr, scriptLines(record->dialogScript));
        TypariumPlugin plugin(*record->host, ui);
        // One message is a whole run of the plug-in: start, one pass over the open documents,
        // shutdown.
        plugin.StartupPlugin();
        status = plugin.Notify();
        plugin.ShutdownPlugin();
    });
    return status;
}
