#pragma once

// Small helpers the plug-in shares: host strings to UTF-8, line breaking by measured width,
// the plug-in's string table and its error alert.
#include <functional>
#include <string>
#include <vector>

namespace TPX::ID {
class ISession;
}

namespace Helpers {

// UTF-16 text (surrogate pairs allowed) in UTF-8; an empty text for text that is no UTF-16.
std::string convertToUTF8(const std::u16string &text);

// The width of a piece of text in the font the caller measures with.
using Measure = std::function<double(const std::u32string &piece)>;

// The text broken into lines: a line ends at the first character at which it reaches the
// width; the last line is the rest. An empty text gives one empty line.
std::vector<std::u32string> breakString(const std::u32string &text, double width, const Measure &measure);

// The plug-in's own text for a string-table key; the key when it has none.
std::string text(const std::string &key);

// The session the plug-in was loaded into (null in a test of its logic).
void setSession(TPX::ID::ISession *session);
TPX::ID::ISession *session();

// A modal alert with the text and an OK button, shown by the host or else by the plug-in.
void showErrorMessage(const std::string &message);
void showInformation(const std::string &message);
// How the plug-in shows an alert the host does not; tests and windowless builds replace it.
using AlertSink = std::function<void(bool error, const std::string &message)>;
void setAlertSink(AlertSink sink);

} // namespace Helpers
