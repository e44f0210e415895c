/*
 * Reads RTF bytes in one pass and collects the readable text. A stack holds the state of the open
 * brace groups, so a setting made inside a group ends with it. The loop goes by the next byte:
 * braces push and pop, a backslash starts an escape or a control word, and other bytes except raw
 * line breaks are text. Characters pass through one lambda, which drops those that are fallback or
 * lie in a skipped group.
 */
#include "additions/rtftext.h"
#include "additions/stringadditions.h"

#include <QVector>

namespace {

// Windows-1252 in 0x80–0x9F; the rest of the upper half is Latin-1.
const char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QChar fromCp1252(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kCp1252High[byte - 0x80]);
    return QChar(byte);
}


// Compares the whole word, so "information" does not match "info". Destinations missing from the
// list are still skipped when their group opens with \*.
bool isSkippedDestination(const QByteArray &word)
{
    static const char *const kSkipped[] = {"fonttbl", "colortbl", "stylesheet", "info",     "pict",
                                           "header",  "footer",   "headerl",    "headerr",  "footerl",
                                           "footerr", "object",   "filetbl",    "listtable", "listoverridetable",
                                           "revtbl",  "rsidtbl",  "generator",  "themedata", "datastore"};
    for (const char *skipped : kSkipped)
        if (word == skipped)
            return true;
    return false;
}

// The root entry counts too, so 1023 nested groups get their own state; deeper ones are only
// counted and share the innermost kept state.
constexpr int kMaxDepth = 1024;

struct Group
{
    // Copied into nested groups, so what lies deeper in a skipped group is skipped too, until that
    // group closes.
    bool skip = false;
    int unicodeSkip = 1; // \ucN: fallback characters after a \u escape
};

} // namespace

QString plainTextFromRtf(const QByteArray &rtf)
{
    QString text;
    // The root entry is never popped, which keeps groups.last() valid even after stray closing
    // braces.
    QVector<Group> groups{Group()};
    int depthBeyondCap = 0;
    int pendingFallback = 0; // fallback characters still to drop after \u
    const char *p = rtf.constData();
    const char *const end = p + rtf.size();
    const auto emit_ = [&](QChar c) {
        if (pendingFallback > 0) {
            --pendingFallback;
            return;
        }
        if (!groups.last().skip)
            text += c;
    };
    while (p < end) {
        const char c = *p;
        if (c == '{') {
            ++p;
            if (groups.size() >= kMaxDepth) {
                ++depthBeyondCap;
            } else {
                groups.append(groups.last());
            }
            pendingFallback = 0;
            // "{\*\destination" is ignorable when not known: left out.
            if (end - p >= 2 && p[0] == '\\' && p[1] == '*')
                groups.last().skip = true;
            continue;
        }
        if (c == '}') {
            ++p;
            // Groups past the cap close first, so the stack is popped only by a brace that belongs
            // to it.
            if (depthBeyondCap > 0)
                --depthBeyondCap;
            else if (groups.size() > 1)
                groups.removeLast();
            pendingFallback = 0;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++p;
            continue;
        }
        if (c != '\\') {
            emit_(fromCp1252(static_cast<unsigned char>(c)));
            ++p;
            continue;
        }
        ++p;
        if (p >= end)
            break;
        const char next = *p;
        if (next == '\\' || next == '{' || next == '}') {
            emit_(QChar(next));
            ++p;
            continue;
        }
        if (next == '\'') {
            // Takes a digit only when it is valid: \'e9 gives 14 * 16 + 9 = 233 and moves on by
            // three, while in \'4g the g is left to be read as text.
            const int high = p + 1 < end ? hexDigitValue(p[1]) : -1;
            const int low = p + 2 < end ? hexDigitValue(p[2]) : -1;
            p += 1 + (high >= 0) + (high >= 0 && low >= 0);
            if (high >= 0 && low >= 0)
                emit_(fromCp1252(static_cast<unsigned char>(high * 16 + low)));
            continue;
        }
        if (next == '~') {
            emit_(QChar(0x00A0));
            ++p;
            continue;
        }
        if (next == '-' || next == '_' || next == '*' || next == ':' || next == '|') {
            if (next == '_')
                emit_(QChar(0x2011));
            ++p;
            continue;
        }
        if (next == '\r' || next == '\n') { // "\" before a line break is a paragraph
            emit_(QChar(u'\n'));
            ++p;
            continue;
        }
        if (!((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))) {
            ++p;
            continue;
        }
        const char *wordStart = p;
        while (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')))
            ++p;
        const QByteArray word(wordStart, int(p - wordStart));
        bool hasParameter = false;
        bool negative = false;
        long long parameter = 0;
        if (p < end && *p == '-') {
            negative = true;
            ++p;
        }
        while (p < end && *p >= '0' && *p <= '9') {
            hasParameter = true;
            // Further digits are consumed but no longer added, so the value stays below 1000000000
            // however long the number is.
            if (parameter < 100000000)
                parameter = parameter * 10 + (*p - '0');
            ++p;
        }
        if (negative)
            parameter = -parameter;
        // One space ends a control word and belongs to it; a second one is text.
        if (p < end && *p == ' ')
            ++p;

        if (word == "par" || word == "line" || word == "sect" || word == "page") {
            emit_(QChar(u'\n'));
        } else if (word == "tab") {
            emit_(QChar(u'\t'));
        } else if (word == "emdash") {
            emit_(QChar(0x2014));
        } else if (word == "endash") {
            emit_(QChar(0x2013));
        } else if (word == "bullet") {
            emit_(QChar(0x2022));
        } else if (word == "lquote" || word == "rquote") {
            emit_(QChar(word == "lquote" ? 0x2018 : 0x2019));
        } else if (word == "ldblquote" || word == "rdblquote") {
            emit_(QChar(word == "ldblquote" ? 0x201C : 0x201D));
        } else if (word == "uc" && hasParameter) {
            groups.last().unicodeSkip = int(qBound(0LL, parameter, 16LL));
        } else if (word == "u" && hasParameter) {
            // Negative values are the UTF-16 unit as a signed number.
            const char32_t unit = char32_t(parameter < 0 ? parameter + 65536 : parameter) & 0xFFFF;
            emit_(QChar(char16_t(unit)));
            // Set after the character is emitted, or the escape would swallow its own character.
            pendingFallback = groups.last().unicodeSkip;
        } else if (word == "bin" && hasParameter) {
            // Binary data may hold braces and backslashes, so it is jumped over unread, at most to
            // the end of the input.
            p += qBound(0LL, parameter, static_cast<long long>(end - p));
        } else if (isSkippedDestination(word)) {
            groups.last().skip = true;
        }
    }
    return text;
}
