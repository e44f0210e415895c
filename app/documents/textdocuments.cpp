#include "documents/textdocuments.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace DocumentFonts {

namespace {

bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// needle in lower case
qsizetype indexOfNoCase(QByteArrayView hay, QByteArrayView needle, qsizetype from)
{
    if (from < 0 || from > hay.size())
        return -1;
    const auto it = std::search(hay.begin() + from, hay.end(), needle.begin(), needle.end(),
                                [](char a, char b) { return lower(a) == b; });
    return it == hay.end() ? -1 : qsizetype(it - hay.begin());
}

QByteArrayView trimmedLeft(QByteArrayView s)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\f' || s[i] == '\v'))
        ++i;
    return s.sliced(i);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

QByteArrayView trimmed(QByteArrayView s)
{
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && isSpace(s[start]))
        ++start;
    while (end > start && isSpace(s[end - 1]))
        --end;
    return s.sliced(start, end - start);
}

QByteArrayView firstWord(QByteArrayView text)
{
    text = trimmed(text);
    qsizetype end = 0;
    while (end < text.size() && !isSpace(text[end]))
        ++end;
    return text.first(end);
}

// Calls f for every word of text, in place: a line of millions of words is never split into a
// list of copies.
template<typename F>
void forEachWord(QByteArrayView text, F f)
{
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !isSpace(text[i]))
            ++i;
        if (i > start && !f(text.sliced(start, i - start)))
            return;
    }
}

// The name of an RTF font table entry from where its control words begin: the text up to the
// ";" that ends it, without control words and groups such as "{\*\panose ...}" or
// "{\*\falt ...}". *end is where the reading stopped; nothing when no ";" or "}" ends it.
std::optional<QByteArray> rtfFontName(QByteArrayView text, qsizetype start, qsizetype *end)
{
    QByteArray name;
    qsizetype i = start;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ';' || c == '}') {
            *end = i;
            return name;
        }
        if (c == '{') {
            int depth = 0;
            for (; i < text.size(); ++i) {
                if (text[i] == '\\')
                    ++i;
                else if (text[i] == '{')
                    ++depth;
                else if (text[i] == '}' && --depth == 0)
                    break;
            }
            ++i;
            continue;
        }
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == '\'' && i + 3 < text.size()) {
                bool ok = false;
                const int byte = QByteArrayView(text.sliced(i + 2, 2)).toInt(&ok, 16);
                if (ok)
                    name += char(byte);
                i += 4;
                continue;
            }
            if (!isNameChar(next) || next == '-') {
                i += 2; // a control symbol
                continue;
            }
            qsizetype j = i + 1;
            while (j < text.size() && ((text[j] >= 'a' && text[j] <= 'z') || (text[j] >= 'A' && text[j] <= 'Z')))
                ++j;
            const QByteArrayView word = text.sliced(i + 1, j - i - 1);
            const qsizetype numberStart = j;
            if (j < text.size() && text[j] == '-')
                ++j;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9')
                ++j;
            if (word == "u" && j > numberStart) {
                int code = text.sliced(numberStart, j - numberStart).toInt();
                if (code < 0)
                    code += 65536; // written as a signed 16-bit number
                if (code > 0 && code <= 0xffff)
                    name += QString(QChar(char16_t(code))).toUtf8();
                if (j < text.size() && text[j] == ' ')
                    ++j;
                if (j < text.size())
                    j += text[j] == '\\' && j + 1 < text.size() && text[j + 1] == '\'' ? 4 : 1;
            } else if (j < text.size() && text[j] == ' ') {
                ++j;
            }
            i = j;
            continue;
        }
        if (c != '\r' && c != '\n')
            name += c;
        ++i;
    }
    return std::nullopt;
}

// Calls f for every non-empty line (ended by CR or LF) with its leading white space removed.
template<typename F>
void forEachLine(QByteArrayView data, F f)
{
    qsizetype start = 0;
    while (start < data.size()) {
        const char *from = data.data() + start;
        const size_t left = size_t(data.size() - start);
        const auto *lf = static_cast<const char *>(std::memchr(from, '\n', left));
        const auto *cr = static_cast<const char *>(std::memchr(from, '\r', lf ? size_t(lf - from) : left));
        const char *stop = cr ? cr : lf;
        const qsizetype end = stop ? start + (stop - from) : data.size();
        const QByteArrayView line = trimmedLeft(data.sliced(start, end - start));
        if (!line.isEmpty())
            f(line);
        start = end + 1;
    }
}

void addName(FontInfos &infos, const QString &name)
{
    infos.insert(name, FontInfo{{kPostScriptName, name}});
}

// Passes each distinct raw name to the cleaning once: documents repeat their few names
// millions of times at most.
class NameCollector
{
public:
    // Names a document's heuristics find must be 5 characters long: shorter words are mostly
    // not names. Names that comments give as font names may be as short as a font's name
    // can be (CMR7).
    static constexpr qsizetype kGuessedNameLength = 5;
    static constexpr qsizetype kStatedNameLength = 2;

    explicit NameCollector(FontInfos &infos) : m_infos(infos) {}
    void add(QByteArrayView raw, qsizetype minimumLength = kGuessedNameLength)
    {
        const QByteArray key = QByteArray::fromRawData(raw.data(), raw.size());
        if (m_seen.contains(key))
            return;
        if (m_seen.size() < 4 * kMaxFontNames)
            m_seen.insert(raw.toByteArray());
        cleanFontName(raw, m_infos, minimumLength);
    }
    bool full() const { return m_infos.size() >= kMaxFontNames; }

private:
    FontInfos &m_infos;
    QSet<QByteArray> m_seen;
};

void noteTooManyNames(ParseResult &result)
{
    if (result.fonts.size() >= kMaxFontNames)
        result.error = QCoreApplication::translate("DocumentFonts",
                                                   "The document names more than %1 fonts; "
                                                   "only the first %1 were read.")
                           .arg(kMaxFontNames);
}

} // namespace

QByteArray textBytes(QByteArrayView data)
{
    const auto encoding = QStringConverter::encodingForData(data);
    // Large documents are taken as they are: converting them would need several times their
    // size.
    if (!encoding || *encoding == QStringConverter::Utf8 || data.size() > kMaxTextDocumentBytes)
        return QByteArray::fromRawData(data.data(), data.size());
    QStringDecoder decode(*encoding);
    const QString text = decode(data);
    return text.toUtf8();
}

void cleanFontName(QByteArrayView raw, FontInfos &infos, qsizetype minimumLength)
{
    if (raw.isEmpty() || infos.size() >= kMaxFontNames)
        return;
    QByteArrayView name = trimmed(raw);
    // A subset's tag ("ABCDEF+") is not part of the font's name.
    if (name.size() > 7 && name[6] == '+'
        && std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        name = name.sliced(7);
    // The comments of a document that lists its fonts at its end say so with "(atend)".
    if (name == "(atend)")
        return;
    if (name.size() >= 2 && name.front() == '(' && name.back() == ')')
        name = trimmed(name.sliced(1, name.size() - 2));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(name);
    if (utf8.hasError())
        text = QString::fromLatin1(name);
    if (text.size() >= minimumLength)
        addName(infos, text);
}

ParseResult fontsInRtf(QByteArrayView data)
{
    ParseResult result;
    NameCollector names(result.fonts);
    const QByteArray text = textBytes(data);
    static constexpr QByteArrayView charset = "\\fcharset";
    qsizetype from = 0;
    for (;;) {
        const qsizetype match = indexOfNoCase(text, charset, from);
        if (match < 0)
            break;
        // Past the control word, its number and the space that ends it.
        qsizetype start = match + charset.size();
        while (start < text.size() && text[start] >= '0' && text[start] <= '9')
            ++start;
        if (start < text.size() && text[start] == ' ')
            ++start;
        qsizetype end = start;
        const std::optional<QByteArray> name = rtfFontName(text, start, &end);
        if (!name)
            break;
        names.add(*name);
        if (names.full())
            break;
        from = end;
    }
    noteTooManyNames(result);
    return result;
}

ParseResult fontsInEps(QByteArrayView data)
{
    ParseResult result;
    NameCollector names(result.fonts);
    const QByteArray text = textBytes(data);
    enum class List { None, Fonts, Resources } list = List::None;

    constexpr qsizetype stated = NameCollector::kStatedNameLength;
    // "%%DocumentNeededResources:" lists name other resources too: only "font" entries count,
    // and all names of an entry do.
    auto addResourceFonts = [&](QByteArrayView rest) {
        bool first = true;
        forEachWord(rest, [&](QByteArrayView word) {
            if (std::exchange(first, false))
                return word == "font";
            names.add(word, stated);
            return !names.full();
        });
    };
    // "%%DocumentFonts:" and its "%%+" lines list any number of names, or none; "(atend)"
    // says the list follows at the end.
    auto addListedFonts = [&](QByteArrayView rest) {
        forEachWord(rest, [&](QByteArrayView word) {
            names.add(word, stated);
            return !names.full();
        });
    };

    forEachLine(text, [&](QByteArrayView line) {
        if (line.front() != '%')
            return;
        // A list ends at the first line that does not continue it; that line is read as any
        // other, since headers follow one another ("%%DocumentNeededFonts:" and then
        // "%%DocumentSuppliedFonts:", for example).
        if (list != List::None && line.startsWith("%%+")) {
            if (list == List::Fonts)
                addListedFonts(line.sliced(3));
            else
                addResourceFonts(line.sliced(3));
            return;
        }
        list = List::None;
        if (line.startsWith("%%DocumentNeededFonts:") || line.startsWith("%%DocumentFonts:")) {
            addListedFonts(line.sliced(line.indexOf(':') + 1));
            list = List::Fonts;
        } else if (line.startsWith("%%DocumentNeededResources:")) {
            addResourceFonts(line.sliced(26));
            list = List::Resources;
        }
        static constexpr QByteArrayView subset = "%ADOBeginSubsetFont: ";
        static constexpr QByteArrayView include = "%%IncludeResource: font ";
        static constexpr QByteArrayView begin = "%%BeginResource: font ";
        if (line.startsWith(subset)) {
            QByteArrayView rest = line.sliced(subset.size());
            const qsizetype space = rest.indexOf(' ');
            names.add(space < 0 ? rest : rest.first(space), stated);
        } else if (line.startsWith(include)) {
            names.add(firstWord(line.sliced(include.size())), stated);
        } else if (line.startsWith(begin)) {
            names.add(firstWord(line.sliced(begin.size())), stated);
        }
    });

    // Programs that name their fonts only where they load them: "/Name findfont".
    qsizetype from = 0;
    while (!names.full()) {
        const qsizetype match = text.indexOf("findfont", from);
        if (match < 0)
            break;
        from = match + 8;
        qsizetype end = match;
        while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n'
                           || text[end - 1] == '\r'))
            --end;
        qsizetype start = end;
        while (start > 0 && end - start < 128 && text[start - 1] > ' ' && text[start - 1] != '/')
            --start;
        // A literal name only: "/MFEmb{ ... findfont" defines a procedure, and a name ends
        // at every PostScript delimiter.
        const QByteArrayView name = QByteArrayView(text).sliced(start, end - start);
        const bool hasDelimiter = std::any_of(name.begin(), name.end(), [](char c) {
            return std::strchr("{}[]()<>%", c) != nullptr;
        });
        if (start > 0 && text[start - 1] == '/' && end > start && !hasDelimiter)
            names.add(name);
    }
    noteTooManyNames(result);
    return result;
}

ParseResult fontsInSvg(QByteArrayView data)
{
    ParseResult result;
    NameCollector names(result.fonts);
    const QByteArray bytes = textBytes(data);
    const QByteArrayView text(bytes);
    // The attribute (quoted either way, wherever it stands in the element) and the CSS
    // property of style attributes and style sheets; the first family of a list is meant.
    static constexpr QByteArrayView property = "font-family";
    auto skipSpace = [&](qsizetype i) {
        while (i < text.size() && isSpace(text[i]))
            ++i;
        return i;
    };
    qsizetype from = 0;
    while (!names.full()) {
        const qsizetype match = indexOfNoCase(text, property, from);
        if (match < 0)
            break;
        qsizetype i = skipSpace(match + property.size());
        from = match + property.size();
        if (i >= text.size())
            break;
        QByteArrayView value;
        if (text[i] == '=') {
            const char before = match > 0 ? text[match - 1] : ' ';
            i = skipSpace(i + 1);
            if ((!isSpace(before) && before != '"' && before != '\'') || i >= text.size()
                || (text[i] != '"' && text[i] != '\''))
                continue;
            const qsizetype close = text.indexOf(text[i], i + 1);
            if (close < 0)
                break;
            value = text.sliced(i + 1, close - i - 1);
            from = close + 1;
        } else if (text[i] == ':') {
            i = skipSpace(i + 1);
            qsizetype end = i;
            while (end < text.size() && !std::strchr(";\"}<>", text[end]))
                ++end;
            value = text.sliced(i, end - i);
            from = end;
        } else {
            continue;
        }
        const qsizetype comma = value.indexOf(',');
        QByteArrayView first = trimmed(comma < 0 ? value : value.first(comma));
        if (first.size() >= 2 && (first.front() == '\'' || first.front() == '"')
            && first.back() == first.front())
            first = first.sliced(1, first.size() - 2);
        names.add(first);
    }
    noteTooManyNames(result);
    return result;
}

ParseResult fontsInXml(QByteArrayView data)
{
    ParseResult result;
    const QByteArray text = textBytes(data);
    for (const QByteArrayView tag :
         {QByteArrayView("<sf:fontName><sf:string sfa:string=\""),
          QByteArrayView("<font key=\"NSFont\" name=\"")}) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype match = text.indexOf(tag, from);
            if (match < 0)
                break;
            const qsizetype start = match + tag.size();
            const qsizetype end = text.indexOf('"', start);
            if (end < 0)
                break;
            const QString name = QString::fromUtf8(QByteArrayView(text).sliced(start, end - start));
            if (!name.isEmpty())
                addName(result.fonts, name);
            from = end;
        }
    }
    return result;
}

} // namespace DocumentFonts
