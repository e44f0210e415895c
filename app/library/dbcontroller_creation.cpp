// Creation of a new library database with its default rows.
#include "library/dbcontroller.h"
#include "library/dbschema.h"

#include "library/engineaccess.h"
#include "additions/systeminfo.h"
#include "additions/unicodedata.h"
#include "library/fontlanguagecontroller.h"
#include "platform/paths.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <sqlite3.h>

namespace {

// Free functions have no translation context of their own, so the context is passed by name here.
// The texts must be filed under "DBController" in the translation files to be found.
QString tr(const char *text)
{
    return QCoreApplication::translate("DBController", text);
}

// Answers a null string when the resource cannot be opened, so a caller cannot tell a missing file
// from an empty one. The bytes are decoded as UTF-8.
QString readResource(const QString &name)
{
    QFile file(Paths::resourcePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Fills charinfo.unicodeName from the Unicode character database; the HTML entity names
// come with "DatabaseInit". One prepared statement in the running transaction.
void fillCharacterNames(sqlite3 *db)
{
    const QByteArray data = UnicodeData::readFile();
    // Without the character data the table keeps the rows it has; no error is reported to the
    // caller.
    if (data.isEmpty())
        return;
    // The upsert leaves htmlName alone in a row that exists already and changes its unicodeName
    // only; a new row starts with an empty htmlName. ON CONFLICT(character) needs a unique index
    // or primary key on that column, otherwise the statement cannot be prepared.
    SqlStatement insert(db, QStringLiteral(
        "INSERT INTO charinfo (character, unicodeName, htmlName) VALUES (?, ?, '') "
        "ON CONFLICT(character) DO UPDATE SET unicodeName = excluded.unicodeName;"));
    if (!insert.isValid()) {
        qWarning("Character names not written: %s",
                 qPrintable(insert.error().toString()));
        return;
    }
    // code;name;category;...;unicode 1 name (field 10);...
    UnicodeData::forEachEntry(data, [&](char32_t code, QByteArrayView name, QByteArrayView line,
                                        qsizetype) {
        if (name.startsWith('<')) {
            // Ranges and controls have no name of their own; a control keeps its old name.
            if (name != QByteArrayView("<control>"))
                return;
            // The nested search finds the second semicolon, the one before field 2, and the eight
            // rounds of the loop move on to the tenth, the one before field 10. In
            // "0007;<control>;Cc;0;BN;;;;;N;BELL;;;;" that leads to "BELL". A line with too few
            // fields ends the loop with -1.
            qsizetype field = line.indexOf(';', line.indexOf(';') + 1);
            for (int i = 2; i < 10 && field >= 0; ++i)
                field = line.indexOf(';', field + 1);
            if (field < 0)
                return;
            const qsizetype fieldEnd = line.indexOf(';', field + 1);
            if (fieldEnd < 0)
                return;
            // The length leaves out the semicolons on both sides. The view still points into
            // `data`, so `data` has to outlive the loop.
            name = line.sliced(field + 1, fieldEnd - field - 1);
            // A control character without an old name is left out rather than having its name
            // overwritten with an empty one.
            if (name.isEmpty())
                return;
        }
        insert.bind(1, qint64(code));
        insert.bind(2, QString::fromLatin1(name));
        if (insert.step() != SQLITE_DONE)
            qWarning("Character name not written: %s", qPrintable(insert.lastError().toString()));
        // The statement must be reset before new values can be bound. This happens after a failed
        // step too, so one bad row does not keep the following ones from being written.
        insert.reset();
    });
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

// Decides between an existing library, which goes on to the update check, and a new one, which is
// built here in one transaction. On the interactive road that transaction is still open on return;
// on the unattended road it is committed here. When the file is not open or cannot be read, the
// result carries an alert and nothing is created.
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

    // From here to the end of the tagging tables everything belongs to one transaction, so an
    // interrupted creation leaves no half-built library behind.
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

    // Serials 1 and 3 are fixed for the smart sets made here, and type 6 marks a smart set. The
    // merge of another library recognises them by exactly these numbers, so they must stay in step
    // with kFirstStartSmartSets.
    executeSqlQuery(QStringLiteral("INSERT INTO sourceItems (serialID, type, title) VALUES (?, ?, ?);"),
                    {1, 6, tr("Activated Fonts")});
    // There is no column list, so the values depend on the column order in kCreateSmartGroupRules.
    executeSqlQuery(QStringLiteral("INSERT INTO smartGroupRules VALUES (1, 100, 0, 1);"));

    // Keeps only the part before the underscore: "de_DE" becomes "de".
    const QString languageCode = QLocale().name().section(QLatin1Char('_'), 0, 0);
    const FontLanguageController &languages = FontLanguageController::sharedController();
    const int languageId = languages.languageIdForLocaleIdentifier(languageCode);
    const QString languageName = languageId > 0 ? languages.nameForLanguageId(languageId)
                                                : QString();
    // When the language is unknown or has no name, serial 3 simply stays unused.
    if (languageId > 0 && !languageName.isEmpty()) {
        executeSqlQuery(QStringLiteral("INSERT INTO sourceItems (serialID, type, title) VALUES (?, ?, ?);"),
                        {3, 6, tr("Language supports %1").arg(languageName)});
        executeSqlQuery(QStringLiteral("INSERT INTO smartGroupRules VALUES (?, ?, 0, ?);"),
                        {3, 1100, qint64(languageId)});
    }
    RequestRulesAccess::current().reloadDefaultRulesAndCommit(false, this);

    // This script has to run before the character names, which are written into charinfo and keep
    // the HTML names it brings.
    executeSqlQuery(readResource(QStringLiteral("DatabaseInit.sql")));
    // Deferring only sets a flag; fillDeferredCharacterNames() does the work later, in the open
    // transaction if there still is one.
    if (m_defersCharacterNames) {
        m_characterNamesPending = true;
    } else if (tableExists(QStringLiteral("charinfo"))) {
        // fillCharacterNames() works on the raw handle, so the lock is taken here for the whole
        // run.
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
    // Both folders are set after the values of the file were copied. The file cannot choose them,
    // since their keys are among the excluded ones.
    defaults.setString(Paths::expandTilde(QStringLiteral("~/Typarium/Font Library")),
                       QStringLiteral("fontFolderLocation"));
    defaults.setString(Paths::expandTilde(QStringLiteral("~/Typarium/Font Downloads")),
                       QStringLiteral("storeFontFolder"));
    defaults.synchronize();
    result.road = FirstStartResult::CreatedUnattended;
    // Read back from the defaults, so it is the value of the file if it held one, else whatever
    // the defaults answer.
    result.openAtLogin = defaults.boolForKey(QStringLiteral("openAtLogin"));
    return result;
}

// Writes the names that checkIfIsFirstStart() put off. Calling it again, or without anything
// pending, does nothing.
void DBController::fillDeferredCharacterNames()
{
    if (!m_characterNamesPending || !isOpen())
        return;
    // Cleared before the work, so the names are tried once per pending request, even if charinfo
    // turns out to be absent.
    m_characterNamesPending = false;
    if (!tableExists(QStringLiteral("charinfo")))
        return;
    // Inside a transaction that is still open (a setup in progress), else in one of its own.
    const bool own = !transactionIsRunning();
    if (own)
        beginTransaction();
    {
        // The inner block releases this lock before the commit below.
        auto guard = lock();
        fillCharacterNames(m_db);
    }
    if (own)
        commitTransaction();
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
    // Data that is not a dictionary gives an empty map and counts as no file.
    const QVariantMap values = UserDefaults::propertyListFromData(file.readAll()).toMap();
    if (values.isEmpty())
        return {};
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!unattendedExcludedKeys().contains(it.key()))
            defaults.setObject(it.value(), it.key());
    // The excluded keys are answered as well. A file holding nothing but "storeFontFolder" sets no
    // default, yet still makes the installation an unattended one.
    return values.keys();
}
