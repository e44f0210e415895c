/*
 * Reads a font request reply in one forward pass over its bytes, filling the reply directly
 * instead of building an XML tree. read() alternates between markup() and text(), which consume
 * input or decline it; startElement() and endElement() keep a stack of open elements whose roles
 * decide where content goes. Text is gathered in one shared buffer while an element with a wanted
 * value is open. There are two separate outcomes: markup the reader does not handle makes it
 * return false, while bad values or unknown font children are stored as the reply's error and
 * reading goes on.
 */
#include "tpxreplyreader.h"

#include "tpxfontinfo.h"

#include <cstdint>
#include <cstring>

namespace TpxProtocol {

namespace {

// Well inside libxml2's own limits (256 levels, 10 MB texts, 50,000-byte names without
// XML_PARSE_HUGE), so that nothing the reader accepts is cut or refused by the tree.
constexpr size_t kMaxDepth = 200;
// 1,048,576 bytes, counted in the source for a single stretch of text, comment, CDATA section or
// instruction data.
constexpr size_t kMaxRun = size_t(1) << 20;
constexpr size_t kMaxName = 1000;

// A carriage return is not included, though XML counts it as white space: parsers must normalise
// line ends, and this reader does not, so raw input containing one is declined.
constexpr bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; }

constexpr bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Byte classes, looked up once per byte on the long runs.
enum : unsigned char { kNameChar = 1, kPlainText = 2 };

// The table is computed at compile time. One byte can carry both bits: "a" is a name character and
// plain text, while a blank is only plain text.
struct ByteClasses
{
    unsigned char of[256] = {};
    constexpr ByteClasses()
    {
        // The counter is an int because an unsigned char would wrap from 255 to 0 and never end
        // the loop.
        for (int c = 0; c < 256; ++c) {
            const bool name = isNameStart(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9')
                              || c == '.' || c == '-';
            // The bytes left out are those text() must stop at: "<" and "&" begin markup or a
            // reference, "]" may begin the forbidden "]]>", bytes from 0x80 need UTF-8 checking,
            // and the remaining control characters are refused.
            const bool plain = (c >= 0x20 && c < 0x80 && c != '<' && c != '&' && c != ']')
                               || c == '\t' || c == '\n';
            of[c] = static_cast<unsigned char>((name ? kNameChar : 0) | (plain ? kPlainText : 0));
        }
    }
};

constexpr ByteClasses kClasses;

bool isNameChar(unsigned char c) { return kClasses.of[c] & kNameChar; }

// The ranges leave out the surrogates 0xD800 to 0xDFFF, the values 0xFFFE and 0xFFFF, and most
// control characters.
bool isXmlChar(uint32_t v)
{
    return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF)
           || (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF);
}

// The length of the multi-byte UTF-8 character at `p` when it is one XML allows, else 0.
size_t multiByteChar(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = *p;
    size_t length = 0;
    uint32_t value = 0;
    // Starting at 0xC2 excludes 0xC0 and 0xC1, which could only begin overlong forms of ASCII. A
    // stray continuation byte (0x80 to 0xBF) falls through to 0 as well.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        value = c & 0x07;
    } else {
        return 0;
    }
    // The length is compared with what is left before any further byte is read, so a character cut
    // off by the end of input gives 0.
    if (size_t(end - p) < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits. E2 82 AC starts with 2, becomes 2 * 64 + 2 = 130,
        // then 130 * 64 + 44 = 8364, which is U+20AC.
        value = value << 6 | (p[i] & 0x3F);
    }
    // Overlong forms are refused here: E0 80 80 decodes to 0, below the 0x800 a three-byte form
    // must reach. isXmlChar() then refuses surrogates and values above 0x10FFFF.
    if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000) || !isXmlChar(value))
        return 0;
    return length;
}

// `v` must already have passed isXmlChar(), as nothing is checked here. For 0xE9 the two-byte
// branch gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string &out, uint32_t v)
{
    if (v < 0x80) {
        out += char(v);
    } else if (v < 0x800) {
        out += char(0xC0 | v >> 6);
        out += char(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        out += char(0xE0 | v >> 12);
        out += char(0x80 | (v >> 6 & 0x3F));
        out += char(0x80 | (v & 0x3F));
    } else {
        out += char(0xF0 | v >> 18);
        out += char(0x80 | (v >> 12 & 0x3F));
        out += char(0x80 | (v >> 6 & 0x3F));
        out += char(0x80 | (v & 0x3F));
    }
}

// The fields of a reply font other than "fontInfo", as the request event names them.
enum class Field {
    None, Type, SyncID, PsName, StyleName, FamilyName, Count, IsActive, TypeMatchingCount,
    IsTypeMatchingActive, TypeMatchingContainerID, ContainerID, ActivationSuccessful
};

// Switching on the length leaves at most two comparisons per name. A new field must go under the
// case equal to its name's length, or it will never match.
Field fieldNamed(std::string_view name)
{
    switch (name.size()) {
    case 4:
        return name == "type" ? Field::Type : Field::None;
    case 5:
        return name == "count" ? Field::Count : Field::None;
    case 6:
        return name == "syncID" ? Field::SyncID : name == "psName" ? Field::PsName : Field::None;
    case 8:
        return name == "isActive" ? Field::IsActive : Field::None;
    case 9:
        return name == "styleName" ? Field::StyleName : Field::None;
    case 10:
        return name == "familyName" ? Field::FamilyName : Field::None;
    case 11:
        return name == "containerID" ? Field::ContainerID : Field::None;
    case 17:
        return name == "typeMatchingCount" ? Field::TypeMatchingCount : Field::None;
    case 20:
        return name == "isTypeMatchingActive" ? Field::IsTypeMatchingActive : Field::None;
    case 21:
        return name == "activationSuccessfull" ? Field::ActivationSuccessful : Field::None;
    case 23:
        return name == "typeMatchingContainerID" ? Field::TypeMatchingContainerID : Field::None;
    default:
        return Field::None;
    }
}

class Reader
{
public:
    // Keeps pointers into `text` and a reference to `reply`, so both must outlive the reader. The
    // open elements' names are views into the same text.
    Reader(std::string_view text, FontRequestReply &reply)
        : m_p(reinterpret_cast<const unsigned char *>(text.data())), m_end(m_p + text.size()),
          m_reply(reply)
    {
    }

    bool read()
    {
        // libxml2 reads a byte-order mark, another encoding or a declaration from the start.
        if (m_p == m_end || !(*m_p == '<' || isBlank(*m_p)))
            return false;
        // Each successful call consumes at least one byte, so the loop ends; the first refusal
        // abandons the whole read.
        while (m_p < m_end) {
            if (*m_p == '<') {
                if (!markup())
                    return false;
            } else if (!text()) {
                return false;
            }
        }
        // Input holding only blanks, comments or instructions never closes a root and so returns
        // false, as does input that ends inside an element.
        return m_rootDone && m_open.empty();
    }

private:
    // What an open element is to the reply; Other ones are only checked.
    enum class Role { Other, Root, Version, Window, Font, Field, FontInfo, InfoField };

    // `index` has two uses: on a FontInfo element it counts the children seen so far, and on an
    // InfoField it is that child's own position.
    struct Open
    {
        std::string_view name;
        Role role;
        Field field;
        size_t index;
    };

    Role parentRole() const { return m_open.empty() ? Role::Other : m_open.back().role; }

    void fail(const std::string &message)
    {
        // Only the first error is kept. Reading continues, because markup further on may still
        // have to be declined.
        if (!m_reply.error)
            m_reply.error.emplace(message, "TPXController");
    }

    void unknownField(std::string_view name)
    {
        fail("could not parse node in <font> '" + std::string(name) + "'");
    }

    // Texts are moved out of `content`, so the caller must not rely on it afterwards. A field that
    // occurs twice ends up with its later value.
    void setField(Font &font, Field field, std::string &&content)
    {
        switch (field) {
        case Field::None:
            break;
        case Field::Type:
            font.type = TPX::TPXFontInfo::typeStringToEnum(content);
            break;
        case Field::SyncID:
            font.syncID = std::move(content);
            break;
        case Field::PsName:
            font.psName = std::move(content);
            break;
        case Field::StyleName:
            font.styleName = std::move(content);
            break;
        case Field::FamilyName:
            font.familyName = std::move(content);
            break;
        case Field::Count:
        case Field::TypeMatchingCount: {
            uint32_t value = 0;
            // On a failed parse the font keeps its previous count, and the message quotes the
            // content, which has not been moved from in this branch.
            if (!Korvel::safeParse(content, value)) {
                fail(std::string("could not parse <")
                     + (field == Field::Count ? "count" : "typeMatchingCount") + "> '" + content + "'");
                break;
            }
            (field == Field::Count ? font.count : font.typeMatchingCount) = value;
            break;
        }
        case Field::IsActive:
            font.isActive = HandlerHelpers::parseBoolean(content);
            break;
        case Field::IsTypeMatchingActive:
            font.isTypeMatchingActive = HandlerHelpers::parseBoolean(content);
            break;
        case Field::TypeMatchingContainerID:
            font.typeMatchingContainerID = std::move(content);
            break;
        case Field::ContainerID:
            font.containerID = std::move(content);
            break;
        case Field::ActivationSuccessful:
            font.activationSuccessful = HandlerHelpers::parseBoolean(content);
            break;
        }
    }

    // Valid only below a "fontInfo" element, where a font and an info have already been added.
    // Callers make sure that `index` is 0 or 1.
    std::string &infoField(size_t index)
    {
        Font::Info &info = m_reply.fonts.back().fontInfos.back();
        return index == 0 ? info.containerID : info.description;
    }

    // A node other than an element or text under the current element (a processing
    // instruction or CDATA section): the tree walks it as a child named `name`.
    void otherChild(std::string_view name, std::string_view content)
    {
        switch (parentRole()) {
        case Role::Root:
            // Only the first protocolVersion counts, whether it is an element or an instruction;
            // the flag is shared with startElement().
            if (name == "protocolVersion" && !m_versionSeen) {
                m_versionSeen = true;
                m_reply.protocolVersion = std::string(content);
            } else if (name == "showWindow") {
                m_reply.showWindow = HandlerHelpers::parseBoolean(std::string(content));
            } else if (name == "font") {
                m_reply.fonts.emplace_back();
            }
            break;
        case Role::Font:
            // After an error the font's remaining children are skipped, so the stored error stays
            // the first one met.
            if (m_reply.error)
                break;
            if (name == "fontInfo") {
                m_reply.fonts.back().fontInfos.emplace_back();
            } else if (const Field field = fieldNamed(name); field != Field::None) {
                setField(m_reply.fonts.back(), field, std::string(content));
            } else {
                unknownField(name);
            }
            break;
        case Role::FontInfo: {
            // The position advances even after an error or past the second child, which keeps the
            // count in step with the children. A CDATA section holding "a" followed by an element
            // holding "b" gives containerID "a" and description "b".
            const size_t index = m_open.back().index++;
            if (!m_reply.error && index < 2)
                infoField(index) = std::string(content);
            break;
        }
        default:
            break;
        }
    }

    static bool collects(Role role)
    {
        return role == Role::Version || role == Role::Window || role == Role::Field
               || role == Role::InfoField;
    }

    void startElement(std::string_view name)
    {
        // Both values must be read before emplace_back(), which makes the new element the last
        // one. `first` separates the root from a child of an ignored element, as both see the
        // parent role Other.
        const Role parent = parentRole();
        const bool first = m_open.empty();
        Open &open = m_open.emplace_back();
        open.name = name;
        open.role = Role::Other;
        open.field = Field::None;
        open.index = 0;
        switch (parent) {
        case Role::Other:
            if (first)
                open.role = Role::Root;
            break;
        case Role::Root:
            if (name == "protocolVersion" && !m_versionSeen) {
                m_versionSeen = true;
                open.role = Role::Version;
            } else if (name == "showWindow") {
                open.role = Role::Window;
            } else if (name == "font") {
                open.role = Role::Font;
                // The font is added at its start tag, so its children can fill fonts.back(). This
                // also happens after an error, when the font stays at its defaults.
                m_reply.fonts.emplace_back();
            }
            break;
        case Role::Font:
            // Leaving the role as Other means that, once an error is stored, the content of
            // further font children is checked but not gathered.
            if (m_reply.error)
                break;
            if (name == "fontInfo") {
                open.role = Role::FontInfo;
                m_reply.fonts.back().fontInfos.emplace_back();
            } else if ((open.field = fieldNamed(name)) != Field::None) {
                open.role = Role::Field;
            } else {
                unknownField(name);
            }
            break;
        case Role::FontInfo:
            // The new element is on top of the stack, so its parent is the one below it.
            open.index = m_open[m_open.size() - 2].index++;
            if (!m_reply.error && open.index < 2)
                open.role = Role::InfoField;
            break;
        default:
            break;
        }
        // Children of a collecting element get the role Other and do not restart the buffer, so
        // their text joins that of the element around them: "a", a child holding "b", then "c"
        // gives "abc".
        if (collects(open.role)) {
            m_collecting = true;
            m_content.clear();
        }
    }

    void endElement()
    {
        // A reference into the stack, so pop_back() has to stay the last step.
        const Open &open = m_open.back();
        switch (open.role) {
        case Role::Root:
            m_rootDone = true;
            break;
        case Role::Version:
            m_reply.protocolVersion = m_content;
            break;
        case Role::Window:
            m_reply.showWindow = HandlerHelpers::parseBoolean(m_content);
            break;
        case Role::Field:
            // The error may have been stored while this element was open or before, and the
            // content is then dropped.
            if (!m_reply.error)
                setField(m_reply.fonts.back(), open.field, std::move(m_content));
            break;
        case Role::InfoField:
            if (!m_reply.error)
                infoField(open.index) = std::move(m_content);
            break;
        default:
            break;
        }
        // An ignored child that ends inside a collecting element must leave the flag set, or the
        // text after it would be lost.
        if (collects(open.role))
            m_collecting = false;
        m_open.pop_back();
    }

    // A name of ASCII letters, digits, "_", "-" and "."; anything else goes to the tree.
    bool name(std::string_view &out)
    {
        const unsigned char *start = m_p;
        if (m_p == m_end || !isNameStart(*m_p))
            return false;
        while (m_p < m_end && isNameChar(*m_p))
            ++m_p;
        // Exactly 1000 bytes are still accepted. The result is a view into the input, not a copy.
        if (size_t(m_p - start) > kMaxName)
            return false;
        out = std::string_view(reinterpret_cast<const char *>(start), size_t(m_p - start));
        return true;
    }

    void skipBlanks()
    {
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
    }

    // Characters XML allows up to (not including) `stop`, which must occur; false for
    // anything else on the way.
    bool charactersUntil(const char *stop, size_t stopLength, std::string_view &out)
    {
        // On success the position is past `stop`, while `out` excludes it. "<" and "&" are
        // ordinary characters here, and a lone "?" or "-" is passed over because the whole of
        // `stop` is compared.
        const unsigned char *start = m_p;
        for (;;) {
            if (m_p == m_end)
                return false;
            const unsigned char c = *m_p;
            if (c == static_cast<unsigned char>(stop[0]) && size_t(m_end - m_p) >= stopLength
                && std::memcmp(m_p, stop, stopLength) == 0)
                break;
            if (c >= 0x80) {
                const size_t length = multiByteChar(m_p, m_end);
                if (length == 0)
                    return false;
                m_p += length;
            } else if (c < 0x20 && c != '\t' && c != '\n') {
                return false;
            } else {
                ++m_p;
            }
            // Tested after each step, so a stretch of exactly kMaxRun bytes passes.
            if (size_t(m_p - start) > kMaxRun)
                return false;
        }
        out = std::string_view(reinterpret_cast<const char *>(start), size_t(m_p - start));
        m_p += stopLength;
        return true;
    }

    bool markup()
    {
        if (m_end - m_p < 2)
            return false;
        const unsigned char next = m_p[1];
        if (next == '/')
            return endTag();
        if (next == '?')
            return instruction();
        if (next == '!') {
            if (m_end - m_p >= 4 && std::memcmp(m_p, "<!--", 4) == 0)
                return comment();
            if (m_end - m_p >= 9 && std::memcmp(m_p, "<![CDATA[", 9) == 0)
                return cdata();
            // Any other "<!" form, such as a document type declaration, is declined.
            return false;
        }
        return startTag();
    }

    bool startTag()
    {
        ++m_p;
        std::string_view tag;
        if (!name(tag))
            return false;
        skipBlanks();
        if (m_p == m_end)
            return false;
        bool empty = false;
        if (*m_p == '/') {
            if (m_end - m_p < 2 || m_p[1] != '>')
                return false;
            empty = true;
            m_p += 2;
        } else if (*m_p == '>') {
            ++m_p;
        } else {
            return false; // an attribute, or no name at all
        }
        // A second root element is declined, and so is one that would open while 200 are already
        // open.
        if (m_rootDone || m_open.size() >= kMaxDepth)
            return false;
        m_afterCData = false;
        startElement(tag);
        // An empty tag runs through the same start and end steps, so an empty field element still
        // sets its field, to empty text.
        if (empty)
            endElement();
        return true;
    }

    bool endTag()
    {
        m_p += 2;
        if (m_open.empty())
            return false;
        // The name must be the open element's, and then end.
        const std::string_view open = m_open.back().name;
        // Requires one byte beyond the name, so both the comparison and the isNameChar() test
        // after it stay within the input.
        if (size_t(m_end - m_p) <= open.size())
            return false;
        for (const char c : open)
            if (static_cast<unsigned char>(c) != *m_p++)
                return false;
        // Without this test an end tag whose name merely begins with the open name, such as
        // "fontInfo" for an open "font", would get past the name comparison.
        if (isNameChar(*m_p))
            return false;
        skipBlanks();
        if (m_p == m_end || *m_p != '>')
            return false;
        ++m_p;
        m_afterCData = false;
        endElement();
        return true;
    }

    bool instruction()
    {
        m_p += 2;
        std::string_view target;
        if (!name(target))
            return false;
        // "xml" in any case is the declaration or reserved.
        if (target.size() >= 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm'
            && (target[2] | 0x20) == 'l')
            return false;
        std::string_view data;
        if (m_end - m_p >= 2 && m_p[0] == '?' && m_p[1] == '>') {
            m_p += 2;
        } else {
            // Data must be set apart from the target by a blank. The leading blanks are not part
            // of the data.
            if (m_p == m_end || !isBlank(*m_p))
                return false;
            skipBlanks();
            if (!charactersUntil("?>", 2, data))
                return false;
        }
        m_afterCData = false;
        otherChild(target, data);
        return true;
    }

    bool comment()
    {
        m_p += 4;
        std::string_view body;
        if (!charactersUntil("--", 2, body))
            return false;
        // XML forbids "--" inside a comment, so the first one found must be the end: "<!-- a--b
        // -->" is declined at the "b".
        if (m_p == m_end || *m_p != '>')
            return false;
        ++m_p;
        m_afterCData = false;
        return true;
    }

    bool cdata()
    {
        m_p += 9;
        std::string_view body;
        if (m_open.empty() || !charactersUntil("]]>", 3, body))
            return false;
        // Inside a collecting element a section is simply more text; "&" and "<" in it are taken
        // literally.
        if (m_collecting) {
            m_content.append(body);
        } else if (m_afterCData) {
            // libxml2 adds a section that follows another to the same node.
            const size_t index = m_open.back().index - 1;
            // The first section of the run has already advanced the parent's count, so its
            // position is the count less one: sections "a" and "b" side by side as first child
            // make containerID "ab". The role is tested first, since `index` has no meaning for
            // other parents.
            if (parentRole() == Role::FontInfo && !m_reply.error && index < 2)
                infoField(index).append(body);
        } else {
            otherChild("", body);
        }
        m_afterCData = true;
        return true;
    }

    // Character data up to the next markup, with its references.
    bool text()
    {
        // `run` marks the whole stretch for the length and blank tests; `start` marks the part not
        // yet added to the content.
        const unsigned char *run = m_p;
        const unsigned char *start = m_p;
        for (;;) {
            while (m_p < m_end && (kClasses.of[*m_p] & kPlainText))
                ++m_p;
            if (m_p == m_end || *m_p == '<')
                break;
            const unsigned char c = *m_p;
            if (c == '&') {
                // The pending bytes go in before the reference adds its character, which keeps the
                // order: "a&amp;b" adds "a", then "&", then "b".
                if (m_collecting)
                    m_content.append(reinterpret_cast<const char *>(start), size_t(m_p - start));
                if (!reference())
                    return false;
                start = m_p;
            } else if (c >= 0x80) {
                const size_t length = multiByteChar(m_p, m_end);
                if (length == 0)
                    return false;
                m_p += length;
            } else if (c == ']') {
                if (m_end - m_p >= 3 && m_p[1] == ']' && m_p[2] == '>')
                    return false;
                ++m_p;
            } else {
                return false; // a control character
            }
        }
        // Counts source bytes, so "&amp;" counts as five although it yields one character.
        if (size_t(m_p - run) > kMaxRun)
            return false;
        // Outside the root only blanks may stand.
        if (m_open.empty())
            for (const unsigned char *c = run; c < m_p; ++c)
                if (!isBlank(*c))
                    return false;
        // Adds what follows the last reference, or the whole run when there was none.
        if (m_collecting)
            m_content.append(reinterpret_cast<const char *>(start), size_t(m_p - start));
        // Blanks outside the root leave the flag alone; there it has no section to follow.
        if (!m_open.empty())
            m_afterCData = false;
        return true;
    }

    // One of the five entities or a character reference, whose character is added to the
    // content being gathered.
    bool reference()
    {
        ++m_p;
        const unsigned char *start = m_p;
        // The search gives up after 16 bytes, so a stray "&" does not scan the rest of the input.
        while (m_p < m_end && *m_p != ';' && m_p - start < 16)
            ++m_p;
        if (m_p == m_end || *m_p != ';')
            return false;
        const std::string_view body(reinterpret_cast<const char *>(start), size_t(m_p - start));
        ++m_p;
        // Zero means that no entity matched, and the body must then be a character reference.
        char single = 0;
        if (body == "lt")
            single = '<';
        else if (body == "gt")
            single = '>';
        else if (body == "amp")
            single = '&';
        else if (body == "quot")
            single = '"';
        else if (body == "apos")
            single = '\'';
        if (single) {
            if (m_collecting)
                m_content += single;
            return true;
        }
        if (body.size() < 2 || body[0] != '#')
            return false;
        // Only a lower-case "x" marks hexadecimal; with "X" the body is read as decimal and fails
        // at its first character.
        const bool hex = body[1] == 'x';
        const size_t first = hex ? 2 : 1;
        // "&#x;" has no digits and would otherwise count as the value 0.
        if (body.size() == first)
            return false;
        uint32_t value = 0;
        for (size_t i = first; i < body.size(); ++i) {
            const char c = body[i];
            uint32_t digit = 0;
            if (c >= '0' && c <= '9')
                digit = uint32_t(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = uint32_t(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = uint32_t(c - 'A' + 10);
            else
                return false;
            // "&#x41;" gives 4 * 16 + 1 = 65, the letter "A". Testing the limit after each digit
            // keeps the next multiplication within 32 bits.
            value = value * (hex ? 16 : 10) + digit;
            if (value > 0x10FFFF)
                return false;
        }
        // Refuses "&#0;" and surrogates, but allows "&#13;", so content can hold a carriage return
        // that raw input cannot.
        if (!isXmlChar(value))
            return false;
        if (m_collecting)
            appendUtf8(m_content, value);
        return true;
    }

    const unsigned char *m_p;
    const unsigned char *m_end;
    FontRequestReply &m_reply;
    std::vector<Open> m_open;
    bool m_rootDone = false;
    bool m_versionSeen = false;
    // The text of the element whose content is wanted (at most one is open at a time).
    bool m_collecting = false;
    std::string m_content;
    // The current element's last child is a CDATA section.
    bool m_afterCData = false;
};

} // namespace

bool readFontRequestReply(std::string_view text, FontRequestReply &reply)
{
    // Clears results of an earlier read. When false is returned, `reply` may be partly filled;
    // when true is returned, its error may still be set, so a caller has to look at both.
    reply = FontRequestReply();
    return Reader(text, reply).read();
}

} // namespace TpxProtocol
