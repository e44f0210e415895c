/*
 * Validates the fonts that go into request and reply records, pairs each request with its reply,
 * and reads reply fonts from XML nodes. The list records run every font through check() before
 * storing it, so the list merges work on non-empty sync ids. A merge indexes both lists by sync
 * id, copies each request font and lets a small lambda overwrite the fields that command's reply
 * answers. The HandlerHelpers functions fill Font objects child by child without validating them;
 * that happens when the fonts enter a record. Broken rules and unreadable values throw
 * Korvel::Exception, and debug output goes to std::cerr.
 */
#include "tpxprotocol.h"

#include "korvel.h"

#include <iostream>
#include <map>

namespace TpxProtocol {

namespace {

// Indexed by Font::Type, so the order must follow the enum values 0 to 4; both conversions below
// depend on it.
const char *const kTypeTexts[] = {"T1", "TT", "OT_T1", "OT_TT", "all"};

void fail(const std::string &message) { throw Korvel::Exception(message, "TpxProtocol"); }

// The rules build on each other: an ActivationReply font needs only a sync id, a Request font also
// a psName, and a Reply font also a type other than All. The first broken rule throws, so a Reply
// font of type All with an empty psName is reported for its type.
void check(FontCheck kind, const Font &font)
{
    if (kind == FontCheck::None)
        return;
    if (kind == FontCheck::Reply && font.type == Font::All)
        fail("type of font must not be 'all' in Replies");
    if ((kind == FontCheck::Request || kind == FontCheck::Reply) && font.psName.empty())
        fail("psName must contain at least one character");
    if (font.syncID.empty())
        fail("syncID must contain at least one character");
}

void checkAll(FontCheck kind, const FontList &fonts)
{
    for (const Font &font : fonts)
        check(kind, font);
}

// The map holds pointers into `fonts`, so the list must outlive it and keep its elements. emplace
// leaves an existing key alone and returns false, which is how a repeated sync id is caught.
std::map<std::string, const Font *> bySyncId(const FontList &fonts)
{
    std::map<std::string, const Font *> index;
    for (const Font &font : fonts)
        if (!index.emplace(font.syncID, &font).second)
            fail("got FontList with duplicate syncID");
    return index;
}

// Pairs each request font with its reply font, in ascending sync id order.
template<typename Apply>
FontList merge(const FontList &request, const FontList &reply, Apply apply)
{
    // Both indexes are built before the sizes are compared, so a duplicate sync id is reported
    // ahead of a count mismatch.
    const std::map<std::string, const Font *> requested = bySyncId(request);
    const std::map<std::string, const Font *> replied = bySyncId(reply);
    // Equal sizes, unique ids and every requested id being found together make the pairing one to
    // one. Request {a, b} with reply {a, c} passes here but throws at b; reply {a, b, c} throws
    // here.
    if (request.size() != reply.size())
        fail("number of fonts in reply does not match number of fonts in request");
    FontList result;
    for (const auto &[syncID, font] : requested) {
        const auto answer = replied.find(syncID);
        if (answer == replied.end())
            fail("could not find syncID '" + syncID + "' from request in reply");
        // The request itself stays unchanged, and fields that `apply` does not touch keep the
        // request's values.
        Font copy = *font;
        apply(copy, *answer->second);
        result.push_back(copy);
    }
    return result;
}

// `node` is dereferenced, so it must not be null. `origin` goes into the exception, which lets
// each caller report under its own name.
uint32_t parseCount(const Korvel::XmlNodePtr &node, const char *tag, const char *origin)
{
    uint32_t value = 0;
    const std::string content = node->getContent();
    if (!Korvel::safeParse(content, value))
        throw Korvel::Exception(std::string("could not parse <") + tag + "> '" + content + "'", origin);
    return value;
}

void printFonts(const FontList &fonts, const std::string &prefix)
{
    for (const Font &font : fonts)
        font.debugPrint(prefix + "  ");
}

} // namespace

std::string Font::typeToString(int type)
{
    // Font::type is a plain int, so the range is tested before it indexes the table: -1 and 5 both
    // give "error".
    return type >= 0 && type <= 4 ? kTypeTexts[type] : "error";
}

int Font::stringToType(const std::string &text)
{
    // The comparison is exact, so "tt" or "T1 " with a trailing space matches nothing and throws.
    for (int type = 0; type <= 4; ++type)
        if (text == kTypeTexts[type])
            return type;
    fail("could not parse <font><type>" + text + "</type>...");
    // Not reached, since fail() always throws; it only gives the function a return on every path.
    return All;
}

void Font::debugPrint(const std::string &prefix) const
{
    std::ostream &out = std::cerr;
    // The int casts print flags as 0 or 1 whatever boolalpha setting the stream carries.
    out << prefix << "Font: \n"
        << prefix << "  syncID: '" << syncID << "'\n"
        << prefix << "  type: " << typeToString(type) << "\n"
        << prefix << "  psName: '" << psName << "'\n"
        << prefix << "  styleName: '" << styleName << "'\n"
        << prefix << "  familyName: '" << familyName << "'\n"
        << prefix << "  count: " << count << "\n"
        << prefix << "  isActive: " << int(isActive) << "\n"
        << prefix << "  typeMatchingCount: " << typeMatchingCount << "\n"
        << prefix << "  isTypeMatchingActive: " << int(isTypeMatchingActive) << "\n"
        << prefix << "  typeMatchingContainerID: '" << typeMatchingContainerID << "'\n";
    if (!fontInfos.empty()) {
        out << prefix << "  " << fontInfos.size() << " fontInfos: \n";
        for (const Info &info : fontInfos)
            out << prefix << "    " << info.containerID << " => " << info.description << "\n";
    }
    out << prefix << "  handled: " << int(handled) << "\n"
        << prefix << "  containerID: '" << containerID << "'\n"
        << prefix << "  activationSuccessful: " << int(activationSuccessful) << "\n"
        << prefix << "Font END\n";
}

void debugPrint(const FontList &fonts, const std::string &prefix)
{
    std::cerr << prefix << "FontList: " << fonts.size() << " fonts:\n";
    printFonts(fonts, prefix);
    std::cerr << prefix << "FontList END\n";
}

FontListRecord::FontListRecord(FontCheck check, const FontList &fonts) : m_check(check)
{
    // A throw here ends construction, so no record with a failing font comes into being. An empty
    // list passes.
    checkAll(check, fonts);
    m_fonts = fonts;
}

void FontListRecord::setFontList(const FontList &fonts)
{
    // The kind fixed at construction applies again. Checking must stay ahead of the assignment, as
    // that order is what preserves the old list on a throw.
    checkAll(m_check, fonts);
    m_fonts = fonts;
}

// The base constructor checks the fonts before the other members are set. Under the Request kind a
// font may have type All.
FontRequest::FontRequest(bool mustMatch, const FontList &fonts, const std::string &app,
                         const std::string &cls)
    : FontListRecord(FontCheck::Request, fonts), mustMatchFontType(mustMatch), targetApp(app),
      targetClass(cls)
{
}

FontList FontRequest::mergeFontsInReply(const FontReply &reply) const
{
    // Everything is taken from the answer except syncID, handled and activationSuccessful, which
    // keep the request's values.
    return merge(m_fonts, reply.fontList(), [](Font &font, const Font &answer) {
        font.containerID = answer.containerID;
        // Only a warning: the request's infos are replaced, not added to.
        if (!font.fontInfos.empty())
            std::cerr << "warning: overwriting non-empty request fontInfos!\n";
        font.fontInfos = answer.fontInfos;
        font.typeMatchingContainerID = answer.typeMatchingContainerID;
        font.isTypeMatchingActive = answer.isTypeMatchingActive;
        font.typeMatchingCount = answer.typeMatchingCount;
        font.isActive = answer.isActive;
        font.count = answer.count;
        font.familyName = answer.familyName;
        font.styleName = answer.styleName;
        font.psName = answer.psName;
        font.type = answer.type;
    });
}

void FontRequest::debugPrint(const std::string &prefix) const
{
    std::cerr << prefix << "FontRequest: \n"
              << prefix << "  mustMatchFontType: " << int(mustMatchFontType) << "\n"
              << prefix << "  targetApp: " << targetApp << "\n"
              << prefix << "  targetClass: " << targetClass << "\n";
    printFonts(m_fonts, prefix);
    std::cerr << prefix << "FontRequest END\n";
}

FontReply::FontReply(bool window, const FontList &fonts)
    : FontListRecord(FontCheck::Reply, fonts), showWindow(window)
{
}

void FontReply::debugPrint(const std::string &prefix) const
{
    std::cerr << prefix << "FontReply: \n" << prefix << "  showWindow: " << int(showWindow) << "\n";
    printFonts(m_fonts, prefix);
    std::cerr << prefix << "FontReply END\n";
}

ShowRequest::ShowRequest(bool mustMatch, const FontList &fonts)
    : FontListRecord(FontCheck::Request, fonts), mustMatchFontType(mustMatch)
{
}

FontList ShowRequest::mergeFontsInReply(const ShowReply &reply) const
{
    // Names, container ids and activity flags other than psName stay as the request had them.
    return merge(m_fonts, reply.fontList(), [](Font &font, const Font &answer) {
        font.count = answer.count;
        font.psName = answer.psName;
        font.type = answer.type;
    });
}

void ShowRequest::debugPrint(const std::string &prefix) const
{
    std::cerr << prefix << "ShowRequest: \n"
              << prefix << "  mustMatchFontType: " << int(mustMatchFontType) << "\n";
    printFonts(m_fonts, prefix);
    std::cerr << prefix << "ShowRequest END\n";
}

ShowReply::ShowReply(const FontList &fonts) : FontListRecord(FontCheck::Reply, fonts) {}

void ShowReply::debugPrint(const std::string &prefix) const
{
    std::cerr << prefix << "ShowReply: \n";
    printFonts(m_fonts, prefix);
    std::cerr << prefix << "ShowReply END\n";
}

ActivationRequest::ActivationRequest(const FontList &fonts) : FontListRecord(FontCheck::Request, fonts) {}

FontList ActivationRequest::mergeFontsInReply(const ActivationReply &reply) const
{
    // The answer's type and psName are left out on purpose of the check: ActivationReply fonts may
    // lack them, so copying them could blank the request's values.
    return merge(m_fonts, reply.fontList(), [](Font &font, const Font &answer) {
        font.activationSuccessful = answer.activationSuccessful;
        font.containerID = answer.containerID;
    });
}

void ActivationRequest::debugPrint(const std::string &prefix) const
{
    std::cerr << prefix << "ActivationRequest: \n";
    printFonts(m_fonts, prefix);
    std::cerr << prefix << "ActivationRequest END\n";
}

ActivationReply::ActivationReply(const FontList &fonts)
    : FontListRecord(FontCheck::ActivationReply, fonts)
{
}

void ActivationReply::debugPrint(const std::string &prefix) const
{
    std::cerr << prefix << "ActivationReply: \n";
    printFonts(m_fonts, prefix);
    std::cerr << prefix << "ActivationReply END\n";
}

// The font is copied before it is checked, but a throw from the constructor body destroys the
// member again, so no BuyRequest with a failing font exists.
BuyRequest::BuyRequest(const Font &font) : m_font(font) { check(FontCheck::Request, font); }

void BuyRequest::setFont(const Font &font)
{
    // Checked before the assignment, so a throw leaves the current font in place.
    check(FontCheck::Request, font);
    m_font = font;
}

Font BuyRequest::mergeFontInReply(const BuyReply &reply) const
{
    // Only `handled` comes from the reply. Sync ids are not compared, so the caller must pass the
    // reply that belongs to this request.
    Font copy = m_font;
    copy.handled = reply.font().handled;
    return copy;
}

void BuyRequest::debugPrint(const std::string &prefix) const
{
    std::cerr << prefix << "BuyRequest: \n";
    m_font.debugPrint(prefix + "  ");
    std::cerr << prefix << "BuyRequest END\n";
}

void BuyReply::debugPrint(const std::string &prefix) const
{
    std::cerr << prefix << "BuyReply: \n";
    m_font.debugPrint(prefix + "  ");
    std::cerr << prefix << "BuyReply END\n";
}

} // namespace TpxProtocol

namespace TpxProtocol::HandlerHelpers {

// Case and blanks count: "TRUE" and " true" are both false, as is empty text.
bool parseBoolean(const std::string &text) { return text == "true" || text == "1"; }

Font::Info parseFontInfo(const Korvel::XmlNodePtr &node)
{
    Font::Info info;
    // A null node or one without child elements yields an Info with both texts empty.
    const Korvel::XmlNodePtr id = node ? node->getFirstTagChild() : nullptr;
    if (!id)
        return info;
    info.containerID = id->getContent();
    // The children are taken by position, not by name; a missing second one leaves the description
    // empty and later ones are ignored.
    if (const Korvel::XmlNodePtr description = id->getNextTagNode())
        info.description = description->getContent();
    return info;
}

// The text compared for activationSuccessful ends in a double "l"; it is the element name expected
// in the message and must match letter for letter. `font` may already have been changed when a
// count throws.
bool parseCommonFontChild(Font &font, const std::string &name, const Korvel::XmlNodePtr &child,
                          const char *origin)
{
    if (name == "psName")
        font.psName = child->getContent();
    else if (name == "styleName")
        font.styleName = child->getContent();
    else if (name == "familyName")
        font.familyName = child->getContent();
    else if (name == "count")
        font.count = parseCount(child, "count", origin);
    else if (name == "isActive")
        font.isActive = parseBoolean(child->getContent());
    else if (name == "typeMatchingCount")
        font.typeMatchingCount = parseCount(child, "typeMatchingCount", origin);
    else if (name == "isTypeMatchingActive")
        font.isTypeMatchingActive = parseBoolean(child->getContent());
    else if (name == "typeMatchingContainerID")
        font.typeMatchingContainerID = child->getContent();
    else if (name == "containerID")
        font.containerID = child->getContent();
    else if (name == "activationSuccessfull")
        font.activationSuccessful = parseBoolean(child->getContent());
    else
        return false;
    return true;
}

Font parseFont(const Korvel::XmlNodePtr &node)
{
    Font font;
    // The sync id is an attribute in this form, so a child element of that name is unknown and
    // throws.
    font.syncID = node->getAttribute("syncID", "");
    for (Korvel::XmlNodePtr child = node->getFirstTagChild(); child; child = child->getNextTagNode()) {
        const std::string name = child->getName();
        if (name == "type")
            font.type = Font::stringToType(child->getContent());
        else if (name == "fontInfos") {
            // Each child element becomes one Info, whatever its own name is.
            for (Korvel::XmlNodePtr info = child->getFirstTagChild(); info; info = info->getNextTagNode())
                font.fontInfos.push_back(parseFontInfo(info));
        } else if (!parseCommonFontChild(font, name, child, "TpxProtocol"))
            fail("could not parse node in <font> '" + name + "'");
    }
    return font;
}

} // namespace TpxProtocol::HandlerHelpers
