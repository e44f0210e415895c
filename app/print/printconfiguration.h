#pragma once

// Print templates: rows of component dictionaries (header row first, footer row last), in
// property-list types so that every store (preferences, template files) keeps them as they are.

#include <QString>
#include <QStringList>
#include <QVariant>

class UserDefaults;

namespace PrintConfig {

using Component = QVariantMap;
using Row = QVariantList;         // of Component
using Configuration = QVariantList; // of Row

enum ComponentType {
    Header = -1,
    PageBreak = 0,
    Information = 1,
    Characters = 2,
    Waterfall = 3,
    CustomText = 4,
    Footer = 999,
    // A finished column of a continuation row (never stored).
    Finished = -2,
};

inline const QString kType = QStringLiteral("copmonentType");

// Missing or wrongly typed values read as 0, false, "" or an empty list.
qint64 intValue(const Component &component, const QString &key);
bool boolValue(const Component &component, const QString &key);
QString stringValue(const Component &component, const QString &key);
QStringList stringList(const Component &component, const QString &key);
int componentType(const Component &component);
int rowType(const QVariant &row); // type of the row's first component; INT_MIN when none

// Components as a new one dropped from the palette gets them.
Component defaultComponent(int type, qint64 infoTextSize = 12);
// Adds a default header and footer where they are missing and writes every type back as an
// integer; nothing else is examined.
Configuration normalized(const Configuration &configuration);

// A configuration from any property-list value, for values that came from outside (template
// files, a damaged preference): rows that are no lists and components that are no
// dictionaries are dropped, values of the wrong type removed, numbers clamped to what the
// printing can lay out, unusable range texts dropped. With `dropImagePaths` the background
// images are switched off (a template file must not make the program read any local file).
// Returns false in `*ok` when nothing usable is left.
Configuration sanitized(const QVariant &value, bool dropImagePaths, bool *ok = nullptr);

// "{location, length}" → the pair; false for anything else.
bool parseRange(const QString &text, qint64 *location, qint64 *length);

// The built-in font book: a header and a footer row and no body.
Configuration fontbookDefault();
// True when the configuration has no rows between header and footer.
bool isFontbook(const Configuration &configuration);

// Texts compared case-insensitively with digit runs compared by value.
int compareNumerically(const QString &a, const QString &b);
// `base`, else "base (1)", "base (2)" ... the first that `taken` does not hold.
QString firstFreeTitle(const QString &base, const QStringList &taken);

// The user's templates, kept in the preference "userPrintConfigurations".
class TemplateStore
{
public:
    explicit TemplateStore(UserDefaults &defaults);

    QStringList titles() const; // in numeric text order
    bool contains(const QString &title) const { return m_templates.contains(title); }
    Configuration configuration(const QString &title) const;
    // False for an empty title.
    bool save(const QString &title, const Configuration &configuration);
    enum class RenameResult { Renamed, Unchanged, EmptyTitle, TitleTaken, Missing };
    RenameResult rename(const QString &oldTitle, const QString &newTitle);
    void remove(const QString &title);
    QString proposedNewTitle() const;

    // A template file: a binary property list of title → configuration.
    bool exportTemplates(const QStringList &titles, const QString &path, QString *error) const;
    struct FileEntry
    {
        QString title;
        Configuration configuration;
        bool identical = false; // the user has this very template under this title
    };
    // The usable templates of a file in title order; an empty list with an error for a file
    // that is no template file.
    static QList<FileEntry> readTemplateFile(const QString &path, QString *error);
    QList<FileEntry> entriesOfFile(const QString &path, QString *error) const;
    // Stores the chosen templates of the file; a title the user has takes "title (n)", and a
    // template identical to the user's one of that title is not stored again. Returns the
    // titles stored.
    QStringList importTemplates(const QString &path, const QStringList &chosen, QString *error);

private:
    void store();
    UserDefaults &m_defaults;
    QVariantMap m_templates;
};

} // namespace PrintConfig
