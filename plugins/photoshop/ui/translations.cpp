/*
 * Serves the dialogs' texts to Qt from a table built into the program, without translation files.
 * The constructor turns the language into a column once, and each translate() call searches the
 * rows for context and source text together. The same source can therefore read differently per
 * dialog: "Ok" is "Done" in TPXDialog and "OK" in ReplaceDialog.
 */
#include "translations.h"

#include <cstring>

namespace TPX::Photoshop {

namespace {

struct Entry
{
    // Context and source have to match the strings given to QCoreApplication::translate() exactly,
    // including case.
    const char *context;
    const char *source;
    const char *texts[3]; // English, French, German
};

// Each row needs all three texts, as an omitted one would be a null pointer.
const Entry kEntries[] = {
    {"TPXDialog", "Typarium", {"Typarium", "Typarium", "Typarium"}},
    {"TPXDialog", "Name", {"Name:", "Nom:", "Name:"}},
    {"TPXDialog", "Style", {"Style:", "Style:", "Stil:"}},
    {"TPXDialog", "Type", {"Format:", "Format:", "Format:"}},
    {"TPXDialog", "Status", {"Status:", "Statut:", "Status:"}},
    {"TPXDialog", "Information", {"Information...", "Information...", "Informationen..."}},
    {"TPXDialog", "Activate", {"Activate...", "Activer...", "Aktivieren..."}},
    {"TPXDialog", "Buy", {"Buy...", "Acheter...", "Kaufen..."}},
    {"TPXDialog", "Replace", {"Replace...", "Remplacer...", "Ersetzen..."}},
    {"TPXDialog", "Ok", {"Done", "Termin\u00e9", "Fertig"}},
    {"TPXDialog", "Cancel", {"Cancel", "Annuler", "Abbrechen"}},
    {"TPXDialog", "Missing fonts", {"Missing fonts", "Polices manquantes", "Fehlende Schriften"}},
    {"ReplaceDialog", "Dialog", {"Font Replacements", "Remplacer des polices", "Font Ersetzen"}},
    {"ReplaceDialog", "Ok", {"OK", "Termin\u00e9", "OK"}},
    {"ReplaceDialog", "Cancel", {"Cancel", "Annuler", "Abbrechen"}},
    {"ReplaceDialog", "Replacement fonts", {"Replacement fonts", "Polices de remplacement", "Ersatzschriften"}},
};

} // namespace

// Expects a bare language code; "fr_FR" would fall through to English.
QString PluginTranslator::tableFor(const QString &language)
{
    if (language == QLatin1String("fr"))
        return QStringLiteral("french");
    if (language == QLatin1String("de"))
        return QStringLiteral("german");
    return QStringLiteral("english");
}

PluginTranslator::PluginTranslator(const QString &language)
{
    const QString table = tableFor(language);
    // The numbers are positions in Entry::texts: "de" gives "german" and so column 2.
    m_column = table == QLatin1String("french") ? 1 : table == QLatin1String("german") ? 2 : 0;
}

QString PluginTranslator::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (!context || !sourceText)
        return {};
    for (const Entry &entry : kEntries)
        if (std::strcmp(entry.context, context) == 0 && std::strcmp(entry.source, sourceText) == 0)
            return QString::fromUtf8(entry.texts[m_column]);
    // A null string means no translation here: Qt asks its other translators and finally shows the
    // source text, as for a context without rows such as "QDialog".
    return {};
}

} // namespace TPX::Photoshop
