#pragma once

#include "library/brokenreason.h"
#include "library/librarytypes.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QList>

#include <functional>
#include <optional>

// One row of an information panel: a title and one value. The title decides the kind of
// control that shows the value; the row knows its copy line and its placeholder.
class InformationRow
{
public:
    enum class Kind { Text, Comment, Rating, Label, Licence };

    InformationRow() = default;
    // A content dictionary: "title" and, optionally, "content".
    explicit InformationRow(const QVariantMap &content) { setContent(content); }
    static QVariantMap content(const QString &title, const QVariant &value = {});

    static QString placeholderText();
    static Kind kindForTitle(const QString &title);

    // The kind is decided by the first content given and never changes back to text.
    void setContent(const QVariantMap &content);
    const QVariantMap &content() const { return m_content; }
    // Replaces the value, keeping the title.
    void setString(const QString &value);

    QString title() const { return m_content.value(QStringLiteral("title")).toString(); }
    Kind kind() const { return m_kind; }
    bool isComment() const { return m_kind == Kind::Comment; }
    bool isEditable() const { return m_kind == Kind::Comment || m_kind == Kind::Rating
                                     || m_kind == Kind::Label; }

    // What a text or comment row shows; empty for a missing value.
    QString text() const;
    int rating() const;
    int labelColorID() const;

    // The row as one line of the panel's copy.
    QString keyAndValue() const;

private:
    QVariantMap m_content;
    Kind m_kind = Kind::Text;
};

class Font;

// The rows of the summary tab for one face, in their order; empty values are left out
// except where "Not Available" stands in.
QList<InformationRow> summaryRowsForFont(const Font &font);

// The rows of the information pane for one face: the visible entries of the row list
// ("infoIds") in their order, then a conflict row when damaged or missing and the comment.
// `exists` answers whether a file is there (the pane asks what the lists already know).
QList<InformationRow> paneRowsForFont(const Font &font, const QVariantList &infoIds,
                                      const FileExists &exists = fileExistsOnDisk);

class FontContainer;
class SourceItem;

// The names of the sets that hold the container as a bullet listing; empty without a
// source list.
QString containedInListing(const FontContainer *container);

// The pane's rows for a file shown as a group: the faces listed in place of the style, no
// languages, the rest as for one face.
QList<InformationRow> paneRowsForGroup(const FontList &faces, const QVariantList &infoIds,
                                       bool hideBroken, const FileExists &exists = fileExistsOnDisk);

// Several selected faces: the fonts, their files and their families, each listed up to 20.
QList<InformationRow> multipleSelectionRows(const FontList &faces, bool hideBroken);
// The same for faces walked where they are kept (no list of a whole library made): `walk`
// gives each face to its visitor, which answers whether to go on.
using FaceWalk = std::function<bool(const std::function<bool(const Font &)> &visit)>;
QList<InformationRow> multipleSelectionRows(const FaceWalk &walk, bool hideBroken);
// The counts of a selection known without walking it (a whole list's are the list's own).
struct SelectionCounts {
    qint64 fonts = 0;
    qint64 files = 0;
    qint64 families = 0;
    bool allSuitcases = false;
};
// Rows from the counts alone when each of them is past listing its names, else nothing.
std::optional<QList<InformationRow>> multipleSelectionRows(const SelectionCounts &counts);

// What a selected source-list item shows: by its type, the counts of its fonts, its rules,
// applications, subsets, label and comment. A font server's rows come from serverRows
// (none while no server client answers).
using ServerRowsProvider = std::function<QList<InformationRow>(const SourceItem &server)>;
// The counts block of a source-list item, over all of its files: the costly part of its rows.
struct SourceItemCounts {
    qint64 fonts = 0;
    qint64 activeFonts = 0;
    qint64 containers = 0;
    qint64 activeContainers = 0;
    qint64 families = 0;
    bool allSuitcases = true;
};
SourceItemCounts sourceItemCounts(const SourceItem &item);
// `counts`, when given, keeps the counts: made into it where it holds none, else taken from
// it (made earlier for the same contents).
QList<InformationRow> sourceItemRows(const SourceItem &item,
                                     const ServerRowsProvider &serverRows = {},
                                     std::optional<SourceItemCounts> *counts = nullptr);
