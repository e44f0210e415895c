#include "idhelpers.h"

#include "host/idhost.h"
#include "korvel.h"

#include <map>

namespace Helpers {

namespace {
TPX::ID::ISession *g_session = nullptr;
AlertSink &alertSink()
{
    static AlertSink sink;
    return sink;
}

void alert(bool error, const std::string &message)
{
    using Kind = TPX::ID::ISession::AlertKind;
    if (g_session && g_session->showAlert(error ? Kind::Error : Kind::Information, message))
        return;
    if (alertSink())
        alertSink()(error, message);
}
} // namespace

std::string convertToUTF8(const std::u16string &text)
{
    return Korvel::UTF16toUTF8(text);
}

std::vector<std::u32string> breakString(const std::u32string &text, double width, const Measure &measure)
{
    std::vector<std::u32string> lines;
    std::size_t start = 0;
    for (std::size_t position = 0; position <= text.size(); ++position) {
        const std::u32string piece = text.substr(start, position - start);
        if (position == text.size() || measure(piece) >= width - 1e-8) {
            lines.push_back(piece);
            start = position;
        }
    }
    return lines;
}

std::string text(const std::string &key)
{
    static const std::map<std::string, std::string> table = {
        {"0x11f300kTypariumNotFoundKey", "Typarium could not be found or started. Fonts missing in this "
                                         "document cannot be activated."},
        {"0x11f300kTypariumTooOldKey", "The installed Typarium is too old for this plug-in."},
        {"0x11f300kActiveButtonCaptionKey", "Activate"},
        {"0x11f300kActiveAllButtonCaptionKey", "Activate All"},
        {"0x11f300kTypariumMulitpleTextKey", "Multiple"},
        {"0x11f300kTypariumAvailableTextKey", "Available"},
        {"0x11f300kTypariumPendingTextKey", "Pending"},
        {"0x11f300kTypariumMissingTextKey", "Missing"},
        {"0x11f300kTypariumReplacedTextKey", "Replaced"},
        {"0x11f300kTypariumAboutBoxStringKey", "Typarium Plug-In Version 3.5.2"},
    };
    const auto found = table.find(key);
    return found == table.end() ? key : found->second;
}

void setSession(TPX::ID::ISession *session) { g_session = session; }
TPX::ID::ISession *session() { return g_session; }

void showErrorMessage(const std::string &message) { alert(true, message); }
void showInformation(const std::string &message) { alert(false, message); }
void setAlertSink(AlertSink sink) { alertSink() = std::move(sink); }

} // namespace Helpers
