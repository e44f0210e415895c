/*
 * Converts host text, breaks lines by a caller's measure, looks up the plug-in's texts and shows
 * alerts. The session pointer and the alert sink are single values shared by all callers, so
 * setting either one changes every later alert. An alert goes to the session first and reaches the
 * sink only when there is no session or the session reports it was not shown.
 */
#include "idhelpers.h"

#include "host/idhost.h"
#include "korvel.h"

#include <map>

namespace Helpers {

namespace {
TPX::ID::ISession *g_session = nullptr;
AlertSink &alertSink()
{
    // Built on first use, so a sink can be set before this file's other statics are initialised.
    static AlertSink sink;
    return sink;
}

void alert(bool error, const std::string &message)
{
    using Kind = TPX::ID::ISession::AlertKind;
    if (g_session && g_session->showAlert(error ? Kind::Error : Kind::Information, message))
        return;
    // An empty sink is passed over, because calling an empty std::function throws.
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
    // A line ends at the first position where its piece reaches the width. Widths grow with
    // the piece, so that position is searched for, not walked to: a few measurements a line.
    const auto reaches = [&](std::size_t start, std::size_t end) {
        // The tolerance lets a piece that misses the width by rounding alone count as reaching it.
        return measure(text.substr(start, end - start)) >= width - 1e-8;
    };
    std::vector<std::u32string> lines;
    if (width <= 1e-8) {
        // Even an empty piece reaches such a width: an empty line, then a character a line.
        lines.emplace_back();
        // With width 0 the text "ab" gives three lines: an empty one, "a" and "b".
        for (std::size_t i = 0; i < text.size(); ++i)
            lines.push_back(text.substr(i, 1));
        return lines;
    }
    std::size_t start = 0;
    while (true) {
        if (!reaches(start, text.size())) {
            lines.push_back(text.substr(start));
            return lines;
        }
        // The smallest end after start whose piece reaches the width.
        std::size_t low = start + 1, high = text.size();
        // The end of the text is known to reach the width from the check above, so the search has
        // an answer. Ten characters of 10 each at width 35 go from 1..10 to 1..5, 4..5 and 4..4, a
        // line of four. Starting at start + 1 gives each line at least one character, which ends
        // the outer loop.
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (reaches(start, middle))
                high = middle;
            else
                low = middle + 1;
        }
        lines.push_back(text.substr(start, low - start));
        start = low;
        // A last line that reaches the width exactly at the text's end is not followed by an empty
        // one.
        if (start == text.size())
            return lines;
    }
}

std::string text(const std::string &key)
{
    static const std::map<std::string, std::string> table = {
        {"0x11f300kTypariumNotFoundKey", "Typarium could not be found or started. Fonts missing in this "
                                         "document cannot be activated."},
        {"0x11f300kTypariumTooOldKey", "The installed Typarium is too old for this plug-in."},
        {"0x11f300kTypariumNotAnsweringKey", "Typarium does not answer. Fonts missing in this "
                                             "document are not activated."},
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

// Only the pointer is kept, so the session must outlive its use or be replaced by null.
void setSession(TPX::ID::ISession *session) { g_session = session; }
TPX::ID::ISession *session() { return g_session; }

void showErrorMessage(const std::string &message) { alert(true, message); }
void showInformation(const std::string &message) { alert(false, message); }
void setAlertSink(AlertSink sink) { alertSink() = std::move(sink); }

} // namespace Helpers
