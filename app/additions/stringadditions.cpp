/*
 * Text helpers that read C, Pascal and file bytes into QStrings, quote and clean texts, compare
 * names and versions, split and match search words, and build display texts. Versions, flags and
 * number lists are read by one shared integer parser that saturates, and font file detection
 * shares its big-endian readers with the walk through a resource map. Some functions look outside
 * the text, at the file system, the user defaults or the localized strings. Several return a null
 * QString for a failure and "" for an empty value, so a caller that cares must test isNull().
 */
#include "additions/stringadditions.h"

#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "platform/paths.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringDecoder>


#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Narrower than QChar::isDigit(), which accepts the digits of other scripts too. Callers subtract
// '0' or compare code units, which works only for this range.
bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// QChar::toCaseFolded() without its table lookup for ASCII, where it only lowers A-Z.
char16_t foldedUnit(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    return QChar::toCaseFolded(c);
}

// QString::compare() promises only the sign of its result, so this brings it to -1, 0 or 1.
int sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// The leading integer of a text as NSString's integer reading takes it: blanks, an optional
// sign, then digits; saturates instead of overflowing.
qint64 leadingInteger(QStringView text)
{
    // Reading stops at the first character that does not fit: "12abc" gives 12, "-7" gives -7, and
    // a text without leading digits gives 0.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    constexpr qint64 limit = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; i < text.size() && isAsciiDigit(text[i].unicode()); ++i) {
        const int digit = text[i].unicode() - u'0';
        // The test comes before the multiplication, so the product cannot overflow. Once the limit
        // is reached, any further digit keeps it there. A negative number saturates at minus the
        // limit, which can be negated without overflow.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return negative ? -value : value;
}

// Trailing slashes are ignored: "/a/b/" gives "b". The root "/" gives "/", and a text without a
// slash is returned whole.
QString lastPathComponent(const QString &path)
{
    QStringView view(path);
    while (view.size() > 1 && view.endsWith(u'/'))
        view.chop(1);
    const qsizetype slash = view.lastIndexOf(u'/');
    if (slash < 0 || view.size() == 1)
        return view.toString();
    return view.mid(slash + 1).toString();
}

quint32 bigEndian32(const char *p)
{
    // Read as unsigned, since a plain char of 0x80 or more could be negative and would spoil the
    // higher bytes. The caller must make sure that four bytes are there.
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | u[3];
}

quint16 bigEndian16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16(u[0] << 8 | u[1]);
}

// Packs a literal of exactly four characters, in the order bigEndian32() reads them, so the two
// can be compared directly. Being constexpr, it can also stand in a case label.
constexpr quint32 code(const char (&c)[5])
{
    return quint32(quint8(c[0])) << 24 | quint32(quint8(c[1])) << 16 | quint32(quint8(c[2])) << 8
           | quint8(c[3]);
}

// A resource fork in a data fork (a ".dfont" suitcase) that holds a 'FOND' resource.
bool isDataForkSuitcase(QFile &file)
{
    const qint64 size = file.size();
    // The smallest size that can hold the 16-byte header and the shortest map accepted below, 30
    // bytes.
    if (size < 16 + 30)
        return false;
    // fileTypeForPath() has already read from this file, so the position must be set back.
    file.seek(0);
    const QByteArray header = file.read(16);
    if (header.size() != 16)
        return false;
    const quint64 dataOffset = bigEndian32(header.constData());
    const quint64 mapOffset = bigEndian32(header.constData() + 4);
    const quint64 dataLength = bigEndian32(header.constData() + 8);
    const quint64 mapLength = bigEndian32(header.constData() + 12);
    // Offsets and lengths are 32-bit values held in 64 bits, so the sums cannot wrap round and
    // slip past the comparison with the file size.
    if (dataOffset < 16 || dataOffset + dataLength > quint64(size) || mapLength < 30
        || mapOffset + mapLength > quint64(size))
        return false;
    file.seek(qint64(mapOffset));
    const QByteArray map = file.read(qint64(mapLength));
    if (map.size() != qint64(mapLength))
        return false;
    // The offset of the type list is counted from the start of the map, not of the file. The
    // 30-byte minimum for the map covers this read.
    const quint16 typeListOffset = bigEndian16(map.constData() + 24);
    if (quint64(typeListOffset) + 2 > mapLength)
        return false;
    // The count is stored less one, so a stored 0 means one type.
    const int typeCount = bigEndian16(map.constData() + typeListOffset) + 1;
    for (int i = 0; i < typeCount; ++i) {
        // Entries of eight bytes follow the two-byte count, each beginning with its type code.
        // Entry 2 of a list at offset 28 starts at 28 + 2 + 16 = 46.
        const quint64 entry = quint64(typeListOffset) + 2 + quint64(i) * 8;
        if (entry + 8 > mapLength)
            return false;
        if (bigEndian32(map.constData() + entry) == code("FOND"))
            return true;
    }
    return false;
}

} // namespace

// --- Construction and reading ---

QString stringWithUTF8StringOrNULL(const char *bytes)
{
    // Null and empty input both give an empty, non-null text. Invalid UTF-8 is replaced by
    // substitute characters here, where secureStringFromUtf8() refuses the text.
    if (!bytes || !*bytes)
        return QStringLiteral("");
    return QString::fromUtf8(bytes);
}

QString secureStringFromUtf8(const char *bytes)
{
    if (!bytes || !*bytes)
        return QStringLiteral("");
    // Stateless also makes a sequence cut off at the end count as an error, where it would
    // otherwise wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes, qsizetype(std::strlen(bytes))));
    // A null QString tells invalid bytes from an empty text, which is returned as "" above.
    if (decoder.hasError())
        return QString();
    return text;
}

QString stringWithPascalString(const unsigned char *bytes)
{
    if (!bytes || bytes[0] == 0)
        return QStringLiteral("");
    // The first byte is the length, so the text needs no terminator: the bytes 3, 'A', 'b', 'c'
    // give "Abc". Each byte becomes one Latin-1 character.
    return QString::fromLatin1(reinterpret_cast<const char *>(bytes + 1), bytes[0]);
}

QString stringWithContentsOfFile(const QString &path, QString *error)
{
    if (error)
        error->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return QString();
    }
    const QByteArray data = file.readAll();
    // readAll() returns what it got before a failure, so only the error state shows that the data
    // may be incomplete.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return QString();
    }
    if (data.isEmpty())
        return QStringLiteral("");
    // A byte order mark decides the encoding; without one the bytes are tried as UTF-8.
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(data);
    QStringDecoder decoder(bom.value_or(QStringConverter::Utf8), QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (!decoder.hasError())
        return text;
    // The detection failed; the retry reads the bytes as ASCII.
    return QString::fromLatin1(data);
}

QString stringWithVLUnicodeChar(quint32 c)
{
    // Values up to 0xFFFF fit in one code unit. stringByResolvingUnicodes() turns away surrogate
    // halves and values above 0x10FFFF before it calls this.
    if (c < 0x10000 || c > 0x10FFFF)
        return QString(QChar(char16_t(c & 0xFFFF)));
    // Splits the value into a surrogate pair. For 0x1F600, v is 0xF600, so the units are 0xD800 +
    // 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00. The low ten bits of c and v are the same, since
    // 0x10000 has none of them set.
    const quint32 v = c - 0x10000;
    const QChar pair[2] = {QChar(char16_t(0xD800 + (v >> 10))), QChar(char16_t(0xDC00 + (c & 0x3FF)))};
    return QString(pair, 2);
}

// --- SQL, CSV and file names ---

QString sqlString(const QString &text)
{
    // Doubles single quotes, so "it's" becomes "it''s". The enclosing quotes are not added; the
    // caller's SQL has to supply them.
    if (!text.contains(QLatin1Char('\'')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return quoted;
}

QString csvString(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added, or the outer ones would be doubled
    // too. The text a"b becomes "a""b", while an empty text stays an empty field without quotes.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    quoted.append(QLatin1Char('"'));
    quoted.prepend(QLatin1Char('"'));
    return quoted;
}

QString stringByReplacingSlashWithColon(const QString &text)
{
    if (!text.contains(QLatin1Char('/')))
        return text;
    QString result = text;
    result.replace(QLatin1Char('/'), QLatin1Char(':'));
    return result;
}

QString stringByReplacingSlashAndColon(const QString &text)
{
    if (!text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char(':')))
        return text;
    QString result = text;
    result.replace(QLatin1Char('/'), QLatin1Char('_'));
    result.replace(QLatin1Char(':'), QLatin1Char('_'));
    return result;
}

// --- Comparison and tests ---

int compareNumerically(const QString &a, const QString &b)
{
    // Orders texts so that digit runs count as numbers: "Font 9" comes before "Font 10" because a
    // run of one digit is shorter than a run of two.
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    const char16_t *pa = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *pb = reinterpret_cast<const char16_t *>(b.constData());
    // Sorted names mostly share a long start (the faces of a family): identical units
    // compare equal however they fold, so the walk starts where they part, moved back to
    // the start of a digit run that the shared part ends in.
    qsizetype same = 0;
    const qsizetype shorter = std::min(na, nb);
    while (same < shorter && pa[same] == pb[same])
        ++same;
    // For "a100" and "a12" the shared part is "a1". Going on from there would compare 00 with 2
    // and put "a100" first; stepping back to "a" compares 100 with 12.
    while (same > 0 && isAsciiDigit(pa[same - 1]))
        --same;
    qsizetype i = same;
    qsizetype j = same;
    while (i < na && j < nb) {
        const char16_t ca = pa[i];
        const char16_t cb = pb[j];
        const bool digitA = isAsciiDigit(ca);
        const bool digitB = isAsciiDigit(cb);
        if (digitA && digitB) {
            qsizetype endA = i;
            while (endA < na && isAsciiDigit(a[endA].unicode()))
                ++endA;
            qsizetype endB = j;
            while (endB < nb && isAsciiDigit(b[endB].unicode()))
                ++endB;
            // Compare by value without converting: leading zeros off, then length, then digits.
            while (i < endA - 1 && a[i] == u'0')
                ++i;
            // Stopping one short of the end keeps a last digit, so "000" is read as "0" and not as
            // an empty run.
            while (j < endB - 1 && b[j] == u'0')
                ++j;
            // With leading zeros gone, the longer run is the larger number, whatever its digits.
            // Numbers too long for any integer type are therefore ordered correctly as well.
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            for (; i < endA; ++i, ++j) {
                if (a[i] != b[j])
                    return a[i].unicode() < b[j].unicode() ? -1 : 1;
            }
            j = endB;
            continue;
        }
        // A digit run ranks like a digit against any other character. No other character
        // folds into '0'..'9', so the rank is the same for every run and the order stays
        // consistent whatever the run's value.
        const char16_t keyA = digitA ? u'0' : foldedUnit(ca);
        const char16_t keyB = digitB ? u'0' : foldedUnit(cb);
        if (keyA != keyB)
            return keyA < keyB ? -1 : 1;
        ++i;
        ++j;
    }
    // One text ran out while all before it was equal, so the shorter one comes first: "Font"
    // before "Font Bold".
    if (i < na)
        return 1;
    if (j < nb)
        return -1;
    // Equal ignoring case and leading zeros: the code units decide, so that sorting is
    // deterministic and only identical texts tie.
    return sign(QString::compare(a, b, Qt::CaseSensitive));
}

// Only the last components count, so "/a/X.otf" and "/b/x.otf" compare equal. Do not take a 0 from
// here as the same path.
int pathCompare(const QString &a, const QString &b)
{
    return sign(QString::compare(lastPathComponent(a), lastPathComponent(b), Qt::CaseInsensitive));
}

bool isEqualCaseInsensitive(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// An empty part is never found, unlike with QString::contains(), which finds it everywhere. The
// case-insensitive tests below keep the same rule.
bool containsSubstring(const QString &text, const QString &part)
{
    return !part.isEmpty() && text.contains(part, Qt::CaseSensitive);
}

bool containsCaseInsensitive(const QString &text, const QString &part)
{
    return !part.isEmpty() && text.contains(part, Qt::CaseInsensitive);
}

bool beginsWithCaseInsensitive(const QString &text, const QString &prefix)
{
    return !prefix.isEmpty() && text.startsWith(prefix, Qt::CaseInsensitive);
}

bool endsWithCaseInsensitive(const QString &text, const QString &suffix)
{
    return !suffix.isEmpty() && text.endsWith(suffix, Qt::CaseInsensitive);
}

// True for a leading integer other than zero: "1" and "-3x" are true, while "0", "" and words such
// as "YES" are false.
bool boolValue(const QString &text)
{
    return leadingInteger(text) != 0;
}

bool containsOnlyCharactersFromSet(const QString &text, const QString &characters)
{
    // A null set matches nothing, not even an empty text. With any other set an empty text passes,
    // so callers that need content must test for it themselves, as isValidEmailAddress() does.
    if (characters.isNull())
        return false;
    for (const QChar c : text) {
        if (!characters.contains(c))
            return false;
    }
    return true;
}

bool containsOnlyNumbers(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!isAsciiDigit(c.unicode()))
            return false;
    }
    return true;
}

QString uppercaseFirstCharacter(const QString &text)
{
    if (text.size() <= 1)
        return text.toUpper();
    // Keep a surrogate pair together, so a letter outside the BMP is upper-cased too.
    const qsizetype first = text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1;
    // Upper-casing can lengthen the text, as "ß" becomes "SS", so the result is joined from two
    // parts and not written in place.
    return text.left(first).toUpper() + text.mid(first);
}

bool isValidEmailAddress(const QString &text)
{
    static const QString allowed = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.");
    const QStringList parts = text.split(QLatin1Char('@'));
    // Exactly one "@" gives two parts; none or several fail here.
    if (parts.size() != 2)
        return false;
    const QString &local = parts[0];
    const QString &domain = parts[1];
    if (local.isEmpty() || !containsOnlyCharactersFromSet(local, allowed))
        return false;
    return domain.size() >= 5 && domain.contains(QLatin1Char('.'))
           && containsOnlyCharactersFromSet(domain, allowed);
}

// --- Search words ---

std::optional<QSet<QString>> preparedSearchStringSet(const QString &text)
{
    QSet<QString> words;
    // A text in double quotes is one phrase, spaces included: "Gill Sans" in quotes gives a single
    // entry, without them two. At least three characters are needed for something to stand between
    // the quotes.
    if (text.size() >= 3 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
        words.insert(text.mid(1, text.size() - 2));
    } else {
        const QStringList pieces = text.split(QLatin1Char(' '));
        for (const QString &piece : pieces)
            words.insert(piece);
        // Repeated blanks leave empty pieces, which the set holds as one entry. A null and an
        // empty QString are equal, so this removes it.
        words.remove(QString());
    }
    // No words at all is reported as nullopt, so a caller can tell "nothing to search for" from a
    // search without matches.
    if (words.isEmpty())
        return std::nullopt;
    return words;
}

// An empty set, or one of empty words, is satisfied by any text. containsAtLeastOneStringInSet()
// answers false for the same set.
bool containsAllStringsInSet(const QString &text, const QSet<QString> &words)
{
    for (const QString &word : words) {
        if (!word.isEmpty() && !text.contains(word, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool containsAtLeastOneStringInSet(const QString &text, const QSet<QString> &words)
{
    for (const QString &word : words) {
        if (!word.isEmpty() && text.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool caseinsensitiveContainsAtLeastOneOfStrings(const QString &text, const QStringList &strings)
{
    for (const QString &string : strings) {
        if (containsCaseInsensitive(text, string))
            return true;
    }
    return false;
}

// --- Versions, codes and names ---

qint64 numericTwoDotVersion(const QString &text)
{
    // Packs up to three components into one number: "10.4.11" gives 100000 + 400 + 11 = 100411.
    // Missing components count as 0 and a fourth is ignored. Components up to 99 keep to their own
    // two digits; compareVersions() has no such limit.
    const QList<QStringView> parts = QStringView(text).split(u'.');
    // Saturating, so that absurd components cannot overflow.
    auto clamp = [](qint64 v) { return qBound<qint64>(-1'000'000'000'000LL, v, 1'000'000'000'000LL); };
    // The clamp to 10^12 keeps the product at 10^16 at most, well within 64 bits, although
    // leadingInteger() may return the largest 64-bit value.
    qint64 version = clamp(leadingInteger(parts.value(0))) * 10000;
    if (parts.size() >= 2)
        version += clamp(leadingInteger(parts[1])) * 100;
    if (parts.size() >= 3)
        version += clamp(leadingInteger(parts[2]));
    return version;
}

int compareVersions(const QString &a, const QString &b)
{
    const QList<QStringView> partsA = QStringView(a).split(u'.');
    const QList<QStringView> partsB = QStringView(b).split(u'.');
    const qsizetype count = qMax(partsA.size(), partsB.size());
    for (qsizetype i = 0; i < count; ++i) {
        // Missing components count as 0, so "1.2" equals "1.2.0", and "1.10" is above "1.9"
        // because 10 is compared with 9.
        const qint64 va = i < partsA.size() ? leadingInteger(partsA[i]) : 0;
        const qint64 vb = i < partsB.size() ? leadingInteger(partsB[i]) : 0;
        if (va != vb)
            return va < vb ? -1 : 1;
    }
    return 0;
}

QString versionForApplication(const QString &path)
{
    const QFileInfo bundle(path);
    // A null QString is returned for each way of finding no version: not a directory, no readable
    // property list, or no text under the key.
    if (!bundle.isDir())
        return QString();
    const QString plistPath = path
                              + (bundle.suffix() == QLatin1String("InDesignPlugin")
                                     ? QStringLiteral("/Resources/Info.plist")
                                     : QStringLiteral("/Contents/Info.plist"));
    QFile file(plistPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Info.plist files are small; anything larger is not one.
    constexpr qint64 maximumSize = 16 * 1024 * 1024;
    if (file.size() > maximumSize)
        return QString();
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        return QString();
    const QVariant version = UserDefaults::propertyListFromData(data).toMap().value(
        QStringLiteral("CFBundleShortVersionString"));
    // An entry of another type, such as a number, is refused instead of being converted to text.
    return version.typeId() == QMetaType::QString ? version.toString() : QString();
}

// The first character becomes the highest byte: "OTTO" gives 0x4F54544F, the same layout as
// code(). A text that is not exactly four characters long gives 0.
quint32 fourCharCode(const QString &text)
{
    if (text.size() != 4)
        return 0;
    quint32 result = 0;
    for (const QChar c : text) {
        // A character above 255 would spill into the neighbouring byte.
        if (c.unicode() > 0xFF)
            return 0;
        result = result << 8 | c.unicode();
    }
    return result;
}

QString cleanedPsName(const QString &text)
{
    static const QString delimiters = QStringLiteral("()<>[]{}/%");
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // Drops the PostScript delimiters and everything from 127 up. Blanks stay, so "Foo (Bar)"
        // becomes "Foo Bar".
        if (c.unicode() < 127 && !delimiters.contains(c))
            result.append(c);
    }
    return result;
}

QSet<int> numbersWithoutZeroSeparatedBySpace(const QString &text)
{
    QSet<int> numbers;
    for (const QStringView word : QStringView(text).split(u' ')) {
        // A word that does not begin with a number reads as 0 and is dropped like a real zero. "3
        // 0 12 3" gives the set of 3 and 12.
        const qint64 value = leadingInteger(word);
        if (value != 0)
            numbers.insert(int(qBound(qint64(std::numeric_limits<int>::min()), value,
                                      qint64(std::numeric_limits<int>::max()))));
    }
    return numbers;
}

// --- File system ---

namespace {

// The mount point of a path on a removable or extra volume (the "/Volumes/" of the Mac),
// or empty for a path on the start-up volume.
QString volumeMountPoint(const QString &path)
{
    const QStorageInfo storage(path);
    if (!storage.isValid())
        return QString();
    const QString root = storage.rootPath();
    for (const QString &volumes : Paths::volumeRoots()) {
        // The root must be longer than the folder it starts with, so the volume folder itself is
        // not taken for a volume.
        if (root.startsWith(volumes) && root.size() > volumes.size())
            return root;
    }
    return QString();
}

QString startupVolumeName()
{
    const QString name = QStorageInfo::root().name();
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}

} // namespace

// Builds a colon-separated path that starts with the volume name. On a start-up volume named
// "Disk", "/home/a:b" becomes "Disk:home:a/b". A path that is not absolute gives a null QString.
QString HFSPath(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return QString();
    const QString clean = QDir::cleanPath(path);
    QString volume;
    QString rest;
    const QString mountPoint = volumeMountPoint(clean);
    if (!mountPoint.isEmpty()) {
        const QStorageInfo storage(mountPoint);
        // A volume without a label goes by the name of its mount folder.
        volume = storage.name().isEmpty() ? lastPathComponent(mountPoint) : storage.name();
        rest = clean.mid(mountPoint.size());
    } else {
        volume = startupVolumeName();
        rest = clean;
    }
    QStringList parts{stringByReplacingSlashWithColon(volume)};
    for (const QString &component : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString hfs = component;
        // The colon is the separator here, so one inside a name is written as a slash. No slash
        // can be lost in this, since the path was split at them.
        hfs.replace(QLatin1Char(':'), QLatin1Char('/'));
        parts.append(hfs);
    }
    // A volume alone is written with its trailing colon ("Disk:").
    return parts.size() == 1 ? parts[0] + QLatin1Char(':') : parts.join(QLatin1Char(':'));
}

QString localizedPath(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return path;
    const QStringList components = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The root has no components and is returned as it came.
    if (components.isEmpty())
        return path;
    // The display names of the components are the components themselves here. Paths under a
    // volume root keep the root's folders ("media", ...), as "/Volumes/" paths keep "Volumes";
    // other paths have no start-up volume component to drop.
    return QLatin1Char('/') + components.join(QLatin1Char('/'));
}

// Device and inode together identify a file whatever its path. stat() follows symbolic links, so a
// link and its target give the same pair. On failure the output is left untouched, and passing
// null for it only tests that the file can be reached.
bool getFileRef(const QString &path, FileRef *ref)
{
    if (path.isEmpty())
        return false;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    if (ref) {
        ref->device = quint64(info.st_dev);
        ref->inode = quint64(info.st_ino);
    }
    return true;
}

quint32 fileTypeForPath(const QString &path)
{
    QFile file;
    if (!FileManager::openRegularFile(file, path))
        return 0;
    const QByteArray head = file.read(4);
    if (head.size() < 2)
        return 0;
    // This mark needs only two bytes, so it is tested before the four-byte signatures; shorter
    // files were turned away above.
    if (quint8(head[0]) == 0x80 && quint8(head[1]) == 0x01)
        return code("LWFN");
    if (head.size() == 4) {
        switch (bigEndian32(head.constData())) {
        case 0x00010000:
        case code("true"):
        case code("OTTO"):
        case code("typ1"):
        case code("ttcf"):
            return code("sfnt");
        default:
            break;
        }
    }
    // Tested last, as it has to read a whole resource map, while the earlier tests need only the
    // first bytes.
    if (isDataForkSuitcase(file))
        return code("FFIL");
    return 0;
}

// --- Display texts ---

QString sizeStringForBytes(quint64 bytes)
{
    // Units are decimal: 1500 bytes give "1.5 KB" and 2500000 give "2.5 MB". From 1 to 999 bytes
    // the text is "1 KB", so only an empty size reads as zero.
    if (bytes == 0)
        return QStringLiteral("0 KB");
    if (bytes < 1000)
        return QStringLiteral("1 KB");
    if (bytes < 1000000)
        return QString::asprintf("%.1f KB", double(bytes) / 1000.0);
    if (bytes < 1000000000)
        return QString::asprintf("%.1f MB", double(bytes) / 1000000.0);
    return QString::asprintf("%.1f GB", double(bytes) / 1000000000.0);
}

// 3661 gives "01:01:01". Hours are not wrapped into days, so 90000 gives "25:00:00".
QString timeStringForSeconds(qint64 seconds)
{
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                             static_cast<long long>((seconds / 60) % 60),
                             static_cast<long long>(seconds % 60));
}

QString importTimeStringForSeconds(qint64 seconds)
{
    QString text;
    if (seconds >= 3600)
        text += QString::asprintf("%lldh ", static_cast<long long>(seconds / 3600));
    const qint64 minutes = (seconds / 60) % 60;
    if (minutes > 0)
        text += QString::asprintf("%lldm ", static_cast<long long>(minutes));
    // The seconds left after whole minutes: 3725 is 62 minutes and 5 seconds, giving "1h 2m 5s". A
    // duration of 0 gives "<1s", so the text is never empty.
    const qint64 rest = seconds - (seconds / 60) * 60;
    if (rest < 1)
        text += QStringLiteral("<1s");
    else
        text += QString::asprintf("%llds", static_cast<long long>(rest));
    return text;
}

QString stringWithNumberOfStars(int stars)
{
    if (stars == 0)
        return localizedString("None (Rating)", "LocalizableSpecial");
    // Negative values must not reach the QString constructor below, which takes a count.
    if (stars < 0)
        return QStringLiteral("");
    return QString(stars, QChar(0x2605));
}

QString colorNameForLabelColorID(int labelColorID)
{
    static const char *const keys[] = {"labelNameRed",  "labelNameOrange", "labelNameYellow",
                                       "labelNameGreen", "labelNameBlue",  "labelNamePurple",
                                       "labelNameGray"};
    // Labels count from 1 and the table from 0, so this range check also guards the index below.
    if (labelColorID < 1 || labelColorID > 7)
        return localizedString("None (Label)", "LocalizableSpecial");
    // Read at each call, so a name edited in the preferences shows at once.
    return UserDefaults::standardUserDefaults().stringForKey(QLatin1String(keys[labelColorID - 1]));
}

QString descriptionForHideFeature(int value)
{
    // Values other than -2 and -1 fall to the default and read as allowed.
    // descriptionForDisableFeature() uses the same scale.
    switch (value) {
    case -2:
        return localizedString("Hidden also when disconnected");
    case -1:
        return localizedString("Hidden when connected");
    default:
        return localizedString("Access allowed");
    }
}

QString descriptionForDisableFeature(int value)
{
    switch (value) {
    case -2:
        return localizedString("Disabled also when disconnected");
    case -1:
        return localizedString("Disabled when connected");
    default:
        return localizedString("Import Allowed");
    }
}

QString stringByResolvingUnicodes(const QString &text)
{
    // Replaces references such as "&#65;" (decimal) and "&#U+41;" (hexadecimal), both of which
    // give "A". Each pass moves copyFrom forward by at least two characters, so the loop ends.
    static const QString hexDigits = QStringLiteral("0123456789abcdefABCDEF");
    static const QString decimalDigits = QStringLiteral("0123456789");
    QString result;
    qsizetype copyFrom = 0;
    for (;;) {
        const qsizetype start = text.indexOf(QLatin1String("&#"), copyFrom);
        if (start < 0)
            break;
        const qsizetype end = text.indexOf(QLatin1Char(';'), start + 2);
        // With no semicolon left, no later reference can be complete either, so the rest is copied
        // as it stands.
        if (end < 0)
            break;
        QStringView inner = QStringView(text).mid(start + 2, end - start - 2);
        bool hex = false;
        if (!inner.isEmpty() && (inner[0] == u'U' || inner[0] == u'u')) {
            hex = true;
            inner = inner.mid(1);
            if (!inner.isEmpty() && inner[0] == u'+')
                inner = inner.mid(1);
        }
        result += QStringView(text).mid(copyFrom, start - copyFrom);
        const QString &digits = hex ? hexDigits : decimalDigits;
        // Six hexadecimal or seven decimal digits are enough for the largest code point, 0x10FFFF
        // or 1114111. The digits are checked one by one because toUInt() would also accept a sign.
        bool accepted = !inner.isEmpty() && inner.size() <= (hex ? 6 : 7);
        for (qsizetype k = 0; accepted && k < inner.size(); ++k)
            accepted = digits.contains(inner[k]);
        quint32 value = 0;
        if (accepted) {
            value = inner.toUInt(&accepted, hex ? 16 : 10);
            // Surrogate halves and values beyond Unicode name no character.
            accepted = accepted && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        }
        if (accepted) {
            result += stringWithVLUnicodeChar(value);
            copyFrom = end + 1;
        } else {
            // Only the "&#" is copied and the search goes on right behind it, so a valid reference
            // inside a rejected one is still found: "&#x&#65;" becomes "&#xA".
            result += QLatin1String("&#");
            copyFrom = start + 2;
        }
    }
    result += QStringView(text).mid(copyFrom);
    return result;
}

// Accepts both cases, so 'b' and 'B' give 11. Any other character gives -1, which a caller must
// test before combining digits.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
