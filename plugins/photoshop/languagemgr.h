#pragma once

// The plug-in's message texts by number, in the language of the system.

#include <string>
#include <vector>

namespace TPX::Photoshop {

class TPXLanguageMgr
{
public:
    static constexpr int kEnglish = 17000;
    static constexpr int kGerman = 18000;
    static constexpr int kFrench = 19000;
    static constexpr int kNotFound = 3;
    static constexpr int kTooOld = 4;
    static constexpr int kNotAnswering = 5;

    // The process's manager. A plug-in reference given while one exists, or `reset`, drops
    // it; without one and not reset, one is made.
    static TPXLanguageMgr *getLanguageMgr(const void *plugin, bool reset);

    explicit TPXLanguageMgr(const void *plugin);
    // Entry `number` of the list in use; "strtable error" when there is none.
    std::string getString(int number) const;

    int stringList;
    const void *pluginRef;

    // The list for a locale name such as "de_DE.UTF-8".
    static int listForLocale(const std::string &locale);
    // The locale of messages as the system sets it (LC_ALL, LC_MESSAGES, LANG).
    static std::string systemLocale();
};

// The core's hook for an error text meant for the user: the host shows nothing.
void showErrorMessage(std::string message);
// The pieces between occurrences of the separator, matched as a whole; empty pieces stay.
std::vector<std::string> tokenize(const std::string &text, const std::string &separator, bool unused = false);
// The text after the last '/' or '\'.
std::string extractFilename(const std::string &path);

} // namespace TPX::Photoshop
