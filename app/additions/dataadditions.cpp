/*
 * Turns texts and bytes into the forms that requests carry and back again: percent escapes,
 * Base64, MD5 digests, RC4 and a simple unscrambling. The functions are free and independent, and
 * bad input comes back as a null result or as no range. Enciphering runs text through UTF-8, RC4
 * and Base64, so its result must pass through base64Decode before stringDecryptingRC4WithKey can
 * read it. Both cipher directions derive the key through the same md5 helper and must keep doing
 * so to match.
 */
#include "additions/dataadditions.h"

#include "additions/configuration.h"
#include "additions/rc4.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace {

// Scrambler parameters; the scrambled texts were made with the same values.
constexpr qsizetype kSwapDistance = 3;
// An even step with an odd distance pairs each even position with an odd one, so no unit is
// swapped twice and the order of the swaps does not matter.
constexpr qsizetype kSwapStep = 2;
constexpr char16_t kEvenOffset = 7;
constexpr char16_t kOddOffset = 11;

QByteArray md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

} // namespace

QString encodeURL(const QString &text)
{
    // Reserved and unreserved characters of RFC 3986 stay; everything else is escaped.
    static const QByteArray keep = QByteArrayLiteral("!#$&'()*+,/:;=?@[]~-._");
    // The percent sign is not in the kept set, so text that is already escaped gets escaped again:
    // "%20" becomes "%2520".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

QString specialEncode(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('+'), QLatin1String("%2B"));
    result.replace(QLatin1Char('&'), QLatin1String("%26"));
    return result;
}

QString storeEncode(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('+'), QLatin1String("%2B"));
    return result;
}

QString toHTML(const QString &text)
{
    QString result;
    result.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Tested by ASCII range because QChar's own letter test would also let accented letters
        // through. "é" (233) becomes "%26%23233;", and a character outside the 16-bit range gives
        // two such groups, one per surrogate.
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
                           || (u >= u'0' && u <= u'9');
        if (plain) {
            result.append(c);
        } else {
            result.append(QLatin1String("%26%23"));
            result.append(QString::number(u));
            result.append(QLatin1Char(';'));
        }
    }
    return result;
}

QByteArray base64Decode(const QString &text)
{
    QByteArray compact;
    const QByteArray utf8 = text.toUtf8();
    compact.reserve(utf8.size());
    for (const char c : utf8) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            compact.append(c);
    }
    // Qt's decoder accepts missing padding, so the length is checked here: "QUI=" decodes to "AB",
    // while "QUI" is refused.
    if (compact.isEmpty() || compact.size() % 4 != 0)
        return QByteArray();
    auto decoded = QByteArray::fromBase64Encoding(compact,
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return QByteArray();
    return decoded.decoded;
}

QString base64Encode(const QByteArray &data)
{
    if (data.isEmpty())
        return QString();
    return QString::fromLatin1(data.toBase64());
}

QString lowercaseMD5(const QByteArray &data)
{
    return QString::fromLatin1(md5(data).toHex());
}

QString lowercaseMD5(const QString &text)
{
    return lowercaseMD5(text.toUtf8());
}

QString RC4AndBase64EncodedWithKey(const QString &text, const QString &key)
{
    if (text.isNull() || key.isNull())
        return QString();
    RC4 cipher(md5(key.toUtf8()));
    if (!cipher.isValid())
        return QString();
    return base64Encode(cipher.process(text.toUtf8()));
}

QString stringDecryptingRC4WithKey(const QByteArray &data, const QString &key)
{
    const QByteArray keyBytes = key.toUtf8();
    if (keyBytes.isEmpty() || data.isEmpty())
        return QString();
    RC4 cipher(md5(keyBytes));
    if (!cipher.isValid())
        return QString();
    const QByteArray plain = cipher.process(data);
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() works lazily; storing the result in a QString runs it, so hasError() means
    // something only afterwards.
    QString text = decoder.decode(plain);
    if (decoder.hasError())
        return QString();
    return text;
}

DataRange rangeOfData(const QByteArray &data, const QByteArray &pattern, DataRange range)
{
    const qsizetype size = data.size();
    if (range.location < 0 || range.length < 0)
        return {};
    // Clip before adding, so a huge length cannot overflow.
    const qsizetype end = range.length > size - range.location ? size
                                                               : range.location + range.length;
    const qsizetype patternLength = pattern.size();
    // A location past the end of the data stops here too, since end is then the data size. A
    // match's location counts from the start of the data, not of the range.
    if (patternLength == 0 || patternLength > end || range.location >= end)
        return {};
    const char *bytes = data.constData();
    const char *needle = pattern.constData();
    for (qsizetype start = range.location; start + patternLength <= end; ++start) {
        if (std::equal(needle, needle + patternLength, bytes + start))
            return {start, patternLength};
    }
    return {};
}

QString _storeDecode(const QString &text)
{
    QString buffer = text;
    const qsizetype length = buffer.size();
    QChar *units = buffer.data();
    for (qsizetype p = 0; p + kSwapDistance < length; p += kSwapStep)
        std::swap(units[p], units[p + kSwapDistance]);
    // Undoes the shift after the swaps, by final position: "hl" is too short to swap and gives
    // "aa" (104 - 7 and 108 - 11).
    for (qsizetype p = 0; p < length; ++p) {
        const char16_t offset = (p % 2 == 0) ? kEvenOffset : kOddOffset;
        units[p] = QChar(char16_t(units[p].unicode() - offset));
    }
    return buffer;
}

QString stringWithData()
{
    const QString fragment = Configuration::stringForKey(QStringLiteral("StoreRequestFragment"));
    // A detached copy, so no caller changes the kept value.
    return QString(fragment.constData(), fragment.size());
}
