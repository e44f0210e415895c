/*
 * Supplies the plug-in's texts in English, German or French, and writes log lines and hex dumps to
 * standard error. The host's locale selects a base number, and that number picks the list which
 * getString() indexes. One manager serves all callers of getLanguageMgr(): it is built on the
 * first request and lives until release(). Texts come out only while the plug-in is marked
 * present, so setPluginPresent(true) has to come before getString(). The logger does not depend on
 * the texts.
 */
#include "legacystrings.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace TPX::Photoshop::Legacy {

namespace {

std::unique_ptr<TPXLanguageMgr> manager;
bool pluginPresent = false;

// The string lists 17000, 18000 and 19000; entry n is at index n - 1 (4 is not used).
const std::map<int, std::vector<std::string>> &lists()
{
    // The order must match the Number enum in each language. The empty fourth entry keeps the
    // texts from 5 on at their places.
    static const std::map<int, std::vector<std::string>> table = {
        {TPXLanguageMgr::kEnglish,
         {"Available", "Missing", "Typarium could not be found.", "", "Information...", "Buy...", "Replace...",
          "Activate All", "Done", "Cancel", "Name:", "Style:", "Format:", "Status:", "Replaced", "Multiple",
          "Activate..."}},
        {TPXLanguageMgr::kGerman,
         {"Verf\u00fcgbar", "Fehlt", "Typarium wurde nicht gefunden.", "", "Informationen...", "Kaufen...",
          "Ersetzen...", "Alle aktivieren", "Fertig", "Abbrechen", "Name:", "Stil:", "Format:", "Status:",
          "Ersetzt", "Mehrere", "Aktivieren..."}},
        {TPXLanguageMgr::kFrench,
         {"Disponible", "Manquante", "Typarium est introuvable.", "", "Information...", "Acheter...",
          "Remplacer...", "Tout activer", "Termin\u00e9", "Annuler", "Nom:", "Style:", "Format:", "Statut:",
          "Remplac\u00e9e", "Plusieurs", "Activer..."}},
    };
    return table;
}

} // namespace

TPXLanguageMgr &TPXLanguageMgr::getLanguageMgr(const std::string &hostLocale)
{
    // The locale counts only when the manager is made; a later call with another locale gets the
    // existing one.
    if (!manager)
        manager = std::make_unique<TPXLanguageMgr>(hostLocale);
    return *manager;
}

// References handed out by getLanguageMgr() are invalid after this.
void TPXLanguageMgr::release() { manager.reset(); }

void TPXLanguageMgr::setPluginPresent(bool present) { pluginPresent = present; }

TPXLanguageMgr::TPXLanguageMgr(const std::string &hostLocale) : baseId(baseIdFor(hostLocale)) {}

int TPXLanguageMgr::baseIdFor(const std::string &hostLocale)
{
    // Only the exact text matches: "de_AT" gets English.
    if (hostLocale == "de_DE")
        return kGerman;
    if (hostLocale == "fr_FR")
        return kFrench;
    return kEnglish;
}

std::string TPXLanguageMgr::getString(int number) const
{
    if (!pluginPresent)
        return {};
    const auto list = lists().find(baseId);
    // Number 17 reads index 16, while 0, 18 and the empty entry 4 give the error text. The range
    // is tested before the index is used.
    if (list == lists().end() || number < 1 || size_t(number) > list->second.size() || list->second[size_t(number - 1)].empty())
        return "strtable error";
    return list->second[size_t(number - 1)];
}

} // namespace TPX::Photoshop::Legacy

namespace Korvel {

void Logger::log(int, const std::string &component, const std::string &message)
{
    std::cerr << component << ": " << message << std::endl;
}

std::string Logger::hexdumpText(const void *data, size_t length, size_t bytesPerLine)
{
    std::string text;
    if (bytesPerLine == 0)
        return text;
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (size_t start = 0; start < length; start += bytesPerLine) {
        char number[32];
        // Offsets have at least six hex digits: 16 prints as 000010.
        std::snprintf(number, sizeof number, "%06zx  ", start);
        std::string line = number;
        std::string characters;
        bool missingShown = false;
        for (size_t position = 0; position < bytesPerLine; ++position) {
            if (position % 4 == 0)
                line += "  ";
            if (start + position < length) {
                const unsigned char byte = bytes[start + position];
                std::snprintf(number, sizeof number, " %02x", byte);
                line += number;
                characters += std::isprint(byte) ? char(byte) : '.';
            } else {
                // A column past the end is still three characters wide, which keeps the text
                // column aligned. With 6 bytes at 8 a line, position 6 shows the underscores and
                // position 7 blanks.
                line += missingShown ? "   " : "__ ";
                missingShown = true;
                characters += ' ';
            }
        }
        text += line + "     " + characters + "\n";
    }
    return text;
}

void Logger::hexdump(int level, const void *data, size_t length, size_t bytesPerLine)
{
    const std::string text = hexdumpText(data, length, bytesPerLine);
    // Each line of the dump ends in a line feed, so this finds them all; no bytes means no log
    // line.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        log(level, "hex", text.substr(start, end - start));
}

const std::string &Logger::getDateTime()
{
    static std::string text;
    static std::mutex lock;
    std::lock_guard guard(lock);
    const std::time_t now = std::time(nullptr);
    char buffer[64];
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(buffer, sizeof buffer, "%a %b %e %H:%M:%S %Y", &local);
    text = buffer;
    return text;
}

} // namespace Korvel
