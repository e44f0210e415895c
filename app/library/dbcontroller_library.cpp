// The library model's side of the database: loading every container and face, the file
// bookmarks, the vendor table, the faces of a family and the removal of containers.
#include "library/dbcontroller.h"

#include "library/engineaccess.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "fontfile/fontformatfilter.h"
#include "fontfile/purefontcontroller.h"
#include "library/filebookmark.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "library/rowvalues.h"
#include "library/storedtexts.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstring>
#include <vector>

namespace {

// Runs one query and hands every row to the handler as column texts, without copies.
template <typename Handler>
bool forEachRow(sqlite3 *db, const char *sql, Handler handler)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        qWarning().noquote() << QStringLiteral("SQLiteError: %1: %2")
                                    .arg(sqlite3_extended_errcode(db))
                                    .arg(QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    const int columns = sqlite3_column_count(statement);
    std::vector<const char *> values(size_t(std::max(columns, 1)));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const int count = sqlite3_data_count(statement);
        for (int i = 0; i < count; ++i)
            values[size_t(i)] = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
        handler(values.data(), count);
    }
    if (rc != SQLITE_DONE)
        qWarning().noquote() << QStringLiteral("SQLiteError: %1: %2")
                                    .arg(sqlite3_extended_errcode(db))
                                    .arg(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

// The format column of a container row, and the text of the OpenType PostScript format.
constexpr int kContainerFormatColumn = 4;
constexpr int kLanguageInfoColumn = 30; // hasLanguageSupportInfo
const char kOpenTypeCFFFormatText[] = "3";
static_assert(kFormatOpenTypeCFF == 3 && kFormatTrueTypeCollection == 8);

bool isCFFCollectionStoredAsTrueType(const char *const *values)
{
    const char *format = values[kContainerFormatColumn];
    const char *path = values[2];
    return format && path && *path && std::strcmp(format, "8") == 0
           && PureFontController::isCollectionOfCFFFaces(path);
}

QString idList(const QList<std::shared_ptr<FontContainer>> &containers)
{
    QString ids;
    for (const FontContainerPtr &container : containers)
        ids += QStringLiteral(",%1").arg(container->containerID());
    return ids;
}

} // namespace

bool DBController::_readAllFontsFromDB(FontList *fonts, FontContainerList *containers)
{
    std::lock_guard guard(m_databaseLock);
    if (!m_db)
        return false;
    const QByteArray containersQuery =
        QStringLiteral("SELECT * FROM containers WHERE format <= %1 ORDER BY containerID ASC;")
            .arg(FontContainer::kHighestKnownFormat)
            .toUtf8();
    RowValues::TextPool pool;
    // Collections of CFF faces stored as TrueType collections (by older releases) are read
    // as OpenType PostScript and stored so. Checked at every load, which reads these rows
    // anyway: a file that was offline is put right once it is back.
    QList<qint64> cffCollections;
    // Containers stored as analysed with the old mark 2, which earlier imports wrote unanalysed.
    QSet<quint64> claimedAnalysed;
    pool.textSource = StoredTexts::sourceForDatabase(m_databasePath);
    bool ok = forEachRow(m_db, containersQuery.constData(),
                         [containers, &pool, &cffCollections, &claimedAnalysed](const char *const *values, int count) {
        if (count < FontContainer::kMinimumColumnCount) {
            qWarning().noquote() << QStringLiteral("Invalid column-count for FontContainer: %1 / %2")
                                        .arg(count)
                                        .arg(FontContainer::kMinimumColumnCount);
            return;
        }
        if (values[kLanguageInfoColumn] && std::strcmp(values[kLanguageInfoColumn], "2") == 0)
            claimedAnalysed.insert(QByteArray(values[0]).toULongLong());
        if (isCFFCollectionStoredAsTrueType(values)) {
            std::vector<const char *> corrected(values, values + count);
            corrected[kContainerFormatColumn] = kOpenTypeCFFFormatText;
            cffCollections.append(QByteArray(values[0]).toLongLong());
            containers->append(FontContainer::containerFromPlainArray(corrected.data(), count, &pool));
            return;
        }
        containers->append(FontContainer::containerFromPlainArray(values, count, &pool));
    });
    _storeCFFCollectionFormat(cffCollections);
    ok = forEachRow(m_db, "SELECT *, ROWID FROM fonts ORDER BY containerID ASC;",
                    [fonts, &pool](const char *const *values, int count) {
        if (count < Font::kRowValueCount) {
            qWarning().noquote() << QStringLiteral("Invalid column-count for Font: %1 / %2")
                                        .arg(count)
                                        .arg(Font::kRowValueCount);
            return;
        }
        fonts->append(Font::fontFromPlainArray(values, count, &pool));
    }) && ok;
    _mendFamilyNames(*fonts, *containers);
    _mendLanguageInfo(*fonts, *containers, claimedAnalysed);
    return ok;
}

void DBController::_mendLanguageInfo(const FontList &fonts, const FontContainerList &containers,
                                     const QSet<quint64> &claimedAnalysed)
{
    // Earlier releases wrote imported containers as analysed (2) for their languages before
    // any analysis ran, so their faces never got one. A container so marked whose faces all
    // lack languages is analysed again at this start. The analysis marks what it read with 3,
    // so a face that truly supports none (a symbol font) is not read again at the next start.
    // Both lists are in containerID order.
    if (claimedAnalysed.isEmpty())
        return;
    auto font = fonts.begin();
    for (const FontContainerPtr &container : containers) {
        const quint64 id = container->containerID();
        if (!claimedAnalysed.contains(id))
            continue;
        while (font != fonts.end() && (*font)->containerID() < id)
            ++font;
        if (!container->hasSupportedLanguageInfoAndOpentypeFeatures()
            || (container->isOnServer() && container->infoIsFromServerAndNotFromImport()))
            continue;
        bool hasFaces = false;
        bool anyLanguage = false;
        for (auto face = font; face != fonts.end() && (*face)->containerID() == id; ++face) {
            hasFaces = true;
            anyLanguage = anyLanguage || !(*face)->supportedLanguageIds().isEmpty();
        }
        if (hasFaces && !anyLanguage)
            container->_forgetSupportedLanguageInfo();
    }
}

void DBController::_mendFamilyNames(const FontList &fonts, const FontContainerList &containers)
{
    // Faces whose family was named only in the Windows records were stored without a family
    // (the container kept it as its Windows family). They get that family, once: the rows
    // are written back. Looked at only for the few faces without a family.
    QList<QPair<qint64, QString>> mended;
    for (const FontPtr &font : fonts) {
        if (!font->_familyNameValue().isEmpty())
            continue;
        const quint64 id = font->containerID();
        const auto it = std::lower_bound(containers.begin(), containers.end(), id,
                                         [](const FontContainerPtr &c, quint64 wanted) {
                                             return c->containerID() < wanted;
                                         });
        if (it == containers.end() || (*it)->containerID() != id)
            continue;
        const QString family = (*it)->windowsFamily();
        if (family.isEmpty())
            continue;
        font->_mendFamilyName(family);
        mended.append({qint64(font->rowID()), family});
    }
    if (mended.isEmpty())
        return;
    Transaction transaction(*this);
    if (!transaction.isActive())
        return;
    for (const auto &[rowID, family] : std::as_const(mended))
        executeSqlQuery(QStringLiteral("UPDATE fonts SET familyName = ? WHERE ROWID = ?;"),
                        {family, rowID});
    transaction.commit();
}

void DBController::_loadAllFontsFromDB(EngineAccess *engine)
{
    FontList fonts;
    FontContainerList containers;
    const bool read = _readAllFontsFromDB(&fonts, &containers);
    m_lastLoadFailed = !read;
    if (!read)
        qWarning() << "The library could not be read completely";
    // The database lock is released before the engine takes its own locks.
    EngineAccess &target = engine ? *engine : EngineAccess::current();
    target._addInitialFonts(std::move(fonts), containers);
}

int DBController::saveAliasForContainer(const FontContainer &container)
{
    if (!isOpen() || container.isInSystemFolder() || container.isOnServer())
        return 0;
    const std::optional<FileBookmark> bookmark = FileBookmark::bookmarkForPath(container.path());
    if (!bookmark)
        return 0;
    const QByteArray data = bookmark->data();
    SqlError error;
    executeSqlQuery(QStringLiteral("UPDATE containers SET alias = NULL, bookmarkData = ? "
                                   "WHERE containerID = ?"),
                    {data, qint64(container.containerID())}, &error);
    return error.isError() ? 0 : int(data.size());
}

QString DBController::pathTraversingAliasForContainer(const FontContainer &container)
{
    if (!isOpen() || container.isInSystemFolder() || container.isOnServer())
        return QString();
    std::lock_guard guard(m_databaseLock);
    SqlStatement statement(m_db, QStringLiteral("SELECT bookmarkData, alias FROM containers "
                                                "WHERE containerID = ? LIMIT 1"));
    if (!statement.isValid())
        return QString();
    statement.bind(1, qint64(container.containerID()));
    if (statement.step() != SQLITE_ROW)
        return QString();
    // Alias records and bookmarks of a Mac cannot be resolved here and read as absent.
    const std::optional<FileBookmark> bookmark = FileBookmark::fromData(statement.blob(0));
    if (!bookmark)
        return QString();
    const std::optional<QString> path = bookmark->resolvedPath();
    if (!path)
        return QString();
    // Database lock first, then the engine's: the order of the whole application.
    if (EngineAccess::current().containerForPath(*path))
        return QString();
    return *path;
}

void DBController::getVendorDictionary(QHash<quint32, QString> *vendors)
{
    std::lock_guard guard(m_databaseLock);
    if (!m_db)
        return;
    const QString unknown = localizedString("Unknown");
    vendors->insert(0, unknown);
    m_vendorMenu.clear();
    m_vendorMenu.append({unknown, 0, false});
    m_vendorMenu.append({QString(), 0, true});
    forEachRow(m_db, "SELECT * FROM vendorinfo ORDER BY vendorName COLLATE NOCASE;",
               [this, vendors](const char *const *values, int count) {
        if (count < 2 || !values[0] || !values[1])
            return;
        const QString name = QString::fromUtf8(values[1]);
        if (name.isEmpty())
            return;
        const quint32 code = quint32(QByteArray(values[0]).toLongLong());
        m_vendorMenu.append({name, code, false});
        vendors->insert(code, name);
    });
}

QList<VendorMenuItem> DBController::vendorMenu() const
{
    std::lock_guard guard(const_cast<std::recursive_mutex &>(m_databaseLock));
    return m_vendorMenu;
}

FontList DBController::fontsWithFamilyName(const QString &familyName)
{
    FontList result;
    if (!isOpen())
        return result;
    SqlRows rows;
    std::lock_guard guard(m_databaseLock);
    if (!queryRows(QStringLiteral("SELECT DISTINCT containerID FROM fonts where familyName = ?;"),
                   {familyName}, &rows))
        return result;
    EngineAccess &engine = EngineAccess::current();
    for (const QStringList &row : std::as_const(rows)) {
        const FontContainerPtr container = engine.containerWithContainerID(row.value(0).toULongLong());
        if (!container)
            continue;
        for (const FontPtr &font : container->fonts())
            if (!font->_isBroken() && font->family() == familyName)
                result.append(font);
    }
    return result;
}

FontContainerList DBController::_lastImportedPaths()
{
    FontContainerList result;
    SqlRows rows;
    std::lock_guard guard(m_databaseLock);
    if (!isOpen() || !queryRows(QStringLiteral("SELECT * FROM lastImported;"), &rows))
        return result;
    EngineAccess &engine = EngineAccess::current();
    for (const QStringList &row : std::as_const(rows))
        if (const FontContainerPtr container = engine.containerWithContainerID(row.value(0).toULongLong()))
            result.append(container);
    return result;
}

void DBController::removeContainerFromDatabaseAndMetadata(const FontContainer &container)
{
    const qint64 id = qint64(container.containerID());
    for (const char *table : {"setContainers", "lastImported", "containers", "fonts"})
        executeSqlQuery(QStringLiteral("DELETE FROM %1 WHERE containerID = %2;")
                            .arg(QLatin1String(table))
                            .arg(id));
    QFile::remove(EngineAccess::current().metadataCacheFolder()
                  + QStringLiteral("/%1.tpxfont").arg(id));
}

void DBController::removeContainersFromDatabaseAndMetadata(const FontContainerList &containers)
{
    if (containers.isEmpty())
        return;
    if (containers.size() == 1) {
        removeContainerFromDatabaseAndMetadata(*containers.first());
        return;
    }
    QSet<QString> fileNames;
    for (const FontContainerPtr &container : containers)
        fileNames.insert(QStringLiteral("%1.tpxfont").arg(container->containerID()));
    const QDir folder(EngineAccess::current().metadataCacheFolder());
    for (const QString &name : folder.entryList(QDir::Files))
        if (fileNames.contains(name))
            QFile::remove(folder.filePath(name));

    const QString ids = idList(containers);
    QString batch;
    for (const char *table : {"setContainers", "lastImported", "containers", "fonts"})
        batch += QStringLiteral("DELETE FROM %1 WHERE containerID IN (0%2);\n")
                     .arg(QLatin1String(table), ids);
    executeSqlQueryByAddingTransaction(batch);
}
