// Creation of a new library database with its default rows.
#include "library/dbcontroller.h"
#include "library/dbschema.h"

#include "activation/fontquerycontroller.h"
#include "additions/systeminfo.h"
#include "library/fontlanguagecontroller.h"
#include "platform/paths.h"
#include "shell/userdefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <sqlite3.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DBController", text);
}

QString readResource(const QString &name)
{
    QFile file(Paths::resourcePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Debian's copy of the Unicode character database.
constexpr char kUnicodeDataPath[] = "/usr/share/unicode/UnicodeData.txt";

// Fills charinfo.unicodeName from the Unicode character database; the HTML entity names
// come with "DatabaseInit". One prepared statement in the running transaction.
void fillCharacterNames(sqlite3 *db)
{
    QFile file(QString::fromLatin1(kUnicodeDataPath));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Character names not available: %s is missing", kUnicodeDataPath);
        return;
    }
    SqlStatement insert(db, QStringLiteral(
        "INSERT INTO charinfo (character, unicodeName, htmlName) VALUES (?, ?, '') "
        "ON CONFLICT(character) DO UPDATE SET unicodeName = excluded.unicodeName;"));
    if (!insert.isValid()) {
        qWarning("Character names not written: %s",
                 qPrintable(insert.error().toString()));
        return;
    }
    const QByteArray data = file.readAll();
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        const QByteArrayView line(data.constData() + start, end - start);
        start = end + 1;
        // code;name;category;...;unicode 1 name (field 10);...
        const qsizetype first = line.indexOf(';');
        if (first <= 0)
            continue;
        const qsizetype second = line.indexOf(';', first + 1);
        if (second < 0)
            continue;
        bool ok = false;
        const qint64 code = line.first(first).toLongLong(&ok, 16);
        if (!ok)
            continue;
        QByteArrayView name = line.sliced(first + 1, second - first - 1);
        if (name.startsWith('<')) {
            // Ranges and controls have no name of their own; a control keeps its old name.
            if (name != QByteArrayView("<control>"))
                continue;
            qsizetype field = second;
            for (int i = 2; i < 10 && field >= 0; ++i)
                field = line.indexOf(';', field + 1);
            if (field < 0)
                continue;
            const qsizetype fieldEnd = line.indexOf(';', field + 1);
            if (fieldEnd < 0)
                continue;
            name = line.sliced(field + 1, fieldEnd - field - 1);
            if (name.isEmpty())
                continue;
        }
        insert.bind(1, code);
        insert.bind(2, QString::fromLatin1(name));
        if (insert.step() != SQLITE_DONE)
            qWarning("Character name not written: %s", qPrintable(insert.lastError().toString()));
        insert.reset();
    }
}

// Keys of an unattended installation that belong to this computer, not to the file.
const QStringList &unattendedExcludedKeys()
{
    static const QStringList keys = {
        QStringLiteral("storeFontFolder"), QStringLiteral("fontFolderLocation"),
        QStringLiteral("LauncherIsRegistered"),
        QStringLiteral("normalFontFileMetadataImporterInstalled"),
        QStringLiteral("standardApplicationSetsInstalled"),
        QStringLiteral("startedFromInternalLauncher"),
        QStringLiteral("oldDatabaseFormatUpgraded")};
    return keys;
}

} // namespace

DBController::FirstStartResult DBController::checkIfIsFirstStart()
{
    FirstStartResult result;
    if (!isOpen()) {
        result.alertTitle = m_openError.title;
        result.alertMessage = m_openError.message;
        return result;
    }
    // A file we cannot read now (busy, damaged) is neither new nor old.
    SqlError error;
    const bool hasContainers = tableExists(QStringLiteral("containers"), &error);
    if (error.isError()) {
        result.alertTitle = tr("Error");
        result.alertMessage = tr("The database could not be read (%1). Please quit other "
                                 "programs that use it and start Typarium again.")
                                  .arg(error.toString());
        result.sqlError = error;
        return result;
    }
    if (hasContainers)
        return _updateDatabaseIfNeeded();

    // A file of an older format without containers starts over.
    if (tableExists(QStringLiteral("fonts")))
        executeSqlQueryByAddingTransaction(
            QStringLiteral("DROP TABLE fonts;\nDROP TABLE versionInfo;\n"));

    beginTransaction();
    executeSqlQuery(QString::fromLatin1(DBSchema::kCreateVersionInfo));
    executeSqlQuery(QString::fromLatin1(DBSchema::kInsertVersionInfo),
                    {appShortVersion(), appBundleVersion(), DBSchema::kFeaturesGeneration});
    for (const char *create : {DBSchema::kCreateFonts, DBSchema::kCreateSourceItems,
                               DBSchema::kCreateContainers, DBSchema::kCreateSetContainers,
                               DBSchema::kCreateSmartGroupRules, DBSchema::kCreateLastImported,
                               DBSchema::kCreateApplicationSetPaths,
                               DBSchema::kCreateFontRequestRules})
        executeSqlQuery(QString::fromLatin1(create));
    executeSqlQuery(QString::fromLatin1(DBSchema::kCreateIndexes));

    executeSqlQuery(QStringLiteral("INSERT INTO sourceItems (serialID, type, title) VALUES (?, ?, ?);"),
                    {1, 6, tr("Activated Fonts")});
    executeSqlQuery(QStringLiteral("INSERT INTO smartGroupRules VALUES (1, 100, 0, 1);"));

    const QString languageCode = QLocale().name().section(QLatin1Char('_'), 0, 0);
    const FontLanguageController &languages = FontLanguageController::sharedController();
    const int languageId = languages.languageIdForLocaleIdentifier(languageCode);
    const QString languageName = languageId > 0 ? languages.nameForLanguageId(languageId)
                                                : QString();
    if (languageId > 0 && !languageName.isEmpty()) {
        executeSqlQuery(QStringLiteral("INSERT INTO sourceItems (serialID, type, title) VALUES (?, ?, ?);"),
                        {3, 6, tr("Language supports %1").arg(languageName)});
        executeSqlQuery(QStringLiteral("INSERT INTO smartGroupRules VALUES (?, ?, 0, ?);"),
                        {3, 1100, qint64(languageId)});
    }
    FontQueryController::sharedController().reloadDefaultRulesAndCommit(false, this);

    executeSqlQuery(readResource(QStringLiteral("DatabaseInit.sql")));
    if (tableExists(QStringLiteral("charinfo"))) {
        auto guard = lock();
        fillCharacterNames(m_db);
    }

    for (const char *create : {DBSchema::kCreateTaggingUsages, DBSchema::kCreateTaggingThemes,
                               DBSchema::kCreateTaggingCategories})
        executeSqlQuery(QString::fromLatin1(create));
    executeSqlQuery(readResource(QStringLiteral("LocalizedTaggingDatabaseInit.sql")));

    const QStringList unattended = unattendedDefaults();
    if (unattended.isEmpty()) {
        // The setup assistant runs inside the open transaction; the shell commits it.
        result.road = FirstStartResult::Created;
        return result;
    }
    commitTransaction();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setString(Paths::expandTilde(QStringLiteral("~/Typarium/Font Library")),
                       QStringLiteral("fontFolderLocation"));
    defaults.setString(Paths::expandTilde(QStringLiteral("~/Typarium/Font Downloads")),
                       QStringLiteral("storeFontFolder"));
    defaults.synchronize();
    result.road = FirstStartResult::CreatedUnattended;
    result.openAtLogin = defaults.boolForKey(QStringLiteral("openAtLogin"));
    return result;
}

// Copies the values of "unattended.plist" into the user defaults; answers the keys the file
// held (none when there is no such file).
QStringList DBController::unattendedDefaults()
{
    if (m_unattendedPlistPath.isEmpty())
        return {};
    QFile file(m_unattendedPlistPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QVariantMap values = UserDefaults::propertyListFromData(file.readAll()).toMap();
    if (values.isEmpty())
        return {};
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!unattendedExcludedKeys().contains(it.key()))
            defaults.setObject(it.value(), it.key());
    return values.keys();
}
