/*
 * Turns the bytes of an XML property list into a tree of QVariant values in one forward pass,
 * without recursion. read() checks the size and looks for zero bytes, then hands the input to a
 * Reader, whose run() takes one tag after another. For text elements, readText() notes pieces that
 * still point into the input, and stringValue() or the branches of run() convert them. place()
 * then puts each value into the innermost open container on a stack, and an end tag moves the
 * finished container into the one around it. A second stack holds the open tags, so that end tags
 * can be matched. The first failure ends the reading, and its reason comes back through read().
 */
#include "store/storereplyreader.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace StoreReplyReader {

namespace {

// Property-list dates count seconds from the start of 2001.
constexpr qint64 kReferenceDateSeconds = 978307200;
// Texts up to this length are shared when they repeat (keys, formats, prices, names).
constexpr size_t kMaxSharedLength = 24;
// Slots of the shared texts; beyond half of them new texts are no longer remembered.
constexpr size_t kSharedSlots = 8192;

// Just these four bytes count as space, whatever the locale; any other control character is
// treated as text.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The characters a scan stops at.
struct CharSet
{
    // Indexed by byte value, so a scan needs one lookup per character however many stop characters
    // there are.
    bool has[256] = {};
    constexpr explicit CharSet(const char *chars)
    {
        // The cast matters: where char is signed, a byte above 127 would otherwise give a negative
        // index.
        for (; *chars; ++chars)
            has[uint8_t(*chars)] = true;
    }
};

// The slash is not in this set, so "<dict/>" is first scanned as the name "dict/"; run() cuts the
// slash off afterwards.
constexpr CharSet kTagNameEnd(" \r\n\t<>");
constexpr CharSet kTagEnd("<>");
constexpr CharSet kDocumentTypeStop(" \t\r\n[>");

// Short texts met again are handed out as the same QString: a catalogue repeats its keys
// and many of its values in every entry, and sharing them saves an allocation each.
class SharedTexts
{
public:
    // All slots exist from the start and the table never grows, so a slot's position depends only
    // on the hash and the probing.
    SharedTexts() : m_slots(kSharedSlots) {}

    // `bytes` must stay alive and unchanged as long as this object is used, because a remembered
    // slot keeps the pointer and compares against it later. Texts from a reused buffer must not be
    // passed in.
    QString text(const char *bytes, size_t length)
    {
        if (length > kMaxSharedLength)
            return QString::fromUtf8(bytes, qsizetype(length));
        // Each byte is mixed in by xor and multiplication; the 32-bit wrap-around is well defined
        // for unsigned numbers. The hash only picks a slot, equality is decided by comparing the
        // bytes.
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < length; ++i)
            hash = (hash ^ uint8_t(bytes[i])) * 16777619u;
        // Masking equals a remainder only while kSharedSlots is a power of two.
        size_t at = hash & (kSharedSlots - 1);
        // A null pointer marks a free slot. The loop ends because at least half of the slots stay
        // free.
        while (m_slots[at].bytes) {
            const Slot &slot = m_slots[at];
            if (slot.hash == hash && slot.length == length && std::memcmp(slot.bytes, bytes, length) == 0)
                return slot.text;
            // On a collision the next slot is tried, and slot 8191 is followed by slot 0.
            at = (at + 1) & (kSharedSlots - 1);
        }
        QString text = QString::fromUtf8(bytes, qsizetype(length));
        // Once 4096 texts are remembered, those are still found and shared, while a new text
        // simply gets its own QString.
        if (m_used < kSharedSlots / 2) {
            m_slots[at] = {hash, length, bytes, text};
            ++m_used;
        }
        return text;
    }

private:
    struct Slot
    {
        uint32_t hash = 0;
        size_t length = 0;
        const char *bytes = nullptr; // into the input, alive while it is read
        QString text;
    };
    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

// One piece of an element's text: plain text between comments, or a CDATA section.
struct TextPart
{
    // Points into the input and has no terminating zero, so it must be used together with
    // `length`.
    const char *begin;
    size_t length;
    bool cdata;
};

// Whether `text` (ending at `end`) starts with `literal`.
bool startsWith(const char *text, const char *end, const char *literal)
{
    // The length is compared first, so memcmp never reads past `end`.
    const size_t length = std::strlen(literal);
    return size_t(end - text) >= length && std::memcmp(text, literal, length) == 0;
}

// Appends `text` with its entity and character references replaced, in the library's
// reading of them: the five named entities (matched by their start), decimal and hex
// references of at most eight characters, and the last character taken as it is even
// when it is a lone "&". One pass: a text of many references costs no more than its length.
bool unescape(const char *text, size_t length, std::string &out)
{
    const char *const end = text + length;
    size_t at = 0;
    // The test for a length above zero keeps `length - 1` from wrapping around. The last character
    // is left to the append after the loop: "a&" copies "a" here and the lone "&" there.
    while (length > 0 && at < length - 1) {
        if (text[at] != '&') {
            out += text[at++];
            continue;
        }
        const char *entity = text + at + 1;
        const auto *semicolon = static_cast<const char *>(std::memchr(entity, ';', size_t(end - entity)));
        if (!semicolon)
            return false; // no terminating ';'
        // Counts the characters between "&" and ";", so "&#65;" gives 3.
        const size_t entityLength = size_t(semicolon - entity);
        if (entityLength == 0)
            return false; // "&;"
        // Only the start is compared, and everything up to the semicolon is consumed later:
        // "&ampere;" also becomes "&".
        if (startsWith(entity, end, "amp")) {
            out += '&';
        } else if (startsWith(entity, end, "apos")) {
            out += '\'';
        } else if (startsWith(entity, end, "quot")) {
            out += '"';
        } else if (startsWith(entity, end, "lt")) {
            out += '<';
        } else if (startsWith(entity, end, "gt")) {
            out += '>';
        } else if (*entity == '#') {
            // The "#" counts but the semicolon does not: "#x10FFFF", the highest code point in
            // hex, has exactly 8 characters. This limit also keeps the copy within `digits`.
            if (entityLength > 8)
                return false;
            char digits[16];
            std::memcpy(digits, entity, entityLength);
            // strtoull needs a terminated text, which the input does not offer at this place.
            digits[entityLength] = '\0';
            char *stop = nullptr;
            uint64_t value = 0;
            if (digits[1] == 'x' || digits[1] == 'X') {
                if (entityLength < 3)
                    return false;
                value = std::strtoull(digits + 2, &stop, 16);
            } else {
                if (entityLength < 2)
                    return false;
                value = std::strtoull(digits + 1, &stop, 10);
            }
            // `stop` must have reached the end of the reference: for "#12a" it halts after 3 of 4
            // characters, and the reference is refused.
            if (value == 0 || value > 0x10FFFF || size_t(stop - digits) != entityLength)
                return false;
            // Written as UTF-8 even where it names a surrogate, as the library writes it.
            if (value >= 0x10000) {
                out += char(0xF0 + ((value >> 18) & 0x7));
                out += char(0x80 + ((value >> 12) & 0x3F));
                out += char(0x80 + ((value >> 6) & 0x3F));
                out += char(0x80 + (value & 0x3F));
            } else if (value >= 0x800) {
                // For example 0x20AC (the euro sign) gives the three bytes E2 82 AC.
                out += char(0xE0 + ((value >> 12) & 0xF));
                out += char(0x80 + ((value >> 6) & 0x3F));
                out += char(0x80 + (value & 0x3F));
            } else if (value >= 0x80) {
                // For example 0xE9 gives the two bytes C3 A9.
                out += char(0xC0 + ((value >> 6) & 0x1F));
                out += char(0x80 + (value & 0x3F));
            } else {
                out += char(value);
            }
        } else {
            return false; // unknown entity
        }
        // May land exactly on `length` when the text ends with a reference; the loop then stops
        // and the final append adds nothing.
        at = size_t(semicolon + 1 - text);
    }
    out.append(text + at, length - at);
    return true;
}

// -1: not in the alphabet (skipped); -2: the padding "=", which counts as a place.
int base64Digit(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return -2;
    return -1;
}

// Base64 as the library reads it: characters outside the alphabet are skipped, every four
// places give up to three bytes (a byte touching a padded place is dropped), and a
// trailing incomplete group gives nothing.
QByteArray base64(const char *text, size_t length)
{
    QByteArray out;
    // An upper bound, so appending does not reallocate: 10 characters reserve 9 bytes, though they
    // yield at most 6.
    out.reserve(qsizetype(length / 4 * 3 + 3));
    int group[4];
    int filled = 0;
    for (size_t at = 0; at < length; ++at) {
        const int digit = base64Digit(uint8_t(text[at]));
        if (digit == -1)
            continue;
        // Padding is stored as a negative digit, so that it fills its place and the sign tests
        // below can drop the bytes it touches.
        group[filled++] = digit;
        if (filled < 4)
            continue;
        filled = 0;
        // Example: "TWE=" gives the digits 19, 22, 4 and -2. The first byte is 76 + 1 = 77 ("M"),
        // the second is 352 + 1 cut to 8 bits, 97 ("a"), and the third is dropped because of the
        // padding.
        if (group[0] >= 0 && group[1] >= 0)
            out += char(((group[0] << 2) + (group[1] >> 4)) & 0xFF);
        if (group[1] >= 0 && group[2] >= 0)
            out += char(((group[1] << 4) + (group[2] >> 2)) & 0xFF);
        if (group[2] >= 0 && group[3] >= 0)
            out += char(((group[2] << 6) + group[3]) & 0xFF);
    }
    return out;
}

// Kept apart from the frames because a plist tag has to be matched by an end tag but holds no
// values of its own.
enum class Level : uint8_t { Plist, Dict, Array };

const char *levelName(Level level)
{
    switch (level) {
    case Level::Plist:
        return "plist";
    case Level::Dict:
        return "dict";
    case Level::Array:
        return "array";
    }
    return "";
}

// A dictionary or array being filled.
struct Frame
{
    // Decides which of `map` and `list` is in use; the other one stays empty.
    bool isDict = false;
    QString key; // its key in the enclosing dictionary
    QVariantMap map;
    QVariantList list;
};

// Works for one input only: the position moves forward and no state is ever reset for a second
// run. The input must outlive the reader, since text parts and shared texts point into it.
class Reader
{
public:
    Reader(const char *begin, const char *end) : m_pos(begin), m_end(end)
    {
        m_frames.reserve(32);
        m_levels.reserve(32);
    }

    QVariant run();
    const char *error() const { return m_error; }

private:
    // Keeps the first reason and returns false, so a caller can write "return fail(...)". Later
    // failures do not overwrite it.
    bool fail(const char *why)
    {
        if (!m_error)
            m_error = why;
        return false;
    }
    ptrdiff_t left() const { return m_end - m_pos; }
    bool at(const char *text, size_t length) const
    {
        return left() >= ptrdiff_t(length) && std::memcmp(m_pos, text, length) == 0;
    }

    void skipSpace()
    {
        while (m_pos < m_end && isSpace(*m_pos))
            ++m_pos;
    }
    // Leaves the position at the end of the input when `c` is not found, so callers have to check
    // for that before reading on.
    void findChar(char c)
    {
        const void *found = std::memchr(m_pos, c, size_t(m_end - m_pos));
        m_pos = found ? static_cast<const char *>(found) : m_end;
    }
    // Stops at `text`, or where it can no longer start; quoted runs are stepped over.
    void findText(const char *text, size_t length, bool skipQuotes)
    {
        // The loop ends without comparing once exactly `length` characters are left. Callers
        // therefore test with at() afterwards, which also finds a "-->" that closes the input.
        while (left() > ptrdiff_t(length)) {
            if (std::memcmp(m_pos, text, length) == 0)
                break;
            if (skipQuotes && *m_pos == '"') {
                ++m_pos;
                findChar('"');
                if (m_pos >= m_end)
                    return;
            }
            ++m_pos;
        }
    }
    void findAny(const CharSet &chars, bool skipQuotes)
    {
        while (m_pos < m_end) {
            // Steps over a double-quoted run, so a ">" inside an attribute's value does not end
            // the tag.
            if (skipQuotes && *m_pos == '"') {
                ++m_pos;
                findChar('"');
                if (m_pos >= m_end)
                    return;
            }
            if (chars.has[uint8_t(*m_pos)])
                return;
            ++m_pos;
        }
    }

    // Expects the position just behind the start tag's ">" and leaves it just behind the end tag's
    // ">". With `collect` off the content is checked for its form but not kept.
    bool readText(const char *tag, size_t tagLength, bool skipLeadingSpace, bool collect);
    std::string joinedText() const;
    bool stringValue(QString &out);
    bool place(QVariant value, bool container, bool isDict, bool empty);

    const char *m_pos;
    const char *m_end;
    const char *m_error = nullptr;
    std::vector<Frame> m_frames;
    std::vector<Level> m_levels;
    // Refilled by each readText() call, so the parts have to be used before the next text element
    // is read.
    std::vector<TextPart> m_parts;
    std::string m_scratch;
    SharedTexts m_shared;
    // The key waiting for its value, meaningful only while m_hasKey is set.
    QString m_key;
    bool m_hasKey = false;
    bool m_hasRoot = false;
    // Set when the root is a plain value instead of a container; run() then returns m_result at
    // once.
    bool m_done = false;
    QVariant m_result;
};

// The text of an element up to its end tag, as parts (comments split it, CDATA sections
// stand as they are); no other element may start inside.
bool Reader::readText(const char *tag, size_t tagLength, bool skipLeadingSpace, bool collect)
{
    m_parts.clear();
    if (skipLeadingSpace)
        skipSpace();
    const char *p = nullptr;
    const char *q = nullptr;
    for (;;) {
        // `p` marks the start of the current plain run and `q` the "<" that ends it.
        // "ab<!--x-->cd" thus gives the two parts "ab" and "cd".
        p = m_pos;
        findChar('<');
        if (m_pos >= m_end)
            return fail("end of input inside an element");
        q = m_pos;
        ++m_pos;
        if (m_pos >= m_end)
            return fail("end of input inside an element");
        if (*m_pos == '!') {
            ++m_pos;
            if (left() <= 1)
                return fail("end of input inside an element");
            if (m_pos[0] == '-' && m_pos[1] == '-') {
                // An empty run is recorded here too, so an element that begins with a comment has
                // a first part of length zero.
                if (collect)
                    m_parts.push_back({p, size_t(q - p), false});
                m_pos += 2;
                findText("-->", 3, false);
                if (!at("-->", 3))
                    return fail("comment without end");
                m_pos += 3;
            } else if (*m_pos == '[') {
                ++m_pos;
                if (left() <= 8)
                    return fail("end of input inside an element");
                if (std::memcmp(m_pos, "CDATA[", 6) != 0)
                    return fail("invalid special tag inside an element");
                if (q > p && collect)
                    m_parts.push_back({p, size_t(q - p), false});
                m_pos += 6;
                // From here `p` marks the section's content, in which "<" and "&" have no special
                // meaning.
                p = m_pos;
                findText("]]>", 3, false);
                if (!at("]]>", 3))
                    return fail("CDATA section without end");
                if (collect)
                    m_parts.push_back({p, size_t(m_pos - p), true});
                m_pos += 3;
            } else {
                return fail("invalid special tag inside an element");
            }
        } else if (*m_pos == '/') {
            break;
        } else {
            return fail("element inside a text element");
        }
    }
    ++m_pos;
    // At least one character must follow the name, for the ">". A longer name such as "</strings>"
    // passes this comparison but is refused below, where ">" is expected.
    if (left() <= ptrdiff_t(tagLength) || std::memcmp(m_pos, tag, tagLength) != 0)
        return fail("end tag does not match");
    m_pos += tagLength;
    skipSpace();
    if (m_pos >= m_end || *m_pos != '>')
        return fail("end tag without '>'");
    ++m_pos;
    // The run in front of the end tag. After a closing CDATA section it is empty and adds nothing.
    if (q > p && collect)
        m_parts.push_back({p, size_t(q - p), false});
    return true;
}

// Gives the number and date branches a terminated copy, which the C conversion functions need.
// References are not replaced here.
std::string Reader::joinedText() const
{
    std::string out;
    for (const TextPart &part : m_parts)
        out.append(part.begin, part.length);
    return out;
}

// A string's or key's text, references replaced outside CDATA.
bool Reader::stringValue(QString &out)
{
    if (m_parts.empty()) {
        out = QString::fromUtf8("", 0);
        return true;
    }
    if (m_parts.size() == 1) {
        // The common case, one piece without references, needs no intermediate copy and can be
        // shared.
        const TextPart &part = m_parts.front();
        if (part.cdata || !std::memchr(part.begin, '&', part.length)) {
            out = m_shared.text(part.begin, part.length);
            return true;
        }
    }
    m_scratch.clear();
    for (const TextPart &part : m_parts) {
        if (part.cdata)
            m_scratch.append(part.begin, part.length);
        else if (!unescape(part.begin, part.length, m_scratch))
            return fail("invalid entity or character reference");
    }
    // Deliberately not passed through m_shared: the scratch buffer is overwritten by the next such
    // text, while a shared slot would keep pointing into it.
    out = QString::fromUtf8(m_scratch.data(), qsizetype(m_scratch.size()));
    return true;
}

// Adds a finished value (or opens a container) where the reading stands.
bool Reader::place(QVariant value, bool container, bool isDict, bool empty)
{
    // A plain value as the root finishes the reading; a container as the root becomes the first
    // frame and has no key.
    if (!m_hasRoot) {
        if (!container) {
            m_result = std::move(value);
            m_done = true;
            return true;
        }
        // The first container is the root, and stays the one filled even when written empty.
        m_hasRoot = true;
        m_frames.push_back({isDict, {}, {}, {}});
        if (!empty)
            m_levels.push_back(isDict ? Level::Dict : Level::Array);
        return true;
    }
    // Refused at once, without following the input further down (even where a later entry
    // of the same key would have replaced the deep value): no reply nests this deep.
    if (m_frames.size() > size_t(kMaxNestingDepth))
        return fail("nesting too deep");
    // This reference is valid only until m_frames grows, so the key is taken from it before the
    // push below.
    Frame &top = m_frames.back();
    // In a dictionary each value needs a key read before it; an array takes values as they come.
    if (top.isDict && !m_hasKey)
        return fail("dictionary value without key");
    // A nested container written as an empty tag has no end tag, so it opens no frame or level and
    // is stored below like a plain value.
    if (container && !empty) {
        QString key = top.isDict ? m_key : QString();
        m_frames.push_back({isDict, std::move(key), {}, {}});
        m_levels.push_back(isDict ? Level::Dict : Level::Array);
        return true;
    }
    // A key that occurs twice keeps the later value, because insert() replaces the earlier one.
    if (top.isDict)
        top.map.insert(m_key, value);
    else
        top.list.append(std::move(value));
    return true;
}

QVariant Reader::run()
{
    // Tells whether an element other than plist has been met since the last plist start tag, so
    // that "<plist></plist>" is refused.
    bool hasContent = false;
    while (m_pos < m_end) {
        skipSpace();
        if (m_pos >= m_end)
            break;
        if (*m_pos != '<') {
            fail("text where a tag was expected");
            return {};
        }
        ++m_pos;
        if (m_pos >= m_end) {
            fail("end of input inside a tag");
            return {};
        }
        if (*m_pos == '?') {
            findText("?>", 2, true);
            if (!at("?>", 2)) {
                fail("processing instruction without end");
                return {};
            }
            m_pos += 2;
            continue;
        }
        if (*m_pos == '!') {
            if (left() > 3 && std::memcmp(m_pos, "!--", 3) == 0) {
                m_pos += 3;
                findText("-->", 3, false);
                if (!at("-->", 3)) {
                    fail("comment without end");
                    return {};
                }
                m_pos += 3;
            } else if (left() > 8 && std::memcmp(m_pos, "!DOCTYPE", 8) == 0) {
                bool embedded = false;
                m_pos += 8;
                // Moves from word to word up to ">" or "[". Quoted identifiers are stepped over
                // whole, so a ">" inside them does not count.
                while (m_pos < m_end) {
                    findAny(kDocumentTypeStop, true);
                    if (m_pos >= m_end) {
                        fail("document type without end");
                        return {};
                    }
                    if (*m_pos == '[') {
                        embedded = true;
                        break;
                    }
                    if (*m_pos == '>') {
                        ++m_pos;
                        break;
                    }
                    skipSpace();
                }
                if (embedded) {
                    // The embedded declarations are not interpreted, only skipped up to the first
                    // "]>" outside double quotes.
                    findText("]>", 2, true);
                    if (!at("]>", 2)) {
                        fail("document type without end");
                        return {};
                    }
                    m_pos += 2;
                }
            } else {
                fail("invalid special tag");
                return {};
            }
            continue;
        }

        // Kept beyond this tag, because readText() compares the end tag with these same bytes.
        const char *p = m_pos;
        findAny(kTagNameEnd, false);
        if (m_pos >= m_end) {
            fail("end of input inside a tag");
            return {};
        }
        const size_t tagLength = size_t(m_pos - p);
        size_t nameLength = tagLength;
        // Attributes are skipped without being read. A "<" outside quotes also stops the scan and
        // makes the tag invalid.
        if (*m_pos != '>')
            findAny(kTagEnd, true);
        if (m_pos >= m_end || *m_pos != '>') {
            fail("tag without '>'");
            return {};
        }
        bool empty = false;
        if (m_pos[-1] == '/') {
            // For "<dict/>" the scanned 5 characters are cut to 4; for "<dict a="b"/>" the name
            // already ended at the space, and its 4 characters remain.
            nameLength = std::min(nameLength, size_t(m_pos - p - 1));
            empty = true;
        }
        ++m_pos;
        const QByteArrayView name(p, qsizetype(nameLength));

        if (name == "plist") {
            hasContent = false;
            if (m_levels.empty() && m_hasRoot)
                break; // a second property list after the first is not read
            if (empty) {
                fail("empty plist element");
                return {};
            }
            m_levels.push_back(Level::Plist);
            continue;
        }
        if (name == "/plist") {
            if (!hasContent || m_levels.empty() || m_levels.back() != Level::Plist) {
                fail("unexpected </plist>");
                return {};
            }
            m_levels.pop_back();
            continue;
        }
        hasContent = true;

        bool ok = true;
        if (name == "dict" || name == "array") {
            const bool isDict = name == "dict";
            ok = place(isDict ? QVariant(QVariantMap()) : QVariant(QVariantList()), true, isDict, empty);
        } else if (name == "string" || name == "key") {
            QString text = QString::fromUtf8("", 0);
            if (!empty && (!readText(p, tagLength, false, true) || !stringValue(text)))
                return {};
            // A key element serves as a key only directly inside a dictionary with no key waiting.
            // Anywhere else, for example in an array, it is placed as an ordinary string.
            if (name == "key" && !m_hasKey && !m_frames.empty() && m_frames.back().isDict) {
                m_key = std::move(text);
                m_hasKey = true;
                // Has to bypass the reset at the end of the loop, which would drop the key before
                // its value is read.
                continue;
            }
            ok = place(std::move(text), false, false, false);
        } else if (name == "integer") {
            uint64_t value = 0;
            if (!empty) {
                if (!readText(p, tagLength, true, true))
                    return {};
                if (!m_parts.empty()) {
                    std::string text = joinedText();
                    const char *digits = text.c_str();
                    const bool negative = *digits == '-';
                    if (*digits == '-' || *digits == '+')
                        ++digits;
                    // Base 0 lets the prefix choose the base, so "0x1F" reads as 31. A text
                    // without digits gives 0.
                    value = std::strtoull(digits, nullptr, 0);
                    // The sign is applied in unsigned arithmetic, where it cannot overflow; the
                    // conversion to qint64 then turns the wrapped result for "-5" back into -5.
                    if (negative)
                        value = uint64_t(0) - value;
                }
            }
            ok = place(qint64(value), false, false, false);
        } else if (name == "real") {
            double value = 0;
            if (!empty) {
                if (!readText(p, tagLength, true, true))
                    return {};
                if (!m_parts.empty())
                    value = std::atof(joinedText().c_str());
            }
            ok = place(value, false, false, false);
        } else if (name == "true" || name == "false") {
            // The element's name alone decides the value; any text inside is ignored, but the end
            // tag must still be right.
            if (!empty && !readText(p, tagLength, true, false))
                return {};
            ok = place(name == "true", false, false, false);
        } else if (name == "data") {
            QByteArray value;
            if (!empty) {
                if (!readText(p, tagLength, true, true))
                    return {};
                // Only as much as the first part is long is decoded (a comment cuts the rest).
                if (!m_parts.empty() && m_parts.front().length > 0)
                    value = base64(m_parts.front().begin, m_parts.front().length);
            }
            ok = place(value, false, false, false);
        } else if (name == "date") {
            qint64 seconds = 0;
            if (!empty) {
                if (!readText(p, tagLength, true, true))
                    return {};
                if (!m_parts.empty()) {
                    const std::string text = joinedText();
                    std::time_t time = 0;
                    if (text.size() >= 11 && text.size() < 32) {
                        const std::string first(m_parts.front().begin, m_parts.front().length);
                        // Starts out zeroed because strptime sets only the fields it reads.
                        std::tm fields{};
                        strptime(first.c_str(), "%Y-%m-%dT%H:%M:%SZ", &fields);
                        fields.tm_isdst = 0;
                        // timegm takes the fields as UTC, so the machine's time zone does not
                        // shift the date. "2001-01-02T00:00:00Z" ends up as 86400 seconds after
                        // the reference date.
                        time = timegm(&fields);
                    }
                    seconds = qint64(time) - kReferenceDateSeconds;
                }
            }
            // Dates travel as 32-bit seconds; one beyond that range reads as its lowest value,
            // as the library converts it.
            if (seconds < std::numeric_limits<qint32>::min() || seconds > std::numeric_limits<qint32>::max())
                seconds = std::numeric_limits<qint32>::min();
            // The 32-bit range around this reference reaches from December 1932 to January 2069.
            const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
            ok = place(reference.addSecs(seconds), false, false, false);
        } else if (name.startsWith('/')) {
            // Only the innermost open tag may be closed; sliced(1) drops the slash before the
            // names are compared.
            if (m_levels.empty() || name.sliced(1) != QByteArrayView(levelName(m_levels.back()))) {
                fail("end tag does not match");
                return {};
            }
            m_levels.pop_back();
            if (m_frames.empty()) {
                fail("end tag does not match");
                return {};
            }
            // Moved out before the pop, which destroys the stack's own entry.
            Frame frame = std::move(m_frames.back());
            m_frames.pop_back();
            QVariant value = frame.isDict ? QVariant(std::move(frame.map)) : QVariant(std::move(frame.list));
            if (m_frames.empty())
                return value; // the root is complete; what follows is not read
            Frame &top = m_frames.back();
            // Uses the key saved when the container was opened; m_key has been cleared and reused
            // since then.
            if (top.isDict)
                top.map.insert(frame.key, value);
            else
                top.list.append(std::move(value));
        } else {
            fail("unknown element");
            return {};
        }
        if (!ok)
            return {};
        if (m_done)
            return m_result;
        // Runs after each placed value and each closed container, so a key left without a value in
        // an inner dictionary cannot be used by the outer one.
        m_hasKey = false;
        m_key = QString();
    }
    if (!m_levels.empty()) {
        fail("end of input before the end of an element");
        return {};
    }
    if (m_frames.empty()) {
        fail("no value");
        return {};
    }
    // Reached when the root was written as an empty tag, which opens a frame but no level. A root
    // with an end tag of its own has already been returned there.
    Frame &root = m_frames.front();
    return root.isDict ? QVariant(std::move(root.map)) : QVariant(std::move(root.list));
}

} // namespace

// Looks at the first eight bytes only. read() handles the XML form alone and refuses this one, as
// it does not begin with a tag.
bool isBinary(const QByteArray &bytes)
{
    return bytes.startsWith("bplist00");
}

// Returns an invalid QVariant on failure. `error` may be null; it is written only on failure and
// left as it was on success.
QVariant read(const QByteArray &bytes, QString *error)
{
    const auto refuse = [error](const char *why) {
        if (error)
            *error = QString::fromLatin1(why);
        return QVariant();
    };
    // Fewer bytes than the shortest property-list header are no property list for the library.
    if (bytes.size() < kMinSize)
        return refuse("input too short");
    if (bytes.size() > kMaxSize)
        return refuse("input too large");
    // A zero byte ends every text early for the other readers of property lists.
    if (bytes.contains('\0'))
        return refuse("zero byte in the input");
    // The reader points into `bytes`, but the values it returns hold their own copies, so the
    // result may outlive the input.
    Reader reader(bytes.constData(), bytes.constData() + bytes.size());
    QVariant root = reader.run();
    if (!root.isValid())
        return refuse(reader.error() ? reader.error() : "no value");
    return root;
}

} // namespace StoreReplyReader
