#pragma once

#include <QByteArray>
#include <QString>

// Forms of texts and data for transport: URL and web-form escaping, Base64 (RFC 4648, padded,
// no line breaks), MD5 as hexadecimal text, RC4 under an MD5-derived key, a byte-pattern
// search and the unscrambling of fixed texts. Every operation answers null instead of failing
// loudly.

QString encodeURL(const QString &text);
// "+" to "%2B", then "&" to "%26"; for the values of the feedback form.
QString specialEncode(const QString &text);
// "+" to "%2B"; for the body of every store request.
QString storeEncode(const QString &text);
// ASCII letters and digits stay; every other UTF-16 unit becomes "%26%23<decimal>;".
QString toHTML(const QString &text);

// Null for an empty text or one that is not Base64; whitespace between groups is skipped.
QByteArray base64Decode(const QString &text);
// Null for empty data.
QString base64Encode(const QByteArray &data);

QString lowercaseMD5(const QString &text);
QString lowercaseMD5(const QByteArray &data);

// The UTF-8 bytes of the text enciphered with RC4 under the MD5 digest of the key's UTF-8
// bytes, then Base64-encoded; null for an empty text or a null key.
QString RC4AndBase64EncodedWithKey(const QString &text, const QString &key);
// The reverse without the Base64 step; null for an empty key or data, or output that is not
// UTF-8.
QString stringDecryptingRC4WithKey(const QByteArray &data, const QString &key);

struct DataRange
{
    static constexpr qsizetype NotFound = -1;
    qsizetype location = NotFound;
    qsizetype length = 0;
    bool found() const { return location != NotFound; }
    bool operator==(const DataRange &) const = default;
};
// The first occurrence of the pattern lying wholly inside the range (clipped to the data).
DataRange rangeOfData(const QByteArray &data, const QByteArray &pattern, DataRange range);

// Unscrambles one of the application's fixed scrambled texts.
QString _storeDecode(const QString &text);

// The fixed 16-character fragment of the store's payment and registration requests, from the
// configuration resource; a fresh text at every call.
QString stringWithData();
