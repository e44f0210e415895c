/*
 * Serves the plug-in's messages by number from built-in English, German and French lists, and
 * holds a few string helpers. getLanguageMgr() makes the single manager on demand. Its constructor
 * picks the list once from the locale variables, and getString() then reads from that list, so a
 * later change of the locale shows only in a manager made anew.
 */
#include "languagemgr.h"

#include <cstdlib>
#include <map>
#include <memory>

namespace TPX::Photoshop {

namespace {

std::unique_ptr<TPXLanguageMgr> &instance()
{
    static std::unique_ptr<TPXLanguageMgr> manager;
    return manager;
}

// The position in a list is the message number, counted from 1: kNotFound is 3 and names the third
// text. A new text must go to the same place in every list.
const std::map<int, std::vector<std::string>> &stringLists()
{
    static const std::map<int, std::vector<std::string>> lists = {
        {TPXLanguageMgr::kEnglish,
         {"Typarium", "Typarium for Photoshop", "Typarium could not be found.",
          "Apparently the installed version of Velmora Typarium is too old. Please download the latest one.",
          "Typarium does not answer. The document opens without its missing fonts."}},
        {TPXLanguageMgr::kGerman,
         {"Typarium", "Typarium f\u00fcr Photoshop", "Typarium wurde nicht gefunden.",
          "Die installierte Version von Velmora Typarium ist offenbar zu alt. Bitte laden Sie die neueste herunter.",
          "Typarium antwortet nicht. Das Dokument wird ohne seine fehlenden Schriften ge\u00f6ffnet."}},
        {TPXLanguageMgr::kFrench,
         {"Typarium", "Typarium pour Photoshop", "Typarium est introuvable.",
          "La version install\u00e9e de Velmora Typarium semble trop ancienne. Veuillez t\u00e9l\u00e9charger la "
          "derni\u00e8re version.",
          "Typarium ne r\u00e9pond pas. Le document s'ouvre sans ses polices manquantes."}},
    };
    return lists;
}

} // namespace

TPXLanguageMgr *TPXLanguageMgr::getLanguageMgr(const void *plugin, bool reset)
{
    std::unique_ptr<TPXLanguageMgr> &manager = instance();
    // A plug-in reference replaces an existing manager within this one call, so pointers from
    // earlier calls become invalid. A null reference just fetches the current one, and reset
    // leaves none and returns null.
    if ((manager && plugin) || reset)
        manager.reset();
    if (!manager && !reset)
        manager = std::make_unique<TPXLanguageMgr>(plugin);
    return manager.get();
}

TPXLanguageMgr::TPXLanguageMgr(const void *plugin)
    : stringList(listForLocale(systemLocale())), pluginRef(plugin)
{
}

std::string TPXLanguageMgr::getString(int number) const
{
    const auto list = stringLists().find(stringList);
    // Numbers start at 1, so 0 and negative ones are refused before the cast to an unsigned index.
    if (list == stringLists().end() || number < 1 || size_t(number) > list->second.size())
        return "strtable error";
    return list->second[size_t(number - 1)];
}

int TPXLanguageMgr::listForLocale(const std::string &locale)
{
    // "de_DE.UTF-8" is cut at the underscore to "de"; a plain "fr" has no separator and is kept
    // whole.
    const std::string language = locale.substr(0, locale.find_first_of("_.@"));
    if (language == "de")
        return kGerman;
    if (language == "fr")
        return kFrench;
    return kEnglish;
}

std::string TPXLanguageMgr::systemLocale()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(name);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (value && *value)
            return value;
    }
    return "C";
}

void showErrorMessage(std::string) {}

std::vector<std::string> tokenize(const std::string &text, const std::string &separator, bool)
{
    std::vector<std::string> pieces;
    // An empty separator would match at the same place for ever without moving start.
    if (separator.empty())
        return {text};
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        pieces.push_back(text.substr(start, at - start));
    // The rest is added even when empty: "a,,b" gives "a", "" and "b", and an empty text gives one
    // empty piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string extractFilename(const std::string &path)
{
    // A path that ends in a separator gives an empty name.
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

} // namespace TPX::Photoshop
