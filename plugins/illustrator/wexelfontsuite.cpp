/*
 * Turns the font entries of an XMP packet into records and later swaps fonts in the open document.
 * Each record starts from the packet's text and is then corrected by what the host knows, which
 * also decides whether the font counts as active. The counting and requesting functions work on
 * those flags, and the replacement pass walks layers, groups and text frames down to single runs.
 * The host pointer is static state shared by all of this, so it must be set before packets are
 * read or replacements applied.
 */
#include "wexelfontsuite.h"

#include "tpxcontroller.h"
#include "xmlparser.h"

#include <algorithm>

namespace TPX::Illustrator {

namespace {

IIllustratorHost *gHost = nullptr;

std::string contentOf(const Korvel::XmlNodePtr &node) { return node ? node->getContent() : std::string(); }

// Gives null for an entry to be left out: one without a fontName, one whose composite value is
// missing or anything but "False", or one named like an embedded subset. The caller drops these,
// so they never count as missing.
TPXFontInfoPtr recordOf(const Korvel::XmlNodePtr &entry)
{
    const Korvel::XmlNodePtr name = entry->getFirstChild("fontName");
    if (!name)
        return nullptr;
    const Korvel::XmlNodePtr face = entry->getFirstChild("fontFace");
    const Korvel::XmlNodePtr type = entry->getFirstChild("fontType");
    const Korvel::XmlNodePtr family = entry->getFirstChild("fontFamily");
    const Korvel::XmlNodePtr composite = entry->getFirstChild("composite");
    if (!composite || composite->getContent() != "False")
        return nullptr;

    auto record = std::make_shared<TPXFontInfo>();
    record->font.psName = name->getContent();
    // An embedded subset ("ABCDEF+Name") is no font the library could hold.
    if (record->font.psName.find('+') == 6)
        return nullptr;
    const std::string style = contentOf(face);
    if (face)
        record->font.styleName = style;
    if (family)
        record->font.familyName = family->getContent();
    record->font.type = TpxProtocol::Font::All;
    // Built before the style falls back to "Regular" below. Name "Foo" with face "Bold" gives
    // "Foo-Bold", while without a face the id is "Foo-" although styleName becomes "Regular".
    record->font.syncID = record->font.psName + "-" + style;
    record->documentFontName = record->font.familyName;
    record->font.isActive = false;
    if (record->font.styleName.empty())
        record->font.styleName = "Regular";

    // Text that matches none of these leaves the type at All.
    if (type) {
        const std::string text = type->getContent();
        if (text == "True Type" || text == "TrueType")
            record->font.type = TpxProtocol::Font::TT;
        else if (text == "Type 1")
            record->font.type = TpxProtocol::Font::T1;
        else if (text == "Open Type")
            record->font.type = TpxProtocol::Font::OT_TT;
    }

    HostFontInformation information;
    std::string found;
    // The host's answer overrides the packet's type, except for a technology other than 0 or 1,
    // which leaves it as read. A font the host does not find, or finds inactive, keeps isActive
    // false and so counts as missing.
    if (gHost && gHost->findFont(record->font.psName, false, information, found)) {
        if (information.technology == 1)
            record->font.type = information.isOpenType ? TpxProtocol::Font::OT_TT : TpxProtocol::Font::TT;
        else if (information.technology == 0)
            record->font.type = information.isOpenType ? TpxProtocol::Font::OT_T1 : TpxProtocol::Font::T1;
        if (information.isActive)
            record->font.isActive = true;
    }
    return record;
}

} // namespace

void WexelFontSuite::setHost(IIllustratorHost *host) { gHost = host; }

// Despite the name, active fonts are listed too; callers count the missing ones with
// getNumMissingFonts. A packet with another root element, or without RDF, adds nothing and still
// gives 0.
int WexelFontSuite::getMissingFontInfosFromXMP(const std::string &packet, TPXFontList &list)
{
    const std::shared_ptr<Korvel::IXmlParser> parser = Korvel::IXmlParser::getInstance("LibXmlParser");
    parser->parseString(packet);
    const Korvel::XmlNodePtr root = parser->getRootNode();
    if (root && root->getName() == "xmpmeta") {
        if (const Korvel::XmlNodePtr rdf = root->getFirstChild("RDF")) {
            for (Korvel::XmlNodePtr description = rdf->getFirstChild("Description"); description;
                 description = description->getNextNode()) {
                // A packet can hold several Description elements, so one without a font bag is
                // skipped and the search goes on.
                const Korvel::XmlNodePtr fonts = description->getFirstChild("Fonts");
                const Korvel::XmlNodePtr bag = fonts ? fonts->getFirstChild("Bag") : nullptr;
                if (!bag)
                    continue;
                for (Korvel::XmlNodePtr entry = bag->getFirstChild("li"); entry; entry = entry->getNextNode())
                    if (TPXFontInfoPtr record = recordOf(entry))
                        list.push_back(record);
            }
        }
    }
    if (!list.empty())
        std::sort(list.begin(), list.end(), TPXFontInfo::SDescendingInfoSort);
    return 0;
}

int WexelFontSuite::getNumMissingFonts(TPXFontList list)
{
    return int(std::count_if(list.begin(), list.end(),
                             [](const TPXFontInfoPtr &record) { return !record->font.isActive; }));
}

// Looks at isInLibrary alone, so an active font that is not in the library is counted as well.
int WexelFontSuite::getNumFontsNotInstalled(TPXFontList list)
{
    return int(std::count_if(list.begin(), list.end(),
                             [](const TPXFontInfoPtr &record) { return !record->isInLibrary; }));
}

TPXFontRequestEvent WexelFontSuite::requestFonts(TPXFontList &list)
{
    TPXController::LaunchTyparium();
    TPXFontRequestEvent event;
    // Only inactive fonts are asked for. The event holds pointers to the caller's own records, so
    // a change made through it shows in the caller's list.
    for (const TPXFontInfoPtr &record : list)
        if (!record->font.isActive)
            event.fontList.push_back(record);
    event.build();
    event.send();
    return event;
}

void WexelFontSuite::processReplacements(const ReplacementMap &replacements)
{
    std::map<std::string, std::string> names;
    // A null record means no replacement for that key, and its runs keep their font.
    for (const auto &[key, record] : replacements)
        if (record)
            names[key] = record->font.psName;
    Document *document = gHost ? gHost->currentDocument() : nullptr;
    if (!document)
        return;
    for (Layer &layer : document->layers) {
        // A layer whose art the host does not give is passed over, not asked again.
        if (layer.readable)
            iterateReplaceArt(names, layer.art);
    }
}

void WexelFontSuite::iterateReplaceArt(const std::map<std::string, std::string> &names, std::vector<Art> &art)
{
    // Groups are followed to any depth; art that is neither a text frame nor a group is left as it
    // is.
    for (Art &item : art) {
        if (item.type == Art::TextFrame)
            iterateReplaceTextBox(names, item);
        else if (item.type == Art::Group)
            iterateReplaceArt(names, item.children);
    }
}

void WexelFontSuite::iterateReplaceTextBox(const std::map<std::string, std::string> &names, Art &frame)
{
    for (TextRun &run : frame.runs) {
        // The host's name buffer holds 999 characters.
        const std::string name = run.fontName.substr(0, 999);
        // Each run is looked up once per pass, so replacements do not chain: with A to B and B to
        // C, a run in A ends in B, not C.
        const auto found = names.find(name);
        if (found == names.end())
            continue;
        HostFontInformation information;
        std::string replacement;
        // gHost is not tested here because processReplacements comes this far only with a document
        // taken from it. On success the run gets the name the host returned, which need not equal
        // the one asked for.
        if (!gHost->findFont(found->second, true, information, replacement))
            throw HostError(kFontNotFoundError, "The font " + found->second + " was not found");
        run.fontName = replacement;
    }
}

} // namespace TPX::Illustrator
