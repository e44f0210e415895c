/*
 * Keeps the state of a store search form and turns a submission into a server request. Each edit
 * goes through setText, which settles which fields stay usable and then recomputes the buttons;
 * submit picks an enabled, filled field and yields a link code that formForLink maps to a request
 * kind with its values in order. A submission leaves the buttons in their running state until they
 * are recomputed, as requestEnded does. Separately, SortSettings carries a sort order between the
 * user defaults, column clicks and a parameter map.
 */
#include "store/storesearch.h"

#include "additions/userdefaults.h"

#include <QStringList>

void StoreSearchForm::reset()
{
    for (int f = 0; f < FieldCount; ++f) {
        m_texts[f].clear();
        m_fieldEnabled[f] = true;
    }
    m_options[FontNames] = true;
    m_options[FamilyNames] = true;
    m_options[Description] = false;
    m_options[Keywords] = false;
    m_options[Designers] = false;
    m_optionsEnabled = true;
    m_searchEnabled = false;
    m_cancelEnabled = false;
}

void StoreSearchForm::setText(Field field, const QString &text)
{
    // A value outside the enum's real fields would index past the arrays, so it is ignored.
    if (field < 0 || field >= FieldCount)
        return;
    QString kept = text;
    if (field == MaterialNumber) {
        // The number field takes digits only, at most 8.
        kept.clear();
        // Other characters are skipped rather than ending the input, so "12-345 678901" is kept as
        // "12345678". The range test also keeps out digits of other scripts.
        for (const QChar c : text)
            if (c >= u'0' && c <= u'9' && kept.size() < 8)
                kept.append(c);
    }
    m_texts[field] = kept;
    // Emptiness is judged on the kept text: letters typed into the number field leave it empty, so
    // the other fields stay usable. Clearing a field frees the others again.
    const bool empty = kept.isEmpty();
    for (int other = 0; other < FieldCount; ++other)
        if (other != field)
            m_fieldEnabled[other] = empty;
    // Words of the text search may be combined with the options.
    m_optionsEnabled = field == Text ? true : empty;
    validateButtons();
}

void StoreSearchForm::validateButtons()
{
    // One word of at least three characters is enough for the text field: "a bc" leaves the search
    // off, "a bcd" turns it on. The other two fields need only be non-blank.
    bool enabled = false;
    const QStringList words = m_texts[Text].split(QLatin1Char(' '));
    for (const QString &word : words)
        if (word.size() > 2)
            enabled = true;
    if (!enabled)
        enabled = !m_texts[MaterialNumber].trimmed().isEmpty() || !m_texts[PostScriptName].trimmed().isEmpty();
    m_searchEnabled = enabled;
    m_cancelEnabled = false;
}

QVariantMap StoreSearchForm::optionsRecord() const
{
    return {{QStringLiteral("names"), int(m_options[FontNames])},
            {QStringLiteral("families"), int(m_options[FamilyNames])},
            {QStringLiteral("description"), int(m_options[Description])},
            {QStringLiteral("keywords"), int(m_options[Keywords])},
            {QStringLiteral("designers"), int(m_options[Designers])}};
}

// Fields are tried in a fixed order, text first, and a disabled one is passed over even if it
// holds text. When nothing matches, the buttons keep their state.
std::optional<StoreSearchForm::Submission> StoreSearchForm::submit()
{
    Submission submission;
    if (m_fieldEnabled[Text] && !m_texts[Text].trimmed().isEmpty())
        submission = {4, m_texts[Text].trimmed(), optionsRecord()};
    else if (m_fieldEnabled[MaterialNumber] && !m_texts[MaterialNumber].trimmed().isEmpty())
        submission = {5, m_texts[MaterialNumber].trimmed(), {}};
    else if (m_fieldEnabled[PostScriptName] && !m_texts[PostScriptName].trimmed().isEmpty())
        submission = {6, m_texts[PostScriptName].trimmed(), {}};
    else
        return std::nullopt;
    m_searchEnabled = false;
    m_cancelEnabled = true;
    return submission;
}

void StoreSearchForm::requestEnded()
{
    validateButtons();
}

namespace StoreSearch {

std::optional<StoreRequest::Form> formForLink(int linkCode, const QString &identifier, const QString &text,
                                              const QVariantMap &options)
{
    using K = StoreRequest::Kind;
    StoreRequest::Form form;
    switch (linkCode) {
    case 1: form.kind = K::LibraryContents; form.values = {identifier}; break;
    case 2: form.kind = K::FamiliesContents; form.values = {identifier}; break;
    case 3: form.kind = K::FamilyContents; form.values = {identifier}; break;
    case 4: {
        form.kind = K::Search;
        // The values are positional and in another order than optionsRecord: text, names,
        // keywords, description, designers, families. With the form's initial options "serif"
        // gives "serif", 1, 0, 0, 0, 1. A key missing from a non-empty record counts as 0.
        form.values = {text};
        // Without an options record the search carries the text alone.
        if (!options.isEmpty())
            for (const char *key : {"names", "keywords", "description", "designers", "families"})
                form.values.append(QString::number(options.value(QLatin1String(key)).toInt() ? 1 : 0));
        break;
    }
    case 5: form.kind = K::SearchMaterial; form.values = {QStringLiteral("1"), text}; break;
    case 6: form.kind = K::PostScriptLookup; form.values = {text}; break;
    default: return std::nullopt;
    }
    return form;
}

SortSettings SortSettings::fromDefaults()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    SortSettings settings;
    // Read only when a value has been stored, so that an unset preference keeps the struct's
    // initial true.
    if (defaults.objectForKey(QStringLiteral("storePriorityOnNames")).isValid())
        settings.priorityOnNames = defaults.boolForKey(QStringLiteral("storePriorityOnNames"));
    settings.namesDescending = defaults.boolForKey(QStringLiteral("storeSortNamesDescending"));
    settings.formatsDescending = defaults.boolForKey(QStringLiteral("storeSortFormatsDescending"));
    return settings;
}

void SortSettings::store() const
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(priorityOnNames, QStringLiteral("storePriorityOnNames"));
    defaults.setBool(namesDescending, QStringLiteral("storeSortNamesDescending"));
    defaults.setBool(formatsDescending, QStringLiteral("storeSortFormatsDescending"));
}

bool SortSettings::clickColumn(const QString &identifier)
{
    if (identifier == QLatin1String("name")) {
        // Must run before the priority changes: a click on the leading column flips its direction,
        // while a click that makes it lead starts ascending. The other column's direction is kept
        // as the secondary one.
        namesDescending = priorityOnNames ? !namesDescending : false;
        priorityOnNames = true;
        return true;
    }
    if (identifier == QLatin1String("format")) {
        formatsDescending = priorityOnNames ? false : !formatsDescending;
        priorityOnNames = false;
        return true;
    }
    return false;
}

QVariantMap SortSettings::parameters() const
{
    QVariantMap parameters;
    if (priorityOnNames)
        parameters = {{QStringLiteral("primKey"), QStringLiteral("sortkey")},
                      {QStringLiteral("secondaryKey"), QStringLiteral("format")},
                      {QStringLiteral("primarySortsDesc"), namesDescending},
                      {QStringLiteral("secondarySortsDesc"), formatsDescending}};
    else
        parameters = {{QStringLiteral("primKey"), QStringLiteral("format")},
                      {QStringLiteral("secondaryKey"), QStringLiteral("sortkey")},
                      {QStringLiteral("primarySortsDesc"), formatsDescending},
                      {QStringLiteral("secondarySortsDesc"), namesDescending}};
    // Value packs follow the name direction even when the format leads.
    parameters.insert(QStringLiteral("sortNamesDescendingInValuePacks"), namesDescending);
    return parameters;
}

} // namespace StoreSearch
