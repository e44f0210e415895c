/*
 * Builds the title and value rows that describe a face, a file's faces, a selection of many faces
 * or a source-list item. Each row is a small map, and its kind follows from the translated title,
 * which decides how the value is read back. Face rows come either from a fixed list or from the
 * caller's list of wanted entries. Selections and source items are counted first, and names are
 * gathered only where they can be listed. Row order is the order in which the builders append.
 */
#include "inspect/informationrow.h"

#include "additions/stringadditions.h"
#include "library/font.h"
#include "activation/fontcontroller.h"
#include "additions/characterlisting.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"
#include "sets/specialset.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace {
QString tr(const char *text) { return QCoreApplication::translate("InformationRow", text); }
} // namespace

QVariantMap InformationRow::content(const QString &title, const QVariant &value)
{
    QVariantMap map{{QStringLiteral("title"), title}};
    // A missing value leaves the entry out, so it reads back as an empty text, or as 0 for a
    // rating or label.
    if (value.isValid())
        map.insert(QStringLiteral("content"), value);
    return map;
}

QString InformationRow::placeholderText() { return tr("None - Click here to change"); }

InformationRow::Kind InformationRow::kindForTitle(const QString &title)
{
    // Titles are compared after translation, so a special row must be made with the same
    // translated word, in the language still in use. "License" in the summary is a plain text row;
    // only "Licenses" gives the licence kind.
    if (title == tr("Rating"))
        return Kind::Rating;
    if (title == tr("Label"))
        return Kind::Label;
    if (title == tr("Licenses"))
        return Kind::Licence;
    if (title == tr("Comment"))
        return Kind::Comment;
    return Kind::Text;
}

void InformationRow::setContent(const QVariantMap &content)
{
    m_content = content;
    const Kind kind = kindForTitle(title());
    // A plain title says nothing about the kind, so the row keeps the one it had.
    if (kind != Kind::Text)
        m_kind = kind;
}

void InformationRow::setString(const QString &value)
{
    // Works on a copy that keeps the title, then goes through `setContent` so the kind is settled
    // in one place.
    QVariantMap changed = m_content;
    changed.insert(QStringLiteral("content"), value);
    setContent(changed);
}

QString InformationRow::text() const
{
    return m_content.value(QStringLiteral("content")).toString();
}

int InformationRow::rating() const
{
    return m_content.value(QStringLiteral("content")).toInt();
}

int InformationRow::labelColorID() const
{
    return m_content.value(QStringLiteral("content")).toInt();
}

QString InformationRow::keyAndValue() const
{
    QString line = title() + QStringLiteral(": ");
    switch (m_kind) {
    case Kind::Rating: {
        const int stars = rating();
        // Gives "Rating: 1 Star" but "Rating: 3 Stars" and "Rating: 0 Stars".
        line += QStringLiteral("%1 %2").arg(stars).arg(stars == 1 ? tr("Star") : tr("Stars"));
        break;
    }
    case Kind::Label:
        line += colorNameForLabelColorID(labelColorID());
        break;
    case Kind::Licence:
        line += QString::number(m_content.value(QStringLiteral("content")).toInt());
        break;
    case Kind::Text:
    case Kind::Comment:
        // The placeholder is a prompt to the user, not a value, so it is left out and the line
        // ends after the colon.
        if (text() != placeholderText())
            line += text();
        break;
    }
    return line;
}

QList<InformationRow> summaryRowsForFont(const Font &font)
{
    QList<InformationRow> rows;
    const QString notAvailable = tr("Not Available");
    // Two ways to treat an empty value: this one keeps the row and says so, the next one drops the
    // row.
    const auto always = [&](const char *title, const QString &value) {
        rows.append(InformationRow(
            InformationRow::content(tr(title), value.isEmpty() ? notAvailable : value)));
    };
    const auto unlessEmpty = [&](const char *title, const QString &value) {
        if (!value.isEmpty())
            rows.append(InformationRow(InformationRow::content(tr(title), value)));
    };
    always("Name", font.fullName());
    always("Family Name", font.family());
    always("PostScript Name", font.psName());
    always("Style", font.style());
    unlessEmpty("Unique Name", font.uniqueName());
    rows.append(InformationRow(InformationRow::content(tr("Format"), font.formatNameShort())));
    rows.append(InformationRow(InformationRow::content(tr("Format (detailed)"), font.formatName())));
    unlessEmpty("Path", font.infoPath());
    unlessEmpty("Version", font.version());
    // Held for the whole function so the file stays there for the rows below. It may be null, in
    // which case the file's own values count as empty and their rows are dropped.
    const FontContainerPtr file = font.container();
    const auto ofFile = [&file](QString (FontContainer::*value)() const) {
        return file ? (file.get()->*value)() : QString();
    };
    unlessEmpty("Copyright", font.copyright());
    // The raw number decides first: with 0 there is no row, whatever text would go with it. The
    // vendor below is treated the same way.
    if (file && file->_embeddingRights() != 0)
        unlessEmpty("Embedding Rights", file->embeddingRights());
    unlessEmpty("Description", font.description_());
    unlessEmpty("Designer", font.designer());
    unlessEmpty("Designer URL", ofFile(&FontContainer::designerURL));
    unlessEmpty("License", ofFile(&FontContainer::license));
    unlessEmpty("License Info URL", ofFile(&FontContainer::licenseURL));
    unlessEmpty("Manufacturer", font.manufacturer());
    unlessEmpty("Trademark", font.trademark());
    if (file && file->vendorID() != 0)
        unlessEmpty("Vendor", font.vendorName());
    unlessEmpty("Vendor URL", ofFile(&FontContainer::vendorURL));
    unlessEmpty("Languages", font.supportedLanguagesAsString());
    // Activation is told only for fonts kept locally; the date row further down changes its title
    // on the same test.
    if (!font.isOnServer()) {
        if (const FontContainerPtr container = font.container()) {
            rows.append(InformationRow(
                InformationRow::content(tr("Activated"), container->activationCountAsString())));
            rows.append(InformationRow(InformationRow::content(
                tr("Last Activated"), container->lastActivatedAsString())));
        }
    }
    rows.append(InformationRow(InformationRow::content(
        font.isOnServer() ? tr("Download Date") : tr("Import Date"), font.importDateAsString())));
    rows.append(InformationRow(InformationRow::content(
        tr("Contained In"), containedInListing(font.container().get()))));
    if (!font.isOnServer() && !font.isNimbrel())
        unlessEmpty("Conflict Type", font.brokenDescription());
    return rows;
}

QString containedInListing(const FontContainer *container)
{
    // A face without a file is in no set, and the source list may not exist yet; both give an
    // empty text. The local pointer keeps the root alive while its sets are searched.
    if (!container)
        return {};
    const std::shared_ptr<SpecialSet> root = FontController::sharedController().sourceListRoot();
    return root ? makeListingForStrings(root->namesOfSetsContainigContainer(container)) : QString();
}

namespace {

// The pane's rows of one face, or of a file's faces listed under the style entry.
QList<InformationRow> paneRows(const Font &font, const QVariantList &infoIds,
                               const FontList *group, const FileExists &exists)
{
    QList<InformationRow> rows;
    const bool onServer = font.isOnServer();
    for (const QVariant &entry : infoIds) {
        const QVariantMap description = entry.toMap();
        // An entry must say that it is visible; one without the word reads as false and is
        // skipped.
        if (!description.value(QStringLiteral("visible")).toBool())
            continue;
        const QString selector = description.value(QStringLiteral("selector")).toString();
        // These two get no row here even when marked visible.
        if (selector == QLatin1String("fontIdAsString") || selector == QLatin1String("fullName"))
            continue;
        const auto add = [&](const QString &title, const QVariant &value) {
            rows.append(InformationRow(InformationRow::content(title, value)));
        };
        if (selector == QLatin1String("rating")) {
            // Passed on as a number, because the row reads ratings and labels back with `toInt`.
            // Server fonts get neither row.
            if (!onServer)
                add(tr("Rating"), int(font.rating()));
            continue;
        }
        if (selector == QLatin1String("label")) {
            if (!onServer)
                add(tr("Label"), font.labelColorID());
            continue;
        }
        // For a file, the style entry becomes the list of its faces, titled for example "Fonts
        // (3)". For a single face it falls through to the plain style further down.
        if (selector == QLatin1String("style") && group) {
            QStringList names;
            for (const FontPtr &face : *group)
                names.append(face->fullName());
            add(fillPlaceholders(tr("Fonts (%d)"), {QString::number(group->size())}),
                makeListingForStrings(names));
            continue;
        }
        if (selector == QLatin1String("containedIn")) {
            add(tr("Contained In"), containedInListing(font.container().get()));
            continue;
        }
        // The languages would be those of one face only, so a group leaves them out.
        if (selector == QLatin1String("supportedLanguages") && group)
            continue;
        if (selector == QLatin1String("importDate")) {
            add(onServer ? tr("Download Date") : tr("Import Date"), font.importDateAsString());
            continue;
        }
        // A selector that none of the branches knows leaves this empty and is then treated like a
        // missing value.
        QString value;
        const FontContainerPtr container = font.container();
        if (selector == QLatin1String("activationCount")
            || selector == QLatin1String("lastActivated")) {
            // Skipped outright, so these two do not appear as "Not Available" even when the entry
            // is required.
            if (onServer || !container)
                continue;
            value = selector == QLatin1String("activationCount")
                        ? container->activationCountAsString()
                        : container->lastActivatedAsString();
        } else if (selector == QLatin1String("style")) value = font.style();
        else if (selector == QLatin1String("family")) value = font.family();
        else if (selector == QLatin1String("psName")) value = font.psName();
        else if (selector == QLatin1String("formatName")) value = font.formatName();
        else if (selector == QLatin1String("version")) value = font.version();
        else if (selector == QLatin1String("designer")) value = font.designer();
        else if (selector == QLatin1String("manufacturer")) value = font.manufacturer();
        else if (selector == QLatin1String("copyright")) value = font.copyright();
        else if (selector == QLatin1String("trademark")) value = font.trademark();
        else if (selector == QLatin1String("path")) value = font.infoPath();
        else if (selector == QLatin1String("supportedLanguages")) value = font.supportedLanguagesAsString();
        else if (selector == QLatin1String("taggingUsagesAsString")) value = font.taggingUsagesAsString();
        else if (selector == QLatin1String("taggingThemesAsString")) value = font.taggingThemesAsString();
        else if (selector == QLatin1String("taggingCategoriesAsString")) value = font.taggingCategoriesAsString();
        const bool required = description.value(QStringLiteral("required")).toBool();
        // The translated "Unknown" counts as no value. An optional entry then disappears, while a
        // required one stays and says "Not Available".
        if (value.isEmpty() || value == tr("Unknown")) {
            if (!required)
                continue;
            value = tr("Not Available");
        }
        // The title is looked up at run time from the entry's text. The UTF-8 copy lives until the
        // end of this statement, long enough for the lookup; its pointer must not be kept.
        add(tr(description.value(QStringLiteral("title")).toString().toUtf8().constData()), value);
    }
    // A damaged or missing font says why, from what the library keeps and the files' answers.
    if (!onServer && !font.isNimbrel()) {
        const FontContainerPtr file = font.container();
        // A group asks about the whole file. If its first face has no file, the question falls
        // back to that face alone.
        const FontProblem problem = group && file ? problemOfContainer(*file, exists) : problemOfFace(font, exists);
        if (!problem.isEmpty())
            rows.append(InformationRow(InformationRow::content(tr("Conflict Type"),
                                                               makeListingForStrings(problem.lines))));
    }
    // Added last and even when the comment is empty, whatever the list of wanted entries says.
    if (!onServer)
        rows.append(InformationRow(InformationRow::content(tr("Comment"), font.comment())));
    return rows;
}

} // namespace

QList<InformationRow> paneRowsForFont(const Font &font, const QVariantList &infoIds, const FileExists &exists)
{
    // Without a group, every value is that of this one face.
    return paneRows(font, infoIds, nullptr, exists);
}

QList<InformationRow> paneRowsForGroup(const FontList &faces, const QVariantList &infoIds,
                                       bool hideBroken, const FileExists &exists)
{
    FontList shown;
    for (const FontPtr &face : faces)
        if (!hideBroken || !face->_isBroken())
            shown.append(face);
    // Tests the full list, not the shown one: the shared values come from the first face even if
    // it is broken and hidden. With three faces, one of them hidden, the title says "Fonts (2)";
    // with all hidden the rows remain and it says "Fonts (0)".
    if (faces.isEmpty())
        return {};
    return paneRows(*faces.first(), infoIds, &shown, exists);
}

namespace {

// The most names a listing shows; past it the row says there are too many.
constexpr qsizetype kMostListed = 20;

QString listingOrTooMany(QStringList names)
{
    // Twenty names are still listed; the twenty-first makes it too many. The list is taken by
    // value because it is sorted in place below.
    if (names.size() > kMostListed)
        return tr("Too many to display");
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return compareNumerically(a, b) < 0; });
    return makeListingForStrings(names);
}

QString countAndActive(qint64 count, qint64 active)
{
    // The first number is the total and the second the active part, as in "12 (5 Activated)".
    return fillPlaceholders(tr("%d (%d Activated)"), {QString::number(count), QString::number(active)});
}

// A file is called a suitcase only when it is a Mac suitcase.
bool isSuitcase(const FontContainer &container)
{
    const int format = container.formatType();
    return format == kFormatTrueTypeMac || format == kFormatPostScriptMac || format == kFormatDataForkSuitcase;
}

} // namespace

QList<InformationRow> multipleSelectionRows(const FontList &faces, bool hideBroken)
{
    // Presents the list as a walk, so both forms share one count. The list is only referred to,
    // which is enough because the walk ends before this returns. Its faces must not be null.
    return multipleSelectionRows(
        [&faces](const std::function<bool(const Font &)> &visit) {
            for (const FontPtr &face : faces)
                if (!visit(*face))
                    return false;
            return true;
        },
        hideBroken);
}

// Goes through the faces once, counting faces, distinct files and distinct families. The walk must
// keep each face alive until the next one is visited, because the previous face is compared with
// the current one.
QList<InformationRow> multipleSelectionRows(const FaceWalk &walk, bool hideBroken)
{
    // A count, and the names only while they can still be listed: a selection of a whole
    // library must not gather 150,000 names to say "Too many to display".
    struct Tally
    {
        qsizetype count = 0;
        QStringList names;
        void add(const QString &name)
        {
            ++count;
            // One name more than can be listed is let in on purpose. The 21st tells
            // `listingOrTooMany` that the list is too long; stopping at 20 would show the first 20
            // names of 5000 as if they were all.
            if (names.size() <= kMostListed)
                names.append(name);
        }
    };
    Tally fonts, containers, families;
    // Files are told apart by address, so two files with the same name count as two.
    QSet<const FontContainer *> seenContainers;
    QSet<QString> seenFamilies;
    bool allSuitcases = true;
    // Faces of one file, and files of one family, mostly come one after the other: the file
    // is locked and the family hashed once for them.
    const Font *lastFace = nullptr;
    FontContainerPtr lastContainer;
    QString lastFamily;
    walk([&](const Font &face) {
        // Answering true goes on with the next face; a hidden face enters none of the three
        // counts.
        if (hideBroken && face._isBroken())
            return true;
        fonts.add(face.fullName());
        // Only a change of file fetches the container again. The set is still needed, as faces of
        // one file may also come apart in the walk.
        if (!lastFace || !face.sharesContainerWith(*lastFace)) {
            lastContainer = face.container();
            // A face without a file counts as a font but adds no file.
            if (lastContainer && !seenContainers.contains(lastContainer.get())) {
                seenContainers.insert(lastContainer.get());
                containers.add(lastContainer->fullName());
                allSuitcases = allSuitcases && isSuitcase(*lastContainer);
            }
        }
        // Set for each counted face, since the test above compares neighbours.
        lastFace = &face;
        // Font::family() without a copy: its own name, else its file's.
        static const QString none;
        const QString &family = !face._familyNameValue().isEmpty() ? face._familyNameValue()
                                : lastContainer                    ? lastContainer->family()
                                                                   : none;
        // The comparison with the last family only saves a lookup; the set decides. For the
        // families A, B, A the third passes this test but is found in the set, so the count is 2.
        if (!family.isEmpty() && family != lastFamily) {
            lastFamily = family;
            if (!seenFamilies.contains(family)) {
                seenFamilies.insert(family);
                families.add(family);
            }
        }
        return true;
    });
    const auto row = [](const char *title, const Tally &tally) {
        return InformationRow(InformationRow::content(
            fillPlaceholders(tr(title), {QString::number(tally.count)}), listingOrTooMany(tally.names)));
    };
    // `allSuitcases` starts as true and stays so when there are no files, hence the test of the
    // count: an empty selection says "Files (0)".
    return {row("Fonts (%d)", fonts),
            row(allSuitcases && containers.count > 0 ? "Suitcases (%d)" : "Files (%d)", containers),
            row("Families (%d)", families)};
}

std::optional<QList<InformationRow>> multipleSelectionRows(const SelectionCounts &counts)
{
    // Counts alone are enough only if none of the three rows can list names. With 500 fonts, 60
    // files and 12 families the families must be named, so the answer is null and the caller has
    // to walk the faces.
    if (counts.fonts <= kMostListed || counts.files <= kMostListed || counts.families <= kMostListed)
        return std::nullopt;
    const auto row = [](const char *title, qint64 count) {
        return InformationRow(
            InformationRow::content(fillPlaceholders(tr(title), {QString::number(count)}), tr("Too many to display")));
    };
    // No test for zero files is needed here, as more than 20 are certain.
    return QList<InformationRow>{row("Fonts (%d)", counts.fonts),
                                 row(counts.allSuitcases ? "Suitcases (%d)" : "Files (%d)", counts.files),
                                 row("Families (%d)", counts.families)};
}

SourceItemCounts sourceItemCounts(const SourceItem &item)
{
    SourceItemCounts counts;
    QSet<QString> families;
    // The list is kept in a local so that its files stay put while they are counted.
    const FontContainerList containers = item.containers();
    counts.containers = containers.size();
    for (const FontContainerPtr &container : containers) {
        counts.allSuitcases = counts.allSuitcases && isSuitcase(*container);
        const qint64 count = qint64(container->fonts().size());
        counts.fonts += count;
        // Activation belongs to the file: an active file with 4 faces adds 4 active fonts and 1
        // active file.
        if (container->isActive()) {
            counts.activeFonts += count;
            ++counts.activeContainers;
        }
        // Families are counted once over all the files, and a face without a family name adds
        // none.
        for (const FontPtr &face : container->fonts())
            if (const QString family = face->family(); !family.isEmpty())
                families.insert(family);
    }
    counts.families = families.size();
    return counts;
}

QList<InformationRow> sourceItemRows(const SourceItem &item, const ServerRowsProvider &serverRows,
                                     std::optional<SourceItemCounts> *counts)
{
    QList<InformationRow> rows;
    const auto add = [&rows](const QString &title, const QVariant &value) {
        rows.append(InformationRow(InformationRow::content(title, value)));
    };
    const int type = item.type();
    // Either pointer is null when the item is of another class, so the type number alone is not
    // relied on before a call that only one class has.
    const auto *set = dynamic_cast<const FontSet *>(&item);
    const auto *special = dynamic_cast<const SpecialSet *>(&item);
    // The type decides between three ways: return at once with few rows or none, put a special row
    // ahead of the counts, or go straight to the counts.
    switch (type) {
    case SourceItemTypeStore: case SourceItemTypeStoreCart: case SourceItemTypeStoreOrders:
    case SourceItemTypeStoreFavorites: case SourceItemTypeStoreGroup:
    case SourceItemTypeServerAccounts: case SourceItemTypeConnectPlaceholder:
        return rows;
    // Returns before the counts block, so the item's files are not gone through.
    case SourceItemTypeConflicts: case SourceItemTypeWebFonts:
        add(tr("Label"), item.labelColorID());
        return rows;
    case SourceItemTypeApplicationSetsGroup:
        add(tr("Contains"), makeListingForStrings(item.namseOfSubSets()));
        add(tr("Label"), item.labelColorID());
        return rows;
    case SourceItemTypeServer:
        // Server rows come wholly from the caller; without a provider the item has none.
        return serverRows ? serverRows(item) : rows;
    case SourceItemTypeSmartSet: case SourceItemTypeServerSmartSet:
        if (set)
            add(tr("Rules"), set->smartGroupProperties());
        break;
    case SourceItemTypeApplicationSet:
        if (set)
            add(tr("Applications"), set->applicationSetProperties());
        break;
    // A request item may be of either class: a set names one application, a special set several.
    case SourceItemTypeFontRequests: case SourceItemTypeGlobalRequests:
    case SourceItemTypePluginRequests:
        if (set)
            add(tr("Application"), set->applicationPath());
        else if (special)
            add(tr("Applications"), special->fontRequestApplications());
        break;
    default:
        break;
    }

    // The counts block, over the item's files.
    std::optional<SourceItemCounts> counted;
    // Refers to the caller's storage if there is some, else to the local one. Counts already there
    // are used as they are, which spares a second pass over a large set, so the caller must empty
    // the storage when the item or its files change.
    std::optional<SourceItemCounts> &kept = counts ? *counts : counted;
    if (!kept)
        kept = sourceItemCounts(item);
    const SourceItemCounts &shown = *kept;
    add(tr("Fonts"), countAndActive(shown.fonts, shown.activeFonts));
    // As with a selection, an item without files says "Files", although `allSuitcases` may still
    // be true.
    add(shown.allSuitcases && shown.containers > 0 ? tr("Suitcases") : tr("Files"),
        countAndActive(shown.containers, shown.activeContainers));
    add(tr("Families"), QString::number(shown.families));
    // An application set has subsets too, but gets no "Contains" row here.
    if (item.isItemExpandable() && type != SourceItemTypeApplicationSet)
        add(tr("Contains"), makeListingForStrings(item.namseOfSubSets()));
    // These server items show no label row; the other types that get this far do.
    if (type != SourceItemTypeServerOrphans && type != SourceItemTypeServerLibrary
        && type != SourceItemTypeServerSet && type != SourceItemTypeServerFolder
        && type != SourceItemTypeServerSmartSet)
        add(tr("Label"), item.labelColorID());
    // Only these types show a comment, and it comes last; an empty one still gets its row.
    switch (type) {
    case SourceItemTypeSmartSet: case SourceItemTypeSet: case SourceItemTypeFolder:
    case SourceItemTypeCollection: case SourceItemTypeApplicationSet:
    case SourceItemTypeAutoactivate: case SourceItemTypeAutodeactivate:
        add(tr("Comment"), item.comment());
        break;
    default:
        break;
    }
    return rows;
}
