/*
 * Builds the SQLite file of languages when it is needed and answers where it lies. A bundled copy
 * is preferred; otherwise writeDatabase walks fontconfig's languages and writes a row for those
 * that need a character in the Basic Multilingual Plane. Each row joins values derived from the
 * same code: an id, a locale identifier, the character field, and names from the iso-codes tables
 * and their gettext catalogues. Missing name data only makes the names poorer, down to the bare
 * code, while a failing insert fails the whole build.
 */
#include "library/languagedatabase.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryFile>

#include <fontconfig/fontconfig.h>
#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr const char *kFileName = "CharactersetsForLanguage.db";
constexpr const char *kIsoCodesJson = "/usr/share/iso-codes/json";
constexpr const char *kLocaleFolder = "/usr/share/locale";
// The needed-character fields cover the Basic Multilingual Plane only (8,192 bytes).
constexpr uint32_t kHighestNeededCharacter = 0xFFFF;

// A gettext catalogue (.mo), read whole; msgid -> msgstr.
QHash<QString, QString> readCatalogue(const QString &path)
{
    QHash<QString, QString> result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray data = file.readAll();
    // Reads four bytes as a number in either byte order. An offset outside the file gives 0, so a
    // truncated catalogue yields empty texts instead of a read past the end.
    auto word = [&data](qsizetype offset, bool swapped) -> quint32 {
        if (offset < 0 || offset + 4 > data.size())
            return 0;
        const auto *p = reinterpret_cast<const uchar *>(data.constData() + offset);
        return swapped ? (quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3])
                       : (quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]);
    };
    bool swapped = false;
    // A catalogue may be in either byte order; the order in which the magic number fits holds for
    // all later words too.
    if (word(0, false) != 0x950412de) {
        if (word(0, true) != 0x950412de)
            return result;
        swapped = true;
    }
    const quint32 count = word(8, swapped);
    const quint32 originals = word(12, swapped);
    const quint32 translations = word(16, swapped);
    auto text = [&](quint32 table, quint32 index) -> QString {
        // A table entry is 8 bytes, the length and then the offset of its text: with the table at
        // 28, entry 2 starts at 28 + 2 * 8 = 44.
        const qsizetype entry = qsizetype(table) + qsizetype(index) * 8;
        const quint32 length = word(entry, swapped);
        const quint32 offset = word(entry + 4, swapped);
        if (qsizetype(offset) + qsizetype(length) > data.size())
            return QString();
        return QString::fromUtf8(data.constData() + offset, length);
    };
    for (quint32 i = 0; i < count && i < 100000; ++i) {
        const QString original = text(originals, i);
        // The entry with the empty msgid holds the catalogue's own header, not a translation.
        if (!original.isEmpty())
            result.insert(original, text(translations, i));
    }
    return result;
}

QJsonArray jsonEntries(const QString &fileName, const char *key)
{
    QFile file(QStringLiteral("%1/%2").arg(QLatin1String(kIsoCodesJson), fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String(key)).toArray();
}

// English names of languages, territories and scripts, and their translations.
struct NameTables
{
    QHash<QString, QString> languages; // alpha-2 or alpha-3 code -> name
    QHash<QString, QString> territories; // lower-case alpha-2 -> name
    QHash<QString, QString> scripts; // lower-case 4-letter code -> name
    QHash<QString, QHash<QString, QString>> catalogues; // "de:iso_639-3" -> catalogue

    NameTables()
    {
        // Later tables fill only what the earlier ones lack.
        const struct { const char *file; const char *key; } languageTables[] = {
            {"iso_639-3.json", "639-3"}, {"iso_639-2.json", "639-2"}, {"iso_639-5.json", "639-5"}};
        for (const auto &table : languageTables) {
            for (const QJsonValue &value : jsonEntries(QLatin1String(table.file), table.key)) {
                const QJsonObject entry = value.toObject();
                const QString name = entry.value(QLatin1String("name")).toString();
                for (const char *codeKey : {"alpha_2", "alpha_3"}) {
                    const QString code = entry.value(QLatin1String(codeKey)).toString();
                    if (!code.isEmpty() && !languages.contains(code))
                        languages.insert(code, name);
                }
            }
        }
        for (const QJsonValue &value : jsonEntries(QStringLiteral("iso_3166-1.json"), "3166-1")) {
            const QJsonObject entry = value.toObject();
            // The keys are lower case because nameForCode looks the suffix of a code such as
            // "zh-cn" up as it stands.
            territories.insert(entry.value(QLatin1String("alpha_2")).toString().toLower(),
                               entry.value(QLatin1String("name")).toString());
        }
        for (const QJsonValue &value : jsonEntries(QStringLiteral("iso_15924.json"), "15924")) {
            const QJsonObject entry = value.toObject();
            scripts.insert(entry.value(QLatin1String("alpha_4")).toString().toLower(),
                           entry.value(QLatin1String("name")).toString());
        }
    }

    QString translated(const QString &language, const char *domain, const QString &english)
    {
        if (language == QLatin1String("en") || english.isEmpty())
            return english;
        const QString key = language + QLatin1Char(':') + QLatin1String(domain);
        auto it = catalogues.find(key);
        // A catalogue is read once for each language and domain. One that could not be read is
        // kept as an empty table, so it is not tried again for every row.
        if (it == catalogues.end())
            it = catalogues.insert(key, readCatalogue(QStringLiteral("%1/%2/LC_MESSAGES/%3.mo")
                                                          .arg(QLatin1String(kLocaleFolder),
                                                               language, QLatin1String(domain))));
        const QString text = it->value(english);
        return text.isEmpty() ? english : text;
    }

    // "Chinese (China)", "Kurdish (Armenia)", "Undetermined (Mathematical notation)".
    QString nameForCode(const QString &code, const QString &language)
    {
        const QStringList parts = code.split(QLatin1Char('-'));
        const QString primary = languages.value(parts.first());
        if (primary.isEmpty())
            return code;
        QString name = translated(language, "iso_639-3", primary);
        // An unchanged name usually means that the first catalogue had no translation; the second
        // lookup falls back to the English name as well.
        if (name == primary)
            name = translated(language, "iso_639-2", primary);
        if (parts.size() > 1) {
            const QString suffix = parts.at(1);
            QString detail;
            // Two letters are taken as a territory, as in "zh-cn", anything else as a script, as
            // in "und-zmth". A suffix without a name is shown in capitals.
            if (suffix.size() == 2)
                detail = translated(language, "iso_3166-1", territories.value(suffix));
            else
                detail = translated(language, "iso_15924", scripts.value(suffix));
            name += QStringLiteral(" (%1)").arg(detail.isEmpty() ? suffix.toUpper() : detail);
        }
        return name;
    }
};

// The characters fontconfig's orthography of the language needs, as a bit field cut after
// the highest needed character of the Basic Multilingual Plane.
QByteArray neededCharacterField(const QString &code)
{
    // The set belongs to fontconfig and must not be destroyed here. It is null for a language
    // without an orthography; the empty field then makes writeDatabase skip the language.
    const FcCharSet *set = FcLangGetCharSet(reinterpret_cast<const FcChar8 *>(
        code.toUtf8().constData()));
    QByteArray field;
    if (!set)
        return field;
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    // A page covers 256 characters as 8 words of 32 bits. Pages come in ascending order, so the
    // loop can end at the first one beyond the limit.
    for (FcChar32 base = FcCharSetFirstPage(set, map, &next);
         base != FC_CHARSET_DONE && base <= kHighestNeededCharacter;
         base = FcCharSetNextPage(set, map, &next)) {
        for (int word = 0; word < FC_CHARSET_MAP_SIZE; ++word) {
            for (int bit = 0; bit < 32; ++bit) {
                if (!(map[word] & (FcChar32(1) << bit)))
                    continue;
                // For U+00E9 the page base is 0, the word 7 and the bit 9: 7 * 32 + 9 = 233. That
                // sets bit 1 (233 & 7) of byte 29 (233 >> 3).
                const uint32_t c = base + uint32_t(word) * 32 + uint32_t(bit);
                if (c > kHighestNeededCharacter)
                    continue;
                const qsizetype byte = qsizetype(c >> 3);
                // The field grows with zero bytes just far enough for the character at hand, so
                // characters past its end count as not needed.
                if (field.size() <= byte)
                    field.append(byte + 1 - field.size(), '\0');
                field[byte] = char(uchar(field[byte]) | (1u << (c & 7)));
            }
        }
    }
    return field;
}

bool exec(sqlite3 *db, const char *sql, QString *error)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(message ? message : "SQLite error");
    // SQLite allocates the message and leaves freeing it to the caller; freeing null does nothing.
    sqlite3_free(message);
    return false;
}

} // namespace

namespace LanguageDatabase {

int32_t languageIdForCode(const QString &code)
{
    const QByteArray bytes = code.toLower().toLatin1();
    // Two or three letters give their base-27 number; any other code would overflow it and
    // takes the hash.
    const bool plain = bytes.size() >= 2 && bytes.size() <= 3
                       && std::all_of(bytes.cbegin(), bytes.cend(),
                                      [](char c) { return c >= 'a' && c <= 'z'; });
    if (plain) {
        // Letters count from 1, not 0, so codes of different length cannot share a number: "en" is
        // 5 * 27 + 14. The largest, "zzz", gives 19682, far below the hashed ids.
        int32_t value = 0;
        for (char c : bytes)
            value = value * 27 + (c - 'a' + 1);
        return value;
    }
    uint32_t hash = 2166136261u; // FNV-1a
    for (char c : bytes) {
        hash ^= uchar(c);
        hash *= 16777619u;
    }
    // Clearing the top two bits and setting bit 30 puts the result between 2^30 and 2^31 - 1, so
    // it stays positive as an int32_t and apart from the letter ids.
    return int32_t((hash & 0x3fffffffu) | 0x40000000u);
}

QString localeIdentifierForCode(const QString &code)
{
    QStringList parts = code.split(QLatin1Char('-'));
    for (int i = 1; i < parts.size(); ++i) {
        QString &part = parts[i];
        // Four characters are taken as a script and get one capital; any other part goes to
        // capitals whole. The language in front stays as it came.
        part = part.size() == 4 ? part.left(1).toUpper() + part.mid(1).toLower() : part.toUpper();
    }
    return parts.join(QLatin1Char('_'));
}

bool writeDatabase(const QString &path, QString *error)
{
    QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("Cannot create the folder of %1").arg(path);
        return false;
    }
    // Written beside the destination and renamed over it, so readers never see half a file.
    QTemporaryFile temporary(info.absolutePath() + QStringLiteral("/.languages-XXXXXX"));
    if (!temporary.open()) {
        if (error)
            *error = temporary.errorString();
        return false;
    }
    // Only the unique name is needed from here on, as SQLite opens the file by itself. The object
    // still removes that file at the end of its scope, which cleans up after the early returns.
    temporary.close();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(temporary.fileName().toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    // No rollback journal is needed, since a failed build is thrown away whole. One transaction
    // around all inserts spares a commit for each row.
    bool ok = exec(db,
                   "PRAGMA journal_mode = OFF;"
                   "CREATE TABLE CharactersetsForLanguage (languageId INTEGER PRIMARY KEY, "
                   "localeIdentifier TEXT, name_en TEXT, name_de TEXT, name_fr TEXT, "
                   "characterSet BLOB);"
                   "BEGIN;",
                   error);
    sqlite3_stmt *insert = nullptr;
    // The id is the primary key, so with OR IGNORE the first of two codes with the same id keeps
    // its row and the build goes on.
    if (ok)
        ok = sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO CharactersetsForLanguage "
                                    "VALUES (?, ?, ?, ?, ?, ?)",
                                -1, &insert, nullptr) == SQLITE_OK;
    if (ok) {
        NameTables names;
        FcStrSet *languages = FcGetLangs();
        FcStrList *list = FcStrListCreate(languages);
        while (FcChar8 *raw = FcStrListNext(list)) {
            const QString code = QString::fromUtf8(reinterpret_cast<const char *>(raw));
            const QByteArray field = neededCharacterField(code);
            // A language without a needed character in range gets no row, since a requirement of
            // nothing would be met by every face.
            if (field.isEmpty())
                continue;
            const QByteArray locale = localeIdentifierForCode(code).toUtf8();
            const QByteArray nameEn = names.nameForCode(code, QStringLiteral("en")).toUtf8();
            const QByteArray nameDe = names.nameForCode(code, QStringLiteral("de")).toUtf8();
            const QByteArray nameFr = names.nameForCode(code, QStringLiteral("fr")).toUtf8();
            sqlite3_bind_int(insert, 1, languageIdForCode(code));
            // SQLITE_TRANSIENT makes SQLite copy the bytes, as the arrays end with this turn of
            // the loop.
            sqlite3_bind_text(insert, 2, locale.constData(), int(locale.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, nameEn.constData(), int(nameEn.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, nameDe.constData(), int(nameDe.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, nameFr.constData(), int(nameFr.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 6, field.constData(), int(field.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE) {
                ok = false;
                if (error)
                    *error = QString::fromUtf8(sqlite3_errmsg(db));
                break;
            }
            sqlite3_reset(insert);
        }
        FcStrListDone(list);
        FcStrSetDestroy(languages);
    }
    // The statement goes before the connection, which sqlite3_close would otherwise refuse to
    // close; finalizing null does nothing. The connection is closed before the file gets its final
    // name.
    sqlite3_finalize(insert);
    if (ok)
        ok = exec(db, "COMMIT;", error);
    sqlite3_close(db);
    if (!ok)
        return false;
    QFile::remove(path);
    if (!QFile::rename(temporary.fileName(), path)) {
        if (error)
            *error = QStringLiteral("Cannot move the language database to %1").arg(path);
        return false;
    }
    temporary.setAutoRemove(false);
    return true;
}

QString path()
{
    const QString bundled = Paths::resourcePath(QLatin1String(kFileName));
    if (!bundled.isEmpty() && QFileInfo::exists(bundled))
        return bundled;
    static std::mutex lock;
    // Threads that ask at the same time wait here, so one builds the file and the others find it
    // in the check below.
    std::lock_guard guard(lock);
    const QString made = Paths::cachesDirectory() + QLatin1Char('/') + QLatin1String(kFileName);
    // A file made earlier is used as it is, so a change in fontconfig's languages or in
    // writeDatabase shows only once the cached file is gone.
    if (QFileInfo::exists(made) || writeDatabase(made))
        return made;
    return QString();
}

} // namespace LanguageDatabase
