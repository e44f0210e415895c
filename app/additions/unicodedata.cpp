/*
 * Reads the character database in one go and walks it in place: the views passed to the callback
 * point into the caller's array, so they last no longer than it does.
 */
#include "additions/unicodedata.h"

#include <QFile>

namespace {
constexpr char kUnicodeDataPath[] = "/usr/share/unicode/UnicodeData.txt";
}

QByteArray UnicodeData::readFile()
{
    QFile file(QString::fromLatin1(kUnicodeDataPath));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Character names not available: %s is missing", kUnicodeDataPath);
        return {};
    }
    return file.readAll();
}

void UnicodeData::forEachEntry(const QByteArray &data,
                               const std::function<void(char32_t, QByteArrayView, QByteArrayView,
                                                        qsizetype)> &entry)
{
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        const QByteArrayView line(data.constData() + start, end - start);
        const qsizetype first = line.indexOf(';');
        // A usable line has a non-empty first field and a second semicolon. "0041;LATIN CAPITAL
        // LETTER A;Lu" gives first 4 and second 27, and the code 0x41.
        const qsizetype second = first > 0 ? line.indexOf(';', first + 1) : -1;
        bool ok = false;
        const uint code = second > 0 ? line.first(first).toUInt(&ok, 16) : 0;
        if (ok && code <= 0x10FFFF)
            entry(char32_t(code), line.sliced(first + 1, second - first - 1), line, start);
        start = end + 1;
    }
}
