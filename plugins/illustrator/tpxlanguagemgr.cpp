/*
 * Keeps one process-wide manager that picks a string list from the host's locale when it is made
 * and then serves texts by number. A manager made without a host yields only the error text, until
 * a call with a host replaces it.
 */
#include "tpxlanguagemgr.h"

#include "host/illustratorhost.h"

#include <map>
#include <memory>

namespace TPX::Illustrator {

namespace {

// Owns the manager. Pointers handed out by getLanguageMgr() dangle once it is reset, so callers
// should fetch it anew rather than keep it.
std::unique_ptr<TPXLanguageMgr> gInstance;

// The plug-in's string lists by base id, entries 1 to 18.
const std::map<int, std::vector<std::string>> &stringLists()
{
    // Callers use bare numbers, so every list must keep the same order. Numbers start at 1: 9 is
    // "OK" in each list.
    static const std::map<int, std::vector<std::string>> lists = {
        {17000,
         {"In Typarium library", "Not in Typarium library", "Typarium could not be found or started.",
          "The installed Typarium is too old for this plug-in. Please update Typarium.", "Info", "Buy",
          "Replace", "Activate All", "OK", "Cancel", "Font", "Style", "Technology", "State", "Replaced",
          "Several matches", "Activate", "Replace Font",
          "Typarium does not answer. The document opens without its missing fonts."}},
        {18000,
         {"In der Typarium-Bibliothek", "Nicht in der Typarium-Bibliothek",
          "Typarium wurde nicht gefunden oder konnte nicht gestartet werden.",
          "Das installierte Typarium ist zu alt für dieses Plug-in. Bitte aktualisieren Sie Typarium.",
          "Info", "Kaufen", "Ersetzen", "Alle aktivieren", "OK", "Abbrechen", "Schrift", "Stil",
          "Technologie", "Status", "Ersetzt", "Mehrere Treffer", "Aktivieren", "Schrift ersetzen",
          "Typarium antwortet nicht. Das Dokument wird ohne seine fehlenden Schriften geöffnet."}},
        {19000,
         {"Dans la bibliothèque Typarium", "Absente de la bibliothèque Typarium",
          "Typarium est introuvable ou n'a pas pu être lancé.",
          "La version installée de Typarium est trop ancienne pour ce module. Veuillez mettre Typarium à jour.",
          "Infos", "Acheter", "Remplacer", "Tout activer", "OK", "Annuler", "Police", "Style", "Technologie",
          "État", "Remplacée", "Plusieurs correspondances", "Activer", "Remplacer la police",
          "Typarium ne répond pas. Le document s'ouvre sans ses polices manquantes."}},
    };
    return lists;
}

} // namespace

TPXLanguageMgr::TPXLanguageMgr(IIllustratorHost *plugin) : m_plugin(plugin)
{
    // The whole locale text must match: "de_DE" selects 18000, while "de_AT" falls through to
    // 17000.
    const std::string locale = plugin ? plugin->locale().substr(0, 255) : std::string();
    if (locale == "de_DE")
        m_baseId = 18000;
    else if (locale == "fr_FR")
        m_baseId = 19000;
    else
        m_baseId = 17000;
}

TPXLanguageMgr *TPXLanguageMgr::getLanguageMgr(IIllustratorHost *plugin, bool reset)
{
    if (reset || (plugin && gInstance))
        gInstance.reset();
    // The constructor is private, so std::make_unique could not call it.
    if (!gInstance && !reset)
        gInstance.reset(new TPXLanguageMgr(plugin));
    return gInstance.get();
}

std::string TPXLanguageMgr::getString(int number) const
{
    std::string result = "strtable error";
    if (!m_plugin)
        return result;
    const auto list = stringLists().find(m_baseId);
    // Number 1 reads index 0. Number 0, a negative number or one past the end leaves the error
    // text in place.
    if (list != stringLists().end() && number >= 1 && number <= int(list->second.size()))
        result = list->second[std::size_t(number - 1)];
    return result;
}

} // namespace TPX::Illustrator
