#pragma once

#include "store/storerequest.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// The store's search form without its widgets: three mutually exclusive fields (text,
// material number, PostScript name), five options and the two buttons' states.
class StoreSearchForm
{
public:
    enum Field { Text, MaterialNumber, PostScriptName, FieldCount };
    enum Option { FontNames, FamilyNames, Description, Keywords, Designers, OptionCount };

    StoreSearchForm() { reset(); }

    // Empty fields, font and family names on, the rest off; both buttons off; all enabled.
    void reset();
    // Typing into a field: its text is kept (a material number keeps its first 8 digits
    // only), the other fields follow the exclusivity rules, the buttons are revalidated.
    void setText(Field field, const QString &text);
    void setOption(Option option, bool on) { m_options[option] = on; }

    QString text(Field field) const { return m_texts[field]; }
    bool option(Option option) const { return m_options[option]; }
    bool fieldEnabled(Field field) const { return m_fieldEnabled[field]; }
    bool optionsEnabled() const { return m_optionsEnabled; }
    bool searchEnabled() const { return m_searchEnabled; }
    bool cancelEnabled() const { return m_cancelEnabled; }

    // The options record of a text search: "names", "families", "description", "keywords",
    // "designers".
    QVariantMap optionsRecord() const;

    struct Submission
    {
        int linkCode = 0;   // 4 text, 5 material number, 6 PostScript name
        QString text;       // trimmed
        QVariantMap options; // text searches only
    };
    // The search the enabled field asks for; the search button goes off and cancel on.
    std::optional<Submission> submit();
    // The request ended: the buttons as the fields call for.
    void requestEnded();

private:
    void validateButtons();

    QString m_texts[FieldCount];
    bool m_fieldEnabled[FieldCount] = {true, true, true};
    bool m_options[OptionCount] = {};
    bool m_optionsEnabled = true;
    bool m_searchEnabled = false;
    bool m_cancelEnabled = false;
};

namespace StoreSearch {

// The request a link code asks for (1 library, 2 and 3 families, 4 text search, 5 material
// number, 6 PostScript name); nothing for any other code.
std::optional<StoreRequest::Form> formForLink(int linkCode, const QString &identifier, const QString &text,
                                              const QVariantMap &options = {});

// The sort settings of the two lists and what clicking a column does to them.
struct SortSettings
{
    bool priorityOnNames = true;
    bool namesDescending = false;
    bool formatsDescending = false;

    static SortSettings fromDefaults();
    void store() const;
    // Only "name" and "format" sort; answers whether the click counted.
    bool clickColumn(const QString &identifier);
    QVariantMap parameters() const;
};

} // namespace StoreSearch
