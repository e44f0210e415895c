/*
 * Reads a document's used fonts into shared records, exchanges those records with the Typarium
 * application through events, and applies font replacements to the document's text. ScanDocument
 * produces the list that the counting, filtering and request methods work on. Each request first
 * passes basicTpxChecks, which may start the application and show an alert, then fills an event,
 * builds it and sends it. Replacing works on the host's documents alone and needs no running
 * application. One suite object is held for the whole plug-in and reached through getFontSuite.
 */
#include "idfontsuite.h"

#include "host/idhost.h"
#include "idhelpers.h"
#include "korvel.h"
#include "tpxcontroller.h"
#include "tpxevents.h"

#include <memory>
#include <set>
#include <unordered_map>

namespace TPX {

namespace {

std::unique_ptr<IDFontSuite> &suiteHolder()
{
    static std::unique_ptr<IDFontSuite> suite;
    return suite;
}

ID::IFontMgr *fontManager()
{
    // Null when there is no session, which callers treat as having no font manager and do nothing.
    ID::ISession *session = Helpers::session();
    return session ? session->fontManager() : nullptr;
}

const ID::FontFamily::Style *findStyle(const ID::FontFamily &family, const std::string &style)
{
    for (const ID::FontFamily::Style &candidate : family.styles)
        if (candidate.name == style)
            return &candidate;
    return nullptr;
}

TPXFontInfoPtr makeRecord(const std::string &displayName, const std::string &family, const std::string &style,
                          const std::string &psName, const std::string &number, bool available)
{
    auto record = std::make_shared<TPXFontInfo>();
    // Names come from the document: kept valid UTF-8 so that requests stay well formed.
    record->documentFontName = Korvel::validUtf8(displayName);
    record->font.familyName = Korvel::validUtf8(family);
    record->font.styleName = style.empty() ? std::string("Regular") : Korvel::validUtf8(style);
    record->font.psName = psName.empty() ? record->font.familyName : Korvel::validUtf8(psName);
    // The sync id joins the caller's number and the final PostScript name, so the fallback above
    // must come first. Family UID 12 with name "Foo-Bold" gives "12-Foo-Bold"; without a
    // PostScript name, family "Foo" gives "12-Foo".
    record->font.syncID = number + "-" + record->font.psName;
    record->wasAvailableInHost = available;
    record->isAvailableInHost = available;
    return record;
}

} // namespace

IDFontSuite &IDFontSuite::getFontSuite(bool reset)
{
    std::unique_ptr<IDFontSuite> &suite = suiteHolder();
    // A reset destroys the previous suite, so references obtained from an earlier call dangle
    // afterwards. Callers that want the current font list pass false.
    if (reset || !suite)
        suite = std::make_unique<IDFontSuite>();
    return *suite;
}

void IDFontSuite::UpdateFontSystem()
{
    // One rescan per call: the host's thread is never held waiting for the font list to move;
    // the font manager's observers hear of a change.
    if (ID::IFontMgr *manager = fontManager())
        manager->rescan();
}

void IDFontSuite::applyFontType(TPXFontInfo &record, int technology, bool openType)
{
    // The flag only matters for Type 1 and TrueType, which it moves from 0 and 1 to the OpenType
    // values 2 and 3. The two OpenType technologies map there regardless, and anything unknown
    // becomes 4.
    switch (technology) {
    case ID::kType1: record.font.type = openType ? 2 : 0; break;
    case ID::kTrueType: record.font.type = openType ? 3 : 1; break;
    case ID::kOpenTypeCFF: record.font.type = 2; break;
    case ID::kOpenTypeTT: record.font.type = 3; break;
    default: record.font.type = 4; break;
    }
}

TPXFontList IDFontSuite::ScanDocument(ID::IDocument *document)
{
    TPXFontList result;
    ID::IFontMgr *manager = fontManager();
    if (!document || !manager)
        return result;
    // Must run before the lists below are read, otherwise they may lag behind the document and the
    // host's fonts.
    document->rebuildUsedFonts();

    std::set<std::string> compositeNames;
    std::vector<std::string> names;
    std::vector<bool> valid;
    if (document->compositeFonts(names, valid)) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            // An unreadable entry gets a placeholder with its index, such as "<invalid composite
            // font0>", and an empty name gets a fixed one. The size test covers a valid list
            // shorter than the names.
            if (i < valid.size() && !valid[i])
                compositeNames.insert("<invalid composite font" + std::to_string(i) + ">");
            else
                compositeNames.insert(names[i].empty() ? std::string("[No composite font]") : names[i]);
        }
    }

    // Families are looked up once per scan: a document names the same family for many styles.
    std::unordered_map<uint32_t, std::unique_ptr<ID::FontFamily>> families;
    auto familyOf = [&](uint32_t uid) -> const ID::FontFamily * {
        auto found = families.find(uid);
        if (found == families.end()) {
            auto family = std::make_unique<ID::FontFamily>();
            // A failed lookup is stored as null, so the same missing family is not asked for again
            // during this scan.
            if (!document->family(uid, *family))
                family.reset();
            found = families.emplace(uid, std::move(family)).first;
        }
        return found->second.get();
    };

    for (const ID::UsedFontEntry &entry : document->missingFontStyles()) {
        const ID::FontFamily *family = familyOf(entry.familyUID);
        if (!family)
            continue;
        const ID::FontFamily::Style *style = findStyle(*family, entry.styleName);
        // A missing entry needs a style in its family, since that supplies the PostScript name.
        // Composite fonts are left out here by that name.
        if (!style || compositeNames.count(style->psName))
            continue;
        TPXFontInfoPtr record = makeRecord(family->name, family->name, entry.styleName, style->psName,
                                           std::to_string(entry.familyUID), false);
        applyFontType(*record, style->technology, false);
        result.push_back(record);
    }
    for (const ID::UsedFontEntry &entry : document->availableFontStyles()) {
        const ID::FontFamily *family = familyOf(entry.familyUID);
        if (!family)
            continue;
        const ID::FontFamily::Style *style = findStyle(*family, entry.styleName);
        // Unlike the missing entries, an available one is kept when its style is unknown: the
        // family name then stands in for the PostScript name and the type becomes 4.
        TPXFontInfoPtr record = makeRecord(family->name, family->name, entry.styleName,
                                           style ? style->psName : std::string(),
                                           std::to_string(entry.familyUID), true);
        applyFontType(*record, style ? style->technology : ID::kOtherTechnology, false);
        result.push_back(record);
    }
    // The entry's position is its stable number: two scans of an unchanged document give the
    // same sync ids, and the host's random state is left alone.
    const std::vector<ID::NamedFontEntry> named = document->namedFonts();
    for (std::size_t i = 0; i < named.size(); ++i) {
        ID::HostFont font;
        // The host's own data fills the record, so a name it cannot resolve is skipped even when
        // the entry is marked missing.
        if (!manager->findFont(named[i].fontName, font))
            continue;
        TPXFontInfoPtr record = makeRecord(named[i].fontName, font.familyName, font.styleName, font.psName,
                                           std::to_string(i), !named[i].missing);
        record->font.type = 4;
        result.push_back(record);
    }
    return result;
}

int IDFontSuite::basicTpxChecks()
{
    // The checks run from cheapest assumption to real exchange: the application is started or
    // found, its version is accepted, then a probe event must bring a valid reply with a
    // sufficient protocol version. Callers go on only at 0; any other value means stop, and a
    // non-zero version result is passed through unchanged.
    if (TPXController::LaunchTyparium() != 2) {
        Helpers::showInformation(Helpers::text("0x11f300kTypariumNotFoundKey"));
        return -1;
    }
    Logger::log("ID-FontSuite", "checked if tpx is running", 0);
    const int version = TPXController::CheckRunningVersion();
    if (version != 0) {
        Helpers::showInformation(Helpers::text("0x11f300kTypariumTooOldKey"));
        return version;
    }
    Logger::log("ID-FontSuite", "checked for correct version", 0);
    TPXFontInfoEvent probe;
    probe.build();
    probe.send();
    if (probe.hasValidReply && TPXController::checkForNeededProtocolVersion(probe.replyProtocolVersion, 2, 0))
        return 0;
    // Only silence is reported to the user here; an invalid reply or an insufficient protocol
    // version returns -1 without an alert.
    if (probe.applicationNotAnswering)
        Helpers::showInformation(Helpers::text("0x11f300kTypariumNotAnsweringKey"));
    return -1;
}

bool IDFontSuite::syncFontsWithTpx(TPXFontList &list, bool activate)
{
    // Without a working application a request would only wait out its retries.
    if (basicTpxChecks() != 0)
        return false;
    TPXFontRequestEvent event;
    event.activate = activate;
    event.fontList = list;
    event.build();
    event.send();
    // The caller's list is replaced by the event's after sending. When the checks fail it is left
    // untouched and the result is false, so no window is asked for.
    list = event.fontList;
    return event.showWindow;
}

int IDFontSuite::getNumMissingFonts(const TPXFontList &list, bool strict)
{
    int count = 0;
    // Strict also counts fonts the host has but whose type matching is not active, the same test
    // getMissingFonts applies.
    for (const TPXFontInfoPtr &record : list)
        if (!record->isAvailableInHost || (strict && !record->font.isTypeMatchingActive))
            ++count;
    return count;
}

int IDFontSuite::getNumFontsNotInstalled(const TPXFontList &list)
{
    int count = 0;
    for (const TPXFontInfoPtr &record : list)
        if (!record->isInLibrary)
            ++count;
    return count;
}

TPXFontList IDFontSuite::getMissingFonts(const TPXFontList &list, bool strict)
{
    TPXFontList missing;
    for (const TPXFontInfoPtr &record : list) {
        // Resets the choice on every record, not just the missing ones, and the records are shared
        // with the caller's list. A container chosen earlier is lost by this call, so it has to be
        // written in after filtering.
        record->selectedContainerID = "-1";
        if (!record->isAvailableInHost || (strict && !record->font.isTypeMatchingActive))
            missing.push_back(record);
    }
    return missing;
}

void IDFontSuite::activateAll(const TPXFontList &list)
{
    TPXFontActivateEvent event;
    // Skips fonts outside the library, replaced ones, and those both available in the host and
    // already active. A font the host has but whose matching is inactive is still sent.
    for (const TPXFontInfoPtr &record : list)
        if (record->isInLibrary && !record->isReplaced
            && !(record->isAvailableInHost && record->font.isTypeMatchingActive))
            event.fontList.push_back(record);
    // The empty test comes first so that having nothing to activate neither starts the application
    // nor shows an alert.
    if (event.fontList.empty() || basicTpxChecks() != 0)
        return;
    event.build();
    event.send();
}

void IDFontSuite::showInfo(const TPXFontList &list)
{
    if (basicTpxChecks() != 0)
        return;
    TPXFontInfoEvent event;
    event.fontList = list;
    event.build();
    event.send();
}

void IDFontSuite::buyFonts(const TPXFontList &list)
{
    if (basicTpxChecks() != 0)
        return;
    TPXFontBuyEvent event;
    event.fontList = list;
    event.build();
    event.send();
}

void IDFontSuite::replaceFont(ID::IDocument *document, const std::string &oldName, const std::string &newName)
{
    replaceFonts(document, {{oldName, newName}});
}

void IDFontSuite::replaceFonts(ID::IDocument *document, const std::map<std::string, std::string> &replacements)
{
    ID::IFontMgr *manager = fontManager();
    if (!document || !manager || replacements.empty())
        return;
    // The replacement fonts, looked up once; a name the host does not know replaces nothing.
    struct Target
    {
        bool found = false;
        uint32_t familyUID = 0;
        std::string styleName;
    };
    std::map<std::string, Target> targets;
    for (const auto &[oldName, newName] : replacements) {
        Target target;
        ID::HostFont font;
        if (manager->findFont(newName, font)) {
            target.found = true;
            // This may add the family to the document even if no run turns out to use the old
            // font.
            target.familyUID = document->documentFamilyFor(font);
            target.styleName = font.styleName;
        }
        targets.emplace(oldName, target);
    }
    std::map<std::pair<uint32_t, std::string>, std::string> psNames;
    auto psNameOf = [&](const ID::TextRun &run) -> const std::string * {
        // Family and style together identify a run's font, and the answer is cached across all
        // stories. An unknown family or style is cached as an empty name, which comes back as null
        // and leaves the run alone.
        const auto key = std::make_pair(run.familyUID, run.styleName);
        auto found = psNames.find(key);
        if (found == psNames.end()) {
            ID::FontFamily family;
            std::string name;
            if (document->family(run.familyUID, family))
                if (const ID::FontFamily::Style *style = findStyle(family, run.styleName))
                    name = style->psName;
            found = psNames.emplace(key, name).first;
        }
        return found->second.empty() ? nullptr : &found->second;
    };

    const int stories = document->storyCount();
    for (int story = 0; story < stories; ++story) {
        std::vector<ID::TextRun> runs;
        if (!document->storyRuns(story, runs))
            continue;
        int64_t position = 0;
        for (const ID::TextRun &run : runs) {
            const int64_t start = position;
            // Positions advance before any skip, so untouched runs still count. Runs of 5 and 3
            // characters cover [0, 5) and [5, 8); the attribute commands change no lengths, so
            // these offsets hold for the whole story.
            position += run.length > 0 ? run.length : 0;
            const std::string *psName = psNameOf(run);
            if (!psName || run.length <= 0)
                continue;
            const auto target = targets.find(*psName);
            if (target == targets.end() || !target->second.found)
                continue;
            // Two commands, family then style. A style that cannot follow puts the run's family
            // back: a run never keeps a family with a style it does not have.
            const int32_t from = int32_t(start), to = int32_t(position);
            // A failed family command leaves the text as it was, so there is nothing to undo. The
            // break gives up the rest of this story; the outer loop goes on with the next one.
            if (!document->applyFontFamily(story, from, to, target->second.familyUID))
                break;
            if (!document->applyFontStyle(story, from, to, target->second.styleName)) {
                document->applyFontFamily(story, from, to, run.familyUID);
                break;
            }
        }
    }
}

} // namespace TPX
