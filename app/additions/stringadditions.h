#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Small operations on texts that every subsystem uses. Category operations of the
// original become free functions taking the receiver first; class operations are free
// functions too. Texts are UTF-16; "character" means one code unit.

// --- Construction and reading ---

// The text of a zero-terminated UTF-8 string; a null pointer gives the empty text (never null).
// The value of a hexadecimal digit, or -1 for any other character.
int hexDigitValue(char c);

QString stringWithUTF8StringOrNULL(const char *bytes);
// Like stringWithUTF8StringOrNULL, but invalid UTF-8 gives a null QString.
QString secureStringFromUtf8(const char *bytes);
// A Pascal string: the first byte is the length. Bytes above 127 are kept as Latin-1 so
// nothing is lost. A null pointer gives the empty text.
QString stringWithPascalString(const unsigned char *bytes);
// Reads a text file, detecting its encoding (byte-order mark, else UTF-8); when that fails
// the file is read again as ASCII (bytes above 127 as Latin-1). Null when the file is
// missing or unreadable; `error` then holds the reason and is cleared on success.
QString stringWithContentsOfFile(const QString &path, QString *error = nullptr);
// One code point: one unit below U+10000, a surrogate pair up to U+10FFFF, and above that
// one unit holding the low 16 bits of the value.
QString stringWithVLUnicodeChar(quint32 c);

// --- SQL, CSV and file names ---

// The text with every single quote doubled, for a literal between single quotes in SQL.
// A text without a quote comes back unchanged (sharing its data).
QString sqlString(const QString &text);
// Empty stays empty; otherwise double quotes are doubled and the text is enclosed in them.
QString csvString(const QString &text);
QString stringByReplacingSlashWithColon(const QString &text);
QString stringByReplacingSlashAndColon(const QString &text);

// --- Comparison and tests ---

// -1, 0 or 1. Case-insensitive (simple case folding, locale-independent), runs of ASCII
// digits compared by value ("Font 9" < "Font 10", "01" and "1" alike). Texts equal under
// that rule are then ordered by their code units, so only identical texts give 0: a total
// order, safe for std::sort, and sorted lists come out the same on every run.
int compareNumerically(const QString &a, const QString &b);
// Case-insensitive ordering of the last path components (-1, 0, 1).
int pathCompare(const QString &a, const QString &b);
bool isEqualCaseInsensitive(const QString &a, const QString &b);
// The contains/begins/ends tests are false for an empty argument (nothing to find).
bool containsSubstring(const QString &text, const QString &part);
bool containsCaseInsensitive(const QString &text, const QString &part);
bool beginsWithCaseInsensitive(const QString &text, const QString &prefix);
bool endsWithCaseInsensitive(const QString &text, const QString &suffix);
// True when the leading integer (after blanks and an optional sign) is not 0.
bool boolValue(const QString &text);
// `characters` is the set; a null QString stands for a null set and gives false.
bool containsOnlyCharactersFromSet(const QString &text, const QString &characters);
bool containsOnlyNumbers(const QString &text);
QString uppercaseFirstCharacter(const QString &text);
bool isValidEmailAddress(const QString &text);

// --- Search words ---

// The words of a search text: a text of 3 or more characters in double quotes is one phrase;
// otherwise the pieces between single spaces without the empty one. No value when empty.
std::optional<QSet<QString>> preparedSearchStringSet(const QString &text);
bool containsAllStringsInSet(const QString &text, const QSet<QString> &words);
bool containsAtLeastOneStringInSet(const QString &text, const QSet<QString> &words);
bool caseinsensitiveContainsAtLeastOneOfStrings(const QString &text, const QStringList &strings);

// --- Versions, codes and names ---

// "a.b.c" as a * 10000 + b * 100 + c. This is the stored form of a version; components of
// 100 or more spill into the next field, so never order versions by it: use compareVersions.
qint64 numericTwoDotVersion(const QString &text);
// Orders two dotted version texts component by component (-1, 0, 1): every component counts,
// missing ones are 0 ("1.2" equals "1.2.0"), each is its leading integer ("5b" is 5).
int compareVersions(const QString &a, const QString &b);
// "CFBundleShortVersionString" of the bundle at the path ("Resources/Info.plist" for the
// extension "InDesignPlugin", else "Contents/Info.plist"); empty when missing.
QString versionForApplication(const QString &path);
// Exactly four characters of Latin-1 as a code with the first in the highest byte; else 0.
quint32 fourCharCode(const QString &text);
// Without characters of code 127 and above and without ( ) < > [ ] { } / %.
QString cleanedPsName(const QString &text);
// The non-zero integer values of the space-separated words.
QSet<int> numbersWithoutZeroSeparatedBySpace(const QString &text);

// --- File system ---

// The classic colon-separated form: volume name first, then the components, with any ":"
// inside a component shown as "/". A path on a volume mounted under one of the volume roots
// starts with that volume's name, any other with the start-up volume's.
QString HFSPath(const QString &path);
// The path as the user sees it, from the display names of its components. On Linux the
// display names are the components themselves: absolute paths come back normalised
// ("//a/./b/" as "/a/b"), paths under a volume root keep their root folders; a path with no
// components comes back unchanged.
QString localizedPath(const QString &path);
// Identity of a file that survives renames within its file system.
struct FileRef
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileRef &) const = default;
};
// Fills `ref` for the item at the path; false when the path is empty or cannot be resolved.
bool getFileRef(const QString &path, FileRef *ref);
// The classic type code of the file. Linux keeps no Finder info with the file itself, so the
// code is taken from the content: 'sfnt' for TrueType, OpenType and collections, 'LWFN' for
// PostScript Type 1 (PFB), 'FFIL' for a data-fork suitcase; 0 for anything else or an
// unreadable file.
quint32 fileTypeForPath(const QString &path);

// --- Display texts ---

QString sizeStringForBytes(quint64 bytes);
QString timeStringForSeconds(qint64 seconds);
QString importTimeStringForSeconds(qint64 seconds);
QString stringWithNumberOfStars(int stars);
// 1 to 7: the user's name of that label colour; anything else the localized "None (Label)".
QString colorNameForLabelColorID(int labelColorID);
QString descriptionForHideFeature(int value);
QString descriptionForDisableFeature(int value);
// Replaces numeric character references "&#65;" and "&#U+1F600;" ("&#u", "+" optional) by
// their character; hexadecimal "&#x...;" is not recognised. References that name no valid
// code point (surrogates, above U+10FFFF) stay as they are.
QString stringByResolvingUnicodes(const QString &text);
