#include "documents/textdocuments.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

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

QByteArrayView trimmedRight(QByteArrayView s)
{
    qsizetype n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t'))
        --n;
    return s.first(n);
}

QByteArrayView lastWord(QByteArrayView line)
{
    const qsizetype space = line.lastIndexOf(' ');
    return space < 0 ? line : line.sliced(space + 1);
}

// Calls f for every non-empty line (ended by CR or LF) with its leading white space removed.
template<typename F>
void forEachLine(QByteArrayView data, F f)
{
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = start;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r')
            ++end;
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

} // namespace

QByteArray textBytes(QByteArrayView data)
{
    const auto encoding = QStringConverter::encodingForData(data);
    if (!encoding || *encoding == QStringConverter::Utf8)
        return data.toByteArray();
    QStringDecoder decode(*encoding);
    const QString text = decode(data);
    return text.toUtf8();
}

void cleanFontName(QByteArrayView raw, FontInfos &infos)
{
    if (raw.size() < 3)
        return;
    qsizetype start = 0;
    while (start < raw.size() && !isNameChar(raw[start]))
        ++start;
    qsizetype end = start;
    while (end < raw.size() && isNameChar(raw[end]))
        ++end;
    if (end - start >= 5)
        addName(infos, QString::fromLatin1(raw.sliced(start, end - start)));
}

ParseResult fontsInRtf(QByteArrayView data)
{
    ParseResult result;
    const QByteArray text = textBytes(data);
    qsizetype from = 0;
    for (;;) {
        const qsizetype match = indexOfNoCase(text, "\\fcharset", from);
        if (match < 0)
            break;
        // Past the control word, a one-digit charset and its space.
        const qsizetype start = match + 11;
        const qsizetype end = start <= text.size() ? text.indexOf(';', start) : -1;
        if (end < 0)
            break;
        cleanFontName(QByteArrayView(text).sliced(start, end - start), result.fonts);
        from = end;
    }
    return result;
}

ParseResult fontsInEps(QByteArrayView data)
{
    ParseResult result;
    const QByteArray text = textBytes(data);
    enum class List { None, Fonts, Resources } list = List::None;

    // "%%DocumentNeededResources:" lists name other resources too: only "font" entries count,
    // and all names of an entry do.
    auto addResourceFonts = [&](QByteArrayView rest) {
        const QList<QByteArray> words = rest.toByteArray().simplified().split(' ');
        if (words.size() < 2 || words.first() != "font")
            return;
        for (qsizetype i = 1; i < words.size(); ++i)
            cleanFontName(words[i], result.fonts);
    };

    forEachLine(text, [&](QByteArrayView line) {
        if (line.front() != '%')
            return;
        // A list ends at the first line that does not continue it; that line is read as any
        // other, since headers follow one another ("%%DocumentNeededFonts:" and then
        // "%%DocumentSuppliedFonts:", for example).
        if (list != List::None && line.startsWith("%%+")) {
            if (list == List::Fonts)
                cleanFontName(lastWord(trimmedRight(line)), result.fonts);
            else
                addResourceFonts(line.sliced(3));
            return;
        }
        list = List::None;
        if (line.startsWith("%%DocumentNeededFonts:") || line.startsWith("%%DocumentFonts:")) {
            cleanFontName(lastWord(trimmedRight(line)), result.fonts);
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
            cleanFontName(space < 0 ? rest : rest.first(space), result.fonts);
        } else if (line.startsWith(include)) {
            cleanFontName(line.sliced(include.size()), result.fonts);
        } else if (line.startsWith(begin)) {
            cleanFontName(line.sliced(begin.size()), result.fonts);
        }
    });

    // Programs that name their fonts only where they load them: "/Name findfont".
    qsizetype from = 0;
    for (;;) {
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
        if (start > 0 && text[start - 1] == '/' && end > start)
            cleanFontName(QByteArrayView(text).sliced(start, end - start), result.fonts);
    }
    return result;
}

ParseResult fontsInSvg(QByteArrayView data)
{
    ParseResult result;
    const QString text = QString::fromUtf8(textBytes(data));
    // The attribute (quoted either way, wherever it stands in the element) and the CSS
    // property of style attributes and style sheets; the first family of a list is meant.
    static const QRegularExpression attribute(
        QStringLiteral(R"re((?:^|[\s"'])font-family\s*=\s*(?:"([^"]*)"|'([^']*)'))re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression property(QStringLiteral(R"re(font-family\s*:\s*([^;"}<>]*))re"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression *pattern : {&attribute, &property}) {
        auto matches = pattern->globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            QString value = match.captured(1);
            if (value.isNull())
                value = match.captured(2);
            const QString first = value.section(u',', 0, 0).trimmed().remove(u'\'');
            cleanFontName(first.toUtf8(), result.fonts);
        }
    }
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
