/*
 * Reads an IDML package into a document whose text can be given other fonts, and lists
 * fontconfig's fonts for it. Data flows from the manifest to the font resources and then to the
 * stories; a step that fails returns false or null with its reason in `error`, which ends the
 * read. One name budget is shared by the steps of a read, and one run budget by all stories. Runs
 * refer to families by uid, the family's position plus one, with 0 for none. Commands split and
 * change the runs, while the used-font lists change only in rebuildUsedFonts.
 */
#include "idmldocument.h"

#include "documents/documentarchive.h"

#include <QFile>
#include <QXmlStreamReader>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <unordered_map>

namespace HostSim {

using namespace TPX::ID;

namespace {

// Bounds on what a package may make the simulator read and hold.
constexpr qint64 kMaxPackageBytes = 512ll << 20;
constexpr qint64 kMaxMemberBytes = 64ll << 20;
constexpr int kMaxStories = 2000;
constexpr int kMaxFonts = 200000;
// Shared by all stories of a document, not granted to each.
constexpr int kMaxRuns = 2000000;
// Applied to UTF-16 units before the conversion to UTF-8, so a name of 1024 units can take up to
// 3072 bytes once converted.
constexpr int kMaxNameBytes = 1024;
// All names held count against this. A family name inherited from an enclosing element is
// held once however many fonts or runs it names: copied into each, a short package would make
// the reader hold and copy hundreds of megabytes.
constexpr qint64 kMaxHeldNameBytes = 128ll << 20;

// Passed by reference through a whole read, so the font resources and the stories draw on the same
// allowance. Nothing is given back to it.
struct NameBudget
{
    qint64 left = kMaxHeldNameBytes;
    bool take(std::initializer_list<const std::string *> names)
    {
        // The sizes are taken off even when they overspend, so a budget that has refused once goes
        // on refusing, for empty names too. With 10 bytes left, names of 6 and 5 bring it to -1
        // and the call fails; ending at exactly 0 still passes.
        for (const std::string *name : names)
            left -= qint64(name->size());
        return left >= 0;
    }
};

// Names held once each, by their index; a name new to the table counts against the budget.
class NameTable
{
public:
    // The vector is held by reference: it must outlive the table and grow only through index(),
    // since an index is a position in it. Names already there keep their positions and are not
    // charged.
    explicit NameTable(std::vector<std::string> &names) : m_names(names)
    {
        for (size_t i = 0; i < names.size(); ++i)
            m_indices.emplace(names[i], i);
    }
    // The index of the name, or nothing when the budget is spent.
    std::optional<size_t> index(std::string name, NameBudget &budget)
    {
        // A known name costs nothing and is found even after the budget is spent. A new name of 7
        // bytes costs 14, and each later use of it is free.
        const auto known = m_indices.find(name);
        if (known != m_indices.end())
            return known->second;
        if (!budget.take({&name, &name})) // the table's copy and the lookup's
            return std::nullopt;
        // The size before the append is the index the new name gets. The name is moved from only
        // after the map has taken its copy.
        m_indices.emplace(name, m_names.size());
        m_names.push_back(std::move(name));
        return m_names.size() - 1;
    }

private:
    std::vector<std::string> &m_names;
    std::unordered_map<std::string, size_t> m_indices;
};

// An attribute that is absent arrives as an empty view and gives an empty string, so callers that
// must tell the two apart ask hasAttribute first.
std::string text(QStringView value)
{
    return value.left(kMaxNameBytes).toString().toStdString();
}

// A member path a package may name: relative, inside the package.
bool safeMember(const QString &path)
{
    // The length is checked before the path is split, so an overlong one is refused without being
    // cut into parts.
    if (path.isEmpty() || path.size() > 1024 || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QChar(0)))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    // An empty part comes from a doubled or trailing slash: "Stories/a.xml" passes, while
    // "Stories//a.xml", "Stories/" and "a/../b" are refused.
    return std::none_of(parts.begin(), parts.end(),
                        [](const QString &part) { return part.isEmpty() || part == QLatin1String(".."); });
}

// The package's bytes stay in memory for the whole read, and each member is unpacked from them
// when it is asked for.
struct Package
{
    QByteArray zip;
    QString path;

    std::optional<QByteArray> member(const QString &name, QString *error) const
    {
        QString reason;
        std::optional<QByteArray> data = DocumentFonts::zipMember(zip, name, kMaxMemberBytes, &reason);
        // A missing member leaves the reason empty, a member that could not be unpacked brings its
        // own; either way the error begins with the member's name.
        if (!data)
            *error = name + QStringLiteral(": ") + (reason.isEmpty() ? QStringLiteral("not in the package") : reason);
        return data;
    }
};

bool openPackage(const QString &path, Package &package, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open: ") + file.errorString();
        return false;
    }
    // The size is checked before readAll, so an oversized file is refused without being loaded.
    if (file.size() > kMaxPackageBytes) {
        *error = QStringLiteral("the package is too large");
        return false;
    }
    package.zip = file.readAll();
    package.path = path;
    if (!DocumentFonts::isZipData(package.zip)) {
        *error = QStringLiteral("not a zip package");
        return false;
    }
    return true;
}

// QXmlStreamReader::atEnd() is also true after a parse error, so the reading loops end the same
// way for broken and for complete XML. Each reader therefore calls this after its loop to tell the
// two apart; true means failed, with the line in `error`.
bool xmlFailed(const QXmlStreamReader &xml, const QString &member, QString *error)
{
    if (!xml.hasError())
        return false;
    *error = QStringLiteral("%1: %2 at line %3").arg(member, xml.errorString()).arg(xml.lineNumber());
    return true;
}

struct Manifest
{
    QString fonts;
    QStringList stories;
};

// Collects the part with the fonts and the parts with the stories, the latter in the order of the
// manifest, which becomes the story index of the document.
bool readManifest(const Package &package, Manifest &manifest, QString *error)
{
    const QString name = QStringLiteral("designmap.xml");
    const std::optional<QByteArray> data = package.member(name, error);
    if (!data)
        return false;
    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // name() leaves out the namespace prefix, so an element matches whatever prefix the
        // package binds.
        const QStringView element = xml.name();
        if (element != QLatin1String("Fonts") && element != QLatin1String("Story"))
            continue;
        const QString source = xml.attributes().value(QLatin1String("src")).toString();
        // An element without `src` gives an empty path, which safeMember refuses, so one such
        // element fails the whole package. The message quotes at most 200 characters of the path.
        if (!safeMember(source)) {
            *error = name + QStringLiteral(": a part outside the package: ") + source.left(200);
            return false;
        }
        if (element == QLatin1String("Fonts")) {
            manifest.fonts = source;
        } else if (manifest.stories.size() >= kMaxStories) {
            *error = name + QStringLiteral(": too many stories");
            return false;
        } else {
            manifest.stories.append(source);
        }
    }
    return !xmlFailed(xml, name, error);
}

// Fills the list in one pass over the XML. On failure the list may already hold the fonts read so
// far, so a caller must not use it after a false.
bool readFontResources(const Package &package, const QString &member, IdmlFontList &list, NameBudget &names,
                       QString *error)
{
    if (member.isEmpty())
        return true; // a document without fonts
    const std::optional<QByteArray> data = package.member(member, error);
    if (!data)
        return false;
    QXmlStreamReader xml(*data);
    NameTable families(list.families);
    // The family of the enclosing element, which its fonts name unless they name their own.
    std::optional<size_t> family = families.index(std::string(), names);
    // `family` is replaced at each FontFamily start and not reset at its end. Fonts nested in a
    // family thus share one index: ten fonts in a family store its name once, not ten times.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("FontFamily")) {
            family = families.index(text(attributes.value(QLatin1String("Name"))), names);
            if (!family) {
                *error = member + QStringLiteral(": too many names");
                return false;
            }
        } else if (xml.name() == QLatin1String("Font")) {
            if (int(list.fonts.size()) >= kMaxFonts) {
                *error = member + QStringLiteral(": too many fonts");
                return false;
            }
            IdmlFont font;
            // A font's own FontFamily attribute wins over the enclosing element and does not
            // change `family` for the fonts after it.
            const std::optional<size_t> index
                = attributes.hasAttribute(QLatin1String("FontFamily"))
                      ? families.index(text(attributes.value(QLatin1String("FontFamily"))), names)
                      : family;
            // The 0 is only a placeholder for a spent budget: the check below returns before such
            // a font is added.
            font.family = index.value_or(0);
            font.style = text(attributes.value(QLatin1String("FontStyleName")));
            font.psName = text(attributes.value(QLatin1String("PostScriptName")));
            font.status = text(attributes.value(QLatin1String("Status")));
            font.fontType = text(attributes.value(QLatin1String("FontType")));
            // Unlike the family, these four strings are stored with every font, so each font is
            // charged for them even when they repeat.
            if (!index || !names.take({&font.style, &font.psName, &font.status, &font.fontType})) {
                *error = member + QStringLiteral(": too many names");
                return false;
            }
            list.fonts.push_back(std::move(font));
        } else if (xml.name() == QLatin1String("CompositeFont")) {
            if (int(list.compositeFonts.size()) >= kMaxFonts) {
                *error = member + QStringLiteral(": too many composite fonts");
                return false;
            }
            list.compositeFonts.push_back(text(attributes.value(QLatin1String("Name"))));
            if (!names.take({&list.compositeFonts.back()})) {
                *error = member + QStringLiteral(": too many names");
                return false;
            }
        }
    }
    return !xmlFailed(xml, member, error);
}

// Maps the package's FontType text to the host's technology constants. Both CFF flavours share one
// constant, and an empty or unknown text gives kOtherTechnology.
int technologyOf(const std::string &fontType)
{
    if (fontType == "Type1")
        return kType1;
    if (fontType == "TrueType")
        return kTrueType;
    if (fontType == "OpenTypeCFF" || fontType == "OpenTypeCID")
        return kOpenTypeCFF;
    if (fontType == "OpenTypeTT")
        return kOpenTypeTT;
    return kOtherTechnology;
}

struct StoryRun
{
    int32_t length = 0;
    size_t family = 0; // in the table of the stories' family names, whose first is ""
    std::string style;
};

// The character runs of a story: each character style range with the font it names (or the
// paragraph's), its length in UTF-16 units of its content.
bool readStory(const QByteArray &data, const QString &member, std::vector<StoryRun> &runs, int &runBudget,
               NameTable &families, NameBudget &names, QString *error)
{
    const auto tooManyNames = [&] {
        *error = member + QStringLiteral(": too many names");
        return false;
    };
    QXmlStreamReader xml(data);
    // A stack of the family in force, one entry per open paragraph range. Its base is index 0, the
    // empty name, so a run outside a paragraph range or without a named font gets "no family".
    std::vector<size_t> paragraphFont{0};
    // Points into `runs`, which may move its elements when it grows. That is harmless because
    // `current` is set anew right after each push_back.
    StoryRun *current = nullptr;
    bool inAppliedFont = false, inContent = false;
    // Element nesting, and the level at which the current character range began. Comparing the two
    // finds the range's own end tag and not that of a child inside it.
    int depthOfRange = -1, depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = xml.name();
            const QXmlStreamAttributes attributes = xml.attributes();
            if (name == QLatin1String("ParagraphStyleRange")) {
                // Starts from the enclosing paragraph's family and pushes an entry even when none
                // is named, so that every end tag has one to pop.
                std::optional<size_t> font = paragraphFont.back();
                if (attributes.hasAttribute(QLatin1String("AppliedFont")))
                    font = families.index(text(attributes.value(QLatin1String("AppliedFont"))), names);
                if (!font)
                    return tooManyNames();
                paragraphFont.push_back(*font);
            } else if (name == QLatin1String("CharacterStyleRange")) {
                // The budget belongs to the caller and runs on from story to story, so many small
                // stories are bounded just like a single large one.
                if (--runBudget < 0) {
                    *error = member + QStringLiteral(": too many runs");
                    return false;
                }
                StoryRun run;
                std::optional<size_t> font = paragraphFont.back();
                if (attributes.hasAttribute(QLatin1String("AppliedFont")))
                    font = families.index(text(attributes.value(QLatin1String("AppliedFont"))), names);
                // A range that names no style is taken to be "Regular", so a run from the package
                // can still be matched to a family's style by name.
                run.style = attributes.hasAttribute(QLatin1String("FontStyle"))
                                ? text(attributes.value(QLatin1String("FontStyle")))
                                : std::string("Regular");
                // The style is kept in every run and charged each time, while the family was
                // charged only when its name was new.
                if (!font || !names.take({&run.style}))
                    return tooManyNames();
                run.family = *font;
                runs.push_back(std::move(run));
                current = &runs.back();
                depthOfRange = depth;
            } else if (name == QLatin1String("AppliedFont") && current) {
                inAppliedFont = true;
            } else if (name == QLatin1String("Content") && current) {
                inContent = true;
            } else if (name == QLatin1String("Br") && current) {
                current->length = int32_t(std::min<qint64>(current->length + 1, INT32_MAX / 2));
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // The base entry is never popped, so back() always has something to return.
            if (xml.name() == QLatin1String("ParagraphStyleRange") && paragraphFont.size() > 1)
                paragraphFont.pop_back();
            if (depth == depthOfRange) {
                current = nullptr;
                depthOfRange = -1;
            }
            // Any end tag stops the collecting, so the white space that indents the XML after a
            // Content element adds nothing to the run's length.
            inAppliedFont = inContent = false;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (current && inAppliedFont) {
                const std::optional<size_t> font = families.index(text(xml.text()), names);
                if (!font)
                    return tooManyNames();
                current->family = *font;
            } else if (current && inContent)
                current->length = int32_t(std::min<qint64>(current->length + xml.text().size(), INT32_MAX / 2));
            break;
        default:
            break;
        }
    }
    return !xmlFailed(xml, member, error);
}

} // namespace

// Reads the manifest and the font resources but no story. The && chain stops at the first step
// that fails, so `error` holds that step's reason.
bool readIdmlFonts(const QString &path, IdmlFontList &fonts, QString *error)
{
    Package package;
    Manifest manifest;
    NameBudget names;
    return openPackage(path, package, error) && readManifest(package, manifest, error)
           && readFontResources(package, manifest.fonts, fonts, names, error);
}

std::unique_ptr<IdmlDocument> IdmlDocument::open(const QString &path, IFontMgr *fonts, QString *error)
{
    Package package;
    Manifest manifest;
    IdmlFontList list;
    NameBudget names;
    if (!openPackage(path, package, error) || !readManifest(package, manifest, error)
        || !readFontResources(package, manifest.fonts, list, names, error))
        return nullptr;
    // The constructor is private, so make_unique cannot be used here.
    std::unique_ptr<IdmlDocument> document(new IdmlDocument);
    document->m_name = path.section(QLatin1Char('/'), -1).toStdString();
    // Only the pointer is kept: the font manager must outlive the document, whose rebuildUsedFonts
    // asks it again each time. Null is allowed and makes all fonts count as missing.
    document->m_fonts = fonts;
    document->m_composites = list.compositeFonts;
    // The uid for each index of the list's name table, 0 until the first font of that family
    // appears. A family without fonts gets no uid and no entry in the document.
    std::vector<uint32_t> uidOfFamily(list.families.size(), 0);
    for (const IdmlFont &font : list.fonts) {
        uint32_t &uid = uidOfFamily[font.family];
        if (!uid) {
            const std::string &name = list.familyOf(font);
            // The uid is the position the family is about to take plus one: the first family gets
            // 1 and lies at m_families[0].
            const auto [slot, added] = document->m_familyByName.emplace(name, uint32_t(document->m_families.size() + 1));
            if (added)
                document->m_families.push_back(FontFamily{name, {}});
            uid = slot->second;
        }
        document->m_families[uid - 1].styles.push_back({font.style, font.psName, technologyOf(font.fontType)});
    }
    int runBudget = kMaxRuns;
    // The family names the stories' runs give, and the document's family of each (0: none).
    std::vector<std::string> runFamilies{std::string()};
    NameTable families(runFamilies);
    std::vector<uint32_t> familyUIDs;
    std::vector<bool> named; // an unlisted family already in m_unlistedFamilies
    for (const QString &member : std::as_const(manifest.stories)) {
        const std::optional<QByteArray> data = package.member(member, error);
        if (!data)
            return nullptr;
        std::vector<StoryRun> runs;
        if (!readStory(*data, member, runs, runBudget, families, names, error))
            return nullptr;
        // Reading a story may have added names to the table, so the two parallel vectors catch up
        // before its runs use them as indices. Each name is looked up just once, in the story that
        // brings it in.
        for (size_t i = familyUIDs.size(); i < runFamilies.size(); ++i) {
            const auto found = document->m_familyByName.find(runFamilies[i]);
            familyUIDs.push_back(found == document->m_familyByName.end() ? 0u : found->second);
            named.push_back(false);
        }
        std::vector<TextRun> story;
        story.reserve(runs.size());
        for (const StoryRun &run : runs) {
            // Records a family that runs name but the font resources do not list, once however
            // many runs use it. Those runs keep uid 0; runs with the empty name are not recorded.
            if (!familyUIDs[run.family] && !runFamilies[run.family].empty() && !named[run.family]) {
                named[run.family] = true;
                document->m_unlistedFamilies.push_back(runFamilies[run.family]);
            }
            story.push_back({run.length, familyUIDs[run.family], run.style});
        }
        // A story without runs is stored too, so that story numbers stay equal to positions in the
        // manifest.
        document->m_stories.push_back(std::move(story));
    }
    // Comes last because it reads the families, the unlisted names and the font manager set above.
    document->rebuildUsedFonts();
    return document;
}

// Sorts every listed style into missing or available by its PostScript name and checks the
// unlisted families by family name. It must be called again after the host's fonts or the
// document's families change, as nothing else refreshes these lists.
void IdmlDocument::rebuildUsedFonts()
{
    m_missing.clear();
    m_available.clear();
    m_named.clear();
    HostFont font;
    for (std::size_t i = 0; i < m_families.size(); ++i)
        for (const FontFamily::Style &style : m_families[i].styles) {
            // Without a font manager, or without a PostScript name to look up, a style counts as
            // missing.
            const bool has = m_fonts && !style.psName.empty() && m_fonts->findFont(style.psName, font);
            (has ? m_available : m_missing).push_back({style.name, uint32_t(i + 1)});
        }
    // The flag is true when the lookup fails. FontconfigFontMgr can answer for a family because
    // its table holds family names as well as PostScript names.
    for (const std::string &family : m_unlistedFamilies)
        m_named.push_back({family, !(m_fonts && m_fonts->findFont(family, font))});
}

bool IdmlDocument::family(uint32_t uid, FontFamily &family)
{
    if (uid == 0 || uid > m_families.size())
        return false;
    family = m_families[uid - 1];
    return true;
}

bool IdmlDocument::compositeFonts(std::vector<std::string> &names, std::vector<bool> &valid)
{
    names = m_composites;
    valid.assign(names.size(), true);
    return true;
}

bool IdmlDocument::storyRuns(int story, std::vector<TextRun> &runs)
{
    if (story < 0 || story >= int(m_stories.size()))
        return false;
    // The caller gets a copy, which later commands do not change.
    runs = m_stories[std::size_t(story)];
    return true;
}

// Gives the uid for a host font, adding its family and style to the document when they are new.
// Families are only ever appended, so uids handed out earlier stay valid. A style name the family
// already has keeps its entry unchanged.
uint32_t IdmlDocument::documentFamilyFor(const HostFont &font)
{
    auto [slot, added] = m_familyByName.emplace(font.familyName, uint32_t(m_families.size() + 1));
    if (added)
        m_families.push_back(FontFamily{font.familyName, {}});
    FontFamily &family = m_families[slot->second - 1];
    const bool known = std::any_of(family.styles.begin(), family.styles.end(),
                                   [&](const FontFamily::Style &style) { return style.name == font.styleName; });
    if (!known)
        family.styles.push_back({font.styleName, font.psName, kOtherTechnology});
    return slot->second;
}

bool IdmlDocument::applyFontFamily(int story, int32_t start, int32_t end, uint32_t familyUID)
{
    // The uid is checked before the command runs, so runs get only families that exist and the
    // name for the log below can be read.
    if (familyUID == 0 || familyUID > m_families.size())
        return false;
    if (!applyAttribute(story, start, end, [&](TextRun &run) { run.familyUID = familyUID; }))
        return false;
    m_commandLog.push_back("family " + std::to_string(story) + " " + std::to_string(start) + " "
                           + std::to_string(end) + " " + m_families[familyUID - 1].name);
    return true;
}

bool IdmlDocument::applyFontStyle(int story, int32_t start, int32_t end, const std::string &styleName)
{
    // The style name is not compared with the styles of the run's family; describeRuns shows "?"
    // for a pair that matches none.
    if (styleName.empty())
        return false;
    if (!applyAttribute(story, start, end, [&](TextRun &run) { run.styleName = styleName; }))
        return false;
    m_commandLog.push_back("style " + std::to_string(story) + " " + std::to_string(start) + " "
                           + std::to_string(end) + " " + styleName);
    return true;
}

// Positions are in UTF-16 units from the start of the story, with `end` exclusive. A range
// reaching past the story's end changes what it covers and still counts as a command.
template<typename Change> bool IdmlDocument::applyAttribute(int story, int32_t start, int32_t end, Change change)
{
    if (story < 0 || story >= int(m_stories.size()) || start < 0 || end <= start)
        return false;
    // Split the runs at start and end, then set the font of those between.
    std::vector<TextRun> &runs = m_stories[std::size_t(story)];
    std::vector<TextRun> result;
    int64_t position = 0;
    for (const TextRun &run : runs) {
        const int64_t runStart = position, runEnd = position + std::max<int32_t>(run.length, 0);
        position = runEnd;
        // Clamping the range to the run gives up to three pieces: before, inside and after. For a
        // run over 5..15 and a range 8..12 the cuts are 5, 8, 12, 15, so pieces of 3, 4 and 3
        // units result and the middle one is changed. A run outside the range comes through as one
        // unchanged piece.
        const int64_t cuts[] = {runStart, std::clamp<int64_t>(start, runStart, runEnd),
                                std::clamp<int64_t>(end, runStart, runEnd), runEnd};
        for (int piece = 0; piece < 3; ++piece) {
            // Empty pieces are dropped, except that a run of no length is kept once, as its first
            // piece, and is not changed.
            if (cuts[piece + 1] <= cuts[piece] && !(piece == 0 && run.length <= 0))
                continue;
            TextRun part = run;
            part.length = int32_t(cuts[piece + 1] - cuts[piece]);
            if (piece == 1)
                change(part);
            result.push_back(part);
        }
    }
    // Neighbouring runs that end up alike are not joined, so the number of runs can grow with each
    // command.
    runs = std::move(result);
    ++m_commands;
    return true;
}

std::vector<std::string> IdmlDocument::describeRuns()
{
    std::vector<std::string> lines;
    for (std::size_t s = 0; s < m_stories.size(); ++s) {
        int64_t position = 0;
        for (const TextRun &run : m_stories[s]) {
            // "?" stays when the run has no family or the family has no style of that name. Runs
            // of 4 and 3 units in story 0 give lines that begin "0 0 4" and "0 4 7".
            std::string psName = "?";
            if (run.familyUID > 0 && run.familyUID <= m_families.size())
                for (const FontFamily::Style &style : m_families[run.familyUID - 1].styles)
                    if (style.name == run.styleName)
                        psName = style.psName;
            lines.push_back(std::to_string(s) + " " + std::to_string(position) + " "
                            + std::to_string(position + run.length) + " " + psName);
            position += run.length;
        }
    }
    return lines;
}

// The first load counts as no change: changesSeen() starts at 0 and no observer exists yet to be
// told.
FontconfigFontMgr::FontconfigFontMgr() { load(false); }

void FontconfigFontMgr::rescan()
{
    // Loading always rebuilds the tables; comparing the state before and after decides whether
    // observers hear of it.
    const uint64_t before = m_state;
    load(true);
    if (m_state == before)
        return;
    ++m_changes;
    // Update may attach or detach observers, which would upset iteration over the member set. So a
    // copy is walked, and each observer is looked up again to skip one detached by an earlier
    // call.
    const std::set<IFontListObserver *> observers = m_observers;
    for (IFontListObserver *observer : observers)
        if (m_observers.count(observer))
            observer->Update(kFontListChangedMessage);
}

void FontconfigFontMgr::load(bool reinitialize)
{
    if (reinitialize)
        FcInitReinitialize();
    m_byName.clear();
    std::map<std::string, std::vector<std::string>> families;
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_FULLNAME, nullptr);
    FcFontSet *set = FcFontList(nullptr, pattern, objects);
    std::vector<std::string> names;
    // Copies the first value of a property, or gives an empty string when the font lacks it. The
    // copy matters because the pattern owns the text and is freed with the set below.
    auto value = [](FcPattern *font, const char *object) {
        FcChar8 *string = nullptr;
        return FcPatternGetString(font, object, 0, &string) == FcResultMatch && string
                   ? std::string(reinterpret_cast<const char *>(string))
                   : std::string();
    };
    for (int i = 0; set && i < set->nfont; ++i) {
        HostFont font{value(set->fonts[i], FC_FAMILY), value(set->fonts[i], FC_STYLE),
                      value(set->fonts[i], FC_POSTSCRIPT_NAME)};
        // Fonts are told apart by PostScript name throughout, so one without it enters neither the
        // table nor a group.
        if (font.psName.empty())
            continue;
        names.push_back(font.psName);
        families[font.familyName].push_back(font.psName);
        const std::string full = value(set->fonts[i], FC_FULLNAME);
        // emplace keeps the first holder of a key, so a family name leads to the first font that
        // claimed it, in the order fontconfig lists them.
        m_byName.emplace(font.psName, font);
        if (!full.empty())
            m_byName.emplace(full, font);
        m_byName.emplace(font.familyName, font);
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    m_groups.clear();
    // One group per family, in order of family name because the map is sorted.
    for (auto &[family, members] : families)
        m_groups.push_back(std::move(members));
    // Sorted so that the state depends on the names alone and not on the order fontconfig returns
    // them in.
    std::sort(names.begin(), names.end());
    uint64_t state = 1469598103934665603ull;
    for (const std::string &name : names)
        for (unsigned char c : name + '\n')
            state = (state ^ c) * 1099511628211ull;
    m_state = state;
}

bool FontconfigFontMgr::findFont(const std::string &name, HostFont &font)
{
    const auto found = m_byName.find(name);
    if (found == m_byName.end())
        return false;
    // `font` is written only on success; a failed lookup leaves the caller's value as it was.
    font = found->second;
    return true;
}

bool FontconfigFontMgr::fontGroup(int index, std::vector<std::string> &psNames)
{
    if (index < 0 || index >= int(m_groups.size()))
        return false;
    psNames = m_groups[std::size_t(index)];
    return true;
}

} // namespace HostSim
