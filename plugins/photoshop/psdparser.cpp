/*
 * Finds the fonts that the text layers of a Photoshop document use. parse() and parseBytes() wrap
 * a file or a memory block as a Source, and run() walks it with nested Cursors, from the header
 * through the layer records to their tagged blocks. For a text block, engineDataOf() cuts out the
 * engine data, and fontsOfEngineData() matches the font indices in its style runs with its font
 * set. Damage is noted in errors while the fonts found so far are kept, so a result of true can
 * come with errors.
 */
#include "psdparser.h"

#include "korvel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TPX::Photoshop {

namespace {

// A read that runs past the end of the file or of the section it belongs to.
struct Truncated : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

} // namespace

// Bytes by position: the file through pread (only what leads to the fonts is read, never the
// image data), or memory.
class PSDParser::Source
{
public:
    virtual ~Source() = default;
    virtual uint64_t size() const = 0;
    // Exactly `count` bytes at `offset`, or Truncated.
    virtual void read(uint64_t offset, void *out, size_t count) = 0;
};

namespace {

// Borrows the caller's memory without copying it; the memory must stay valid as long as the source
// is read.
class MemorySource final : public PSDParser::Source
{
public:
    MemorySource(const void *data, size_t size) : m_data(static_cast<const unsigned char *>(data)), m_size(size) {}
    uint64_t size() const override { return m_size; }
    void read(uint64_t offset, void *out, size_t count) override
    {
        // Compared by subtraction because offset + count could wrap around: with a size of 100 and
        // an offset of 90, a count of 11 fails against the 10 bytes left.
        if (offset > m_size || count > m_size - offset)
            throw Truncated("the file ends early");
        // An empty input may come with a null pointer, which memcpy must not get even for zero
        // bytes.
        if (count)
            std::memcpy(out, m_data + offset, count);
    }

private:
    const unsigned char *m_data;
    size_t m_size;
};

// Owns the descriptor it is given and closes it when destroyed.
class FileSource final : public PSDParser::Source
{
public:
    explicit FileSource(int fd) : m_fd(fd)
    {
        // If fstat fails the size stays 0, and every read of at least one byte then ends in
        // Truncated.
        struct stat info {};
        if (fstat(fd, &info) == 0)
            m_size = uint64_t(info.st_size);
    }
    ~FileSource() override { ::close(m_fd); }
    uint64_t size() const override { return m_size; }
    void read(uint64_t offset, void *out, size_t count) override
    {
        if (offset > m_size || count > m_size - offset)
            throw Truncated("the file ends early");
        // Small reads (record headers) come from a window so that each costs no system call.
        if (count <= kWindow / 4) {
            // The window serves a read only if the whole range lies inside it. A window from 1000
            // to 66536 cannot serve 26 bytes at 66520, since they end at 66546; it is then loaded
            // again from 66520.
            if (offset < m_windowStart || offset + count > m_windowStart + m_window.size())
                fill(offset);
            if (offset + count > m_windowStart + m_window.size())
                throw Truncated("the file ends early");
            std::memcpy(out, m_window.data() + (offset - m_windowStart), count);
            return;
        }
        readFully(offset, static_cast<unsigned char *>(out), count);
    }

private:
    static constexpr size_t kWindow = 64 * 1024;

    void fill(uint64_t offset)
    {
        // Near the end of the file the window is shorter: at offset 69000 of a 70000-byte file it
        // holds 1000 bytes. The caller has already checked that the offset is not past the size,
        // so the subtraction cannot wrap.
        const size_t length = size_t(std::min<uint64_t>(kWindow, m_size - offset));
        m_window.resize(length);
        readFully(offset, m_window.data(), length);
        m_windowStart = offset;
    }

    void readFully(uint64_t offset, unsigned char *out, size_t count)
    {
        // pread may deliver fewer bytes than asked for, so the rest is requested until the count
        // is reached. An interrupted call is repeated; a result of 0 means the file has become
        // shorter than the size taken at the start.
        while (count) {
            const ssize_t got = ::pread(m_fd, out, count, off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                throw Truncated(got < 0 ? std::string("cannot read: ") + std::strerror(errno)
                                        : std::string("the file ends early"));
            out += got;
            offset += uint64_t(got);
            count -= size_t(got);
        }
    }

    int m_fd;
    uint64_t m_size = 0;
    std::vector<unsigned char> m_window;
    uint64_t m_windowStart = 0;
};

// A read position inside one section [position, end) of the source; nothing is read past
// the section's end.
class Cursor
{
public:
    // The begin must not lie past the end, because remaining() subtracts unsigned values. need()
    // keeps that true for each later move.
    Cursor(PSDParser::Source &source, uint64_t begin, uint64_t end) : m_source(&source), m_position(begin), m_end(end) {}

    uint64_t position() const { return m_position; }
    uint64_t remaining() const { return m_end - m_position; }

    // Reads a big-endian value of 1 to 8 bytes: 01 02 becomes 1 << 8 | 2 = 258. More than 8 would
    // overrun the buffer.
    uint64_t number(int bytes)
    {
        unsigned char raw[8];
        take(raw, size_t(bytes));
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | raw[i];
        return value;
    }
    std::string bytes(uint64_t count)
    {
        // Checked before the string is made, so that a damaged length cannot ask for more memory
        // than the section has bytes.
        need(count);
        std::string text(size_t(count), '\0');
        take(text.data(), text.size());
        return text;
    }
    void skip(uint64_t count)
    {
        need(count);
        m_position += count;
    }
    unsigned peek()
    {
        need(1);
        unsigned char byte;
        m_source->read(m_position, &byte, 1);
        return byte;
    }
    // The next `length` bytes as a section of their own; this cursor moves past them.
    Cursor section(uint64_t length)
    {
        need(length);
        Cursor inner(*m_source, m_position, m_position + length);
        // The outer cursor moves on at once, whatever happens inside the section. This lets run()
        // go on with the next layer after a damaged one.
        m_position += length;
        return inner;
    }

private:
    void need(uint64_t count) const
    {
        // The count is held against what is left instead of being added to the position, so even
        // the largest 64-bit length cannot wrap past the test.
        if (count > remaining())
            throw Truncated("a length runs past the end of its section");
    }
    void take(void *out, size_t count)
    {
        need(count);
        m_source->read(m_position, out, count);
        m_position += count;
    }

    PSDParser::Source *m_source;
    uint64_t m_position;
    uint64_t m_end;
};

// The zero byte counts as blank too, so padding between tokens is passed over.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool isDelimiter(char c) { return isBlank(c) || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')'; }

// The engine data's tokens: names (/Key), strings ((...), escapes undone), numbers and the
// brackets. Strings may hold any byte, line feeds of UTF-16 text included.
class EngineTokens
{
public:
    enum Kind { End, Name, String, Word, Open, Close };
    // Keeps a reference to the text, not a copy: the string must outlive the tokens.
    explicit EngineTokens(const std::string &text, size_t from = 0) : m_text(text), m_position(from) {}

    // Moves to the next token and leaves its text in value(), which is empty for brackets and at
    // the end. A name keeps its slash: "/Font 3" gives the Name "/Font" and then the Word "3".
    Kind next()
    {
        while (m_position < m_text.size() && isBlank(m_text[m_position]))
            ++m_position;
        m_value.clear();
        if (m_position >= m_text.size())
            return End;
        const char c = m_text[m_position];
        // A double bracket is one token, so that nesting is counted once for it. Both bracket
        // types give the same kind, and no one checks that a closing bracket fits its opening one.
        if (c == '<' || c == '[') {
            m_position += (c == '<' && peekIs(1, '<')) ? 2 : 1;
            return Open;
        }
        if (c == '>' || c == ']') {
            m_position += (c == '>' && peekIs(1, '>')) ? 2 : 1;
            return Close;
        }
        if (c == '(') {
            readString();
            return String;
        }
        const Kind kind = c == '/' ? Name : Word;
        // The first character is taken whatever it is. A stray ")" is a delimiter and would
        // otherwise never be passed, leaving the scan at the same place for good.
        const size_t start = m_position++;
        while (m_position < m_text.size() && !isDelimiter(m_text[m_position]))
            ++m_position;
        m_value.assign(m_text, start, m_position - start);
        return kind;
    }
    const std::string &value() const { return m_value; }
    size_t position() const { return m_position; }

private:
    bool peekIs(size_t ahead, char c) const { return m_position + ahead < m_text.size() && m_text[m_position + ahead] == c; }

    void readString()
    {
        ++m_position;
        int depth = 1;
        while (m_position < m_text.size()) {
            const char c = m_text[m_position++];
            // The byte after a backslash is taken as it is, so an escaped parenthesis does not
            // change the depth: (a\)b) gives a)b.
            if (c == '\\' && m_position < m_text.size()) {
                m_value += m_text[m_position++];
                continue;
            }
            // Unescaped inner parentheses belong to the text while they balance: (a(b)c) goes to
            // depth 2 and back and gives a(b)c. A string that is never closed runs to the end of
            // the data.
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                return;
            m_value += c;
        }
    }

    const std::string &m_text;
    size_t m_position;
    std::string m_value;
};

// The byte range of the value that follows the first key `key` outside strings, or npos.
std::pair<size_t, size_t> valueOf(const std::string &text, const std::string &key)
{
    EngineTokens tokens(text);
    for (EngineTokens::Kind kind = tokens.next(); kind != EngineTokens::End; kind = tokens.next()) {
        if (kind != EngineTokens::Name || tokens.value() != key)
            continue;
        const size_t start = tokens.position();
        // Counts open brackets to find where the value ends. For "<< /A [ 1 ] >>" the depth goes
        // 1, 1, 2, 2, 1, 0 and the range ends after ">>". A plain number leaves it at 0 and ends
        // at once; a value left open reaches to the end of the text.
        int depth = 0;
        for (kind = tokens.next(); kind != EngineTokens::End; kind = tokens.next()) {
            if (kind == EngineTokens::Open)
                ++depth;
            else if (kind == EngineTokens::Close)
                --depth;
            if (depth <= 0)
                break;
        }
        return {start, tokens.position()};
    }
    return {std::string::npos, std::string::npos};
}

void appendUtf8(std::string &out, char32_t c)
{
    // Each step adds a byte with six more bits. U+00FC takes the second: 0xC0 | 3 and 0x80 | 0x3C
    // give C3 BC.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD, an odd last byte is dropped.
std::string fromUtf16(const std::string &bytes, size_t from, bool bigEndian)
{
    std::string out;
    // The start must not lie past the end of the bytes, or the unsigned difference wraps.
    const size_t units = (bytes.size() - from) / 2;
    auto unit = [&](size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[from + 2 * i]);
        const auto b = static_cast<unsigned char>(bytes[from + 2 * i + 1]);
        return bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
    };
    for (size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const char16_t low = unit(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins the ten low bits of each half: D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600. The low half is then stepped over so that it is not decoded a
                // second time.
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUtf8(out, (u >= 0xD800 && u < 0xE000) ? char32_t(0xFFFD) : char32_t(u));
    }
    return out;
}

std::string decodeName(const std::string &raw)
{
    // The byte order mark decides the encoding and is not part of the name. Without one the bytes
    // are treated as UTF-8.
    if (raw.size() >= 2 && raw[0] == '\xFE' && raw[1] == '\xFF')
        return fromUtf16(raw, 2, true);
    if (raw.size() >= 2 && raw[0] == '\xFF' && raw[1] == '\xFE')
        return fromUtf16(raw, 2, false);
    if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return Korvel::validUtf8(raw.substr(3));
    return Korvel::validUtf8(raw);
}

// The engine data inside a type-tool block: the descriptor stores it under "EngineData" as
// raw data ('tdta', a 4-byte length, the bytes). Without that key the whole block is used.
std::string engineDataOf(const std::string &block)
{
    static const std::string marker("EngineDatatdta");
    const size_t at = block.find(marker);
    // The four length bytes must lie inside the block before they are read.
    if (at != std::string::npos && at + marker.size() + 4 <= block.size()) {
        const auto *p = reinterpret_cast<const unsigned char *>(block.data() + at + marker.size());
        const uint64_t length = (uint64_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        const size_t start = at + marker.size() + 4;
        // A length that runs past the block is not used; the whole block is then searched, as
        // without the key.
        if (length <= block.size() - start)
            return block.substr(start, size_t(length));
    }
    return block;
}

// Keys whose block length takes 8 bytes in a large document.
bool hasLongLength(const std::string &key)
{
    // The list applies only to version 2, which the caller checks. A key missing here would have
    // its length read from 4 bytes, and every block after it in that layer would be read from the
    // wrong place.
    static const char *const keys[] = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                       "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};
    for (const char *k : keys)
        if (key == k)
            return true;
    return false;
}

} // namespace

PSDParser::PSDParser(std::string path) : path(std::move(path)) {}

// Returns the names the style runs refer to, each once. Missing style runs or a missing font set
// throw, which costs the caller this layer; a single bad reference only adds to problems and the
// others still count.
std::set<std::string> PSDParser::fontsOfEngineData(const std::string &engineData, std::vector<std::string> &problems)
{
    const auto runs = valueOf(engineData, "/StyleRun");
    if (runs.first == std::string::npos)
        throw std::runtime_error("the text has no style runs");
    const auto set = valueOf(engineData, "/FontSet");
    if (set.first == std::string::npos)
        throw std::runtime_error("the text has no font set");

    std::set<size_t> indices;
    const std::string runText = engineData.substr(runs.first, runs.second - runs.first);
    EngineTokens tokens(runText);
    for (EngineTokens::Kind kind = tokens.next(); kind != EngineTokens::End; kind = tokens.next()) {
        if (kind != EngineTokens::Name || tokens.value() != "/Font")
            continue;
        if (tokens.next() != EngineTokens::Word)
            continue;
        const std::string &digits = tokens.value();
        uint32_t index = 0;
        // Nine digits at most, so the value is no more than 999999999 and fits 32 bits. The digit
        // test also turns away signs and fractions such as "-1" or "1.0".
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos
            || !Korvel::safeParse(digits, index)) {
            problems.push_back("a style run names the font '" + Korvel::validUtf8(digits) + "'");
            continue;
        }
        indices.insert(index);
    }

    std::vector<std::string> names;
    const std::string setText = engineData.substr(set.first, set.second - set.first);
    EngineTokens setTokens(setText);
    for (EngineTokens::Kind kind = setTokens.next(); kind != EngineTokens::End; kind = setTokens.next()) {
        if (kind != EngineTokens::Name || setTokens.value() != "/Name")
            continue;
        // A name that is not a string still takes a place, since the style runs refer to fonts by
        // position: without the empty entry each later font would move down by one.
        if (setTokens.next() == EngineTokens::String)
            names.push_back(decodeName(setTokens.value()));
        else
            names.emplace_back();
        // Stops once indices 0 to kMaxFontIndex are filled, which bounds the list for damaged
        // data.
        if (names.size() > kMaxFontIndex)
            break;
    }

    std::set<std::string> fonts;
    for (const size_t index : indices) {
        // Indices start at 0, so a font set of 3 names has 0 to 2, and index 3 is reported.
        if (index >= names.size()) {
            problems.push_back("a style run names font " + std::to_string(index) + " of a font set of "
                               + std::to_string(names.size()));
            continue;
        }
        // An empty name is left out without a problem being noted.
        if (!names[index].empty())
            fonts.insert(names[index]);
    }
    return fonts;
}

bool PSDParser::parse()
{
    fontNames.clear();
    errors.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        errors.push_back("cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    struct stat info {};
    // No FileSource owns the descriptor yet, so this way out has to close it by hand.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errors.push_back(path + " is not a regular file");
        return false;
    }
    FileSource source(fd);
    return run(source);
}

// The same walk over a document in memory; the data must stay in place until this returns.
bool PSDParser::parseBytes(const void *data, size_t size)
{
    fontNames.clear();
    errors.clear();
    MemorySource source(data, size);
    return run(source);
}

// Returns false only for a wrong signature or an unknown version. Damage further on is added to
// errors and the result is still true.
bool PSDParser::run(Source &source)
{
    layerCount = 0;
    textLayerCount = 0;
    textLayers.clear();
    // A set, so a font used by several layers is listed once and the names come out sorted.
    std::set<std::string> fonts;
    // Layers read so far keep their fonts whatever happens later in the file.
    auto finish = [&] { fontNames.assign(fonts.begin(), fonts.end()); };
    int version = 0;
    try {
        Cursor file(source, 0, source.size());
        // The header is 26 bytes long: signature 4, version 2, and the 20 skipped below. The
        // length is tested first so that a tiny file gets this message and not one about a
        // truncated read.
        if (file.remaining() < 26 || file.bytes(4) != "8BPS") {
            errors.push_back("not a Photoshop document");
            return false;
        }
        version = int(file.number(2));
        if (version != 1 && version != 2) {
            errors.push_back("Photoshop document version " + std::to_string(version) + " is not known");
            return false;
        }
        // Version 2 is the large document format, whose section and channel lengths take 8 bytes.
        const int lengthBytes = version == 2 ? 8 : 4;
        file.skip(6 + 2 + 4 + 4 + 2 + 2);
        file.skip(file.number(4)); // colour mode data
        file.skip(file.number(4)); // image resources
        const uint64_t layerAndMask = file.number(lengthBytes);
        if (layerAndMask == 0) {
            finish();
            return true;
        }
        if (layerAndMask > file.remaining())
            errors.push_back("the layer section runs past the end of the file");
        // Clamped to what the file holds, so that the layers present in a cut-off file are still
        // read.
        Cursor section = file.section(std::min(layerAndMask, file.remaining()));
        const uint64_t layerInfo = section.number(lengthBytes);
        if (layerInfo == 0) {
            finish();
            return true;
        }
        // Rounded to even, but never past the section that holds it.
        Cursor layers = section.section(std::min((layerInfo + 1) & ~uint64_t(1), section.remaining()));
        // The count is signed, and a negative one still gives the number of layers by its absolute
        // value: FF FD is -3 and means 3 records. It is widened before the sign is changed, as
        // 32768 does not fit 16 bits.
        const auto count = int16_t(uint16_t(layers.number(2)));
        const int records = count < 0 ? -int(count) : int(count);
        for (int index = 0; index < records; ++index) {
            // The fixed part of a record: a damaged one leaves no way to the next record.
            layers.skip(16);
            const uint64_t channels = layers.number(2);
            // Each channel entry is a 2-byte id and a length: 4 channels take 24 bytes in version
            // 1 and 40 in version 2.
            layers.skip(channels * uint64_t(2 + lengthBytes));
            if (layers.bytes(4) != "8BIM")
                throw Truncated("layer " + std::to_string(index + 1) + " has no blend mode signature");
            layers.skip(4 + 4);
            const uint64_t extraLength = layers.number(4);
            Cursor extra = layers.section(extraLength);
            // Counted before the extra data is read, so a layer with a damaged or empty one counts
            // too.
            ++layerCount;
            // The extra data has its own length: a damaged part of it costs this layer only.
            try {
                if (extra.remaining() == 0)
                    continue;
                extra.skip(extra.number(4)); // mask data
                extra.skip(extra.number(4)); // blending ranges
                const uint64_t nameLength = extra.number(1);
                // A name length beyond the extra data is cut to what is left instead of failing
                // the layer.
                const std::string name = extra.bytes(std::min(nameLength, extra.remaining()));
                // The name is padded (to 2 or 4 bytes, as writers differ); signatures never
                // start with a zero byte.
                while (extra.remaining() && extra.peek() == 0)
                    extra.skip(1);
                bool text = false;
                // Signature, key and the shortest length need 12 bytes; a smaller rest holds no
                // block and is ignored.
                while (extra.remaining() >= 12) {
                    const std::string signature = extra.bytes(4);
                    if (signature != "8BIM" && signature != "8B64")
                        throw Truncated("a tagged block has no signature");
                    const std::string key = extra.bytes(4);
                    const uint64_t length = extra.number(version == 2 && hasLongLength(key) ? 8 : 4);
                    Cursor block = extra.section(length);
                    if (key == "TySh" || key == "tySh") {
                        text = true;
                        // Tested before block.bytes() copies the block into memory.
                        if (length > kMaxTextBlock)
                            throw std::runtime_error("its text block is too large");
                        std::vector<std::string> problems;
                        const std::set<std::string> used = fontsOfEngineData(engineDataOf(block.bytes(length)), problems);
                        for (const std::string &problem : problems)
                            errors.push_back("layer " + std::to_string(index + 1) + ": " + problem);
                        fonts.insert(used.begin(), used.end());
                        // One entry for each text block, even if no font name was found in it.
                        textLayers.push_back({Korvel::validUtf8(name), {used.begin(), used.end()}});
                    }
                    // Zero bytes after a block are padding outside its length; left in place they
                    // would be taken for the next signature.
                    while (extra.remaining() && extra.peek() == 0)
                        extra.skip(1);
                }
                // Reached only when the whole extra data was read without an exception, so a layer
                // that failed on the way is not counted here.
                if (text)
                    ++textLayerCount;
            } catch (const std::exception &e) {
                errors.push_back("layer " + std::to_string(index + 1) + ": " + e.what());
            }
        }
    } catch (const std::exception &e) {
        // Comes here when the walk itself is lost, such as at a record without its blend mode
        // signature. Later layers are not read, but the fonts of the earlier ones are still handed
        // over below.
        errors.push_back(e.what());
    }
    finish();
    return true;
}

} // namespace TPX::Photoshop
