/*
 * Finds out which languages a font can write, by comparing the characters it has with the set each
 * language needs. The constructor reads these sets and the language names from a read-only SQLite
 * database into hashes, which the lookups then use; the database is closed again before it
 * returns. Analysing containers runs on several threads, gathers SQL statements in a batch and
 * passes their text to a function of the caller, part by part. After the last part the smart
 * groups are refreshed once, if anything was written.
 */
#include "library/fontlanguagecontroller.h"

#include "library/engineaccess.h"
#include "additions/localization.h"
#include "library/dbcontroller.h"
#include "library/facecharacters.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "library/languagedatabase.h"
#include "library/statementbatch.h"

#include "fontfile/purefont.h"
#include "platform/parallelfor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>

namespace {

// Guards the refresh handler, which may be set on one thread while an analysis copies it on
// another. As a local static it exists from its first use, whichever code comes first.
std::mutex &handlerLock()
{
    static std::mutex lock;
    return lock;
}

std::function<void()> &smartGroupRefreshHandler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

FontLanguageController &FontLanguageController::sharedController()
{
    static FontLanguageController controller;
    return controller;
}

void FontLanguageController::setSmartGroupRefreshHandler(std::function<void()> handler)
{
    // Held only while the handler is exchanged. Analyses work with their own copy, so one that has
    // already taken its copy still calls the old handler.
    std::lock_guard guard(handlerLock());
    smartGroupRefreshHandler() = std::move(handler);
}

// Without a path, or when the database cannot be opened, the tables stay empty: no language is
// then supported by any font, and the menu has no items.
FontLanguageController::FontLanguageController(const QString &databasePath,
                                               const QString &languageSuffix)
{
    const QString path = databasePath.isEmpty() ? LanguageDatabase::path() : databasePath;
    if (path.isEmpty())
        return;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // all the same; closing a null one does nothing.
        sqlite3_close(db);
        return;
    }
    QString suffix = languageSuffix;
    if (suffix.isEmpty())
        suffix = localizedString("short_language", "LocalizableSpecial");
    // The suffix becomes part of a column name, which cannot be bound as a parameter, so only
    // known values may reach the query. Anything else, such as "es", falls back to "en".
    if (suffix != QLatin1String("de") && suffix != QLatin1String("fr"))
        suffix = QStringLiteral("en");
    const QByteArray sql = QStringLiteral("SELECT languageId, localeIdentifier, name_%1, "
                                          "characterSet FROM CharactersetsForLanguage")
                               .arg(suffix)
                               .toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const int id = sqlite3_column_int(statement, 0);
            const auto *locale = reinterpret_cast<const char *>(sqlite3_column_text(statement, 1));
            const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(statement, 2));
            const void *blob = sqlite3_column_blob(statement, 3);
            // Asked for after the blob itself, so that the size belongs to the value in the form
            // just fetched.
            const int size = sqlite3_column_bytes(statement, 3);
            // A row lacking its locale, name or characters is left out of all four tables, which
            // keeps them in step with each other.
            if (!locale || !name || !blob || size <= 0)
                continue;
            const QString nameText = QString::fromUtf8(name);
            _nameForLanguageId.insert(id, nameText);
            // A deep copy, needed because SQLite's pointer is valid only until the next step.
            _dataForLanguageId.insert(id, QByteArray(static_cast<const char *>(blob), size));
            _languageIdForName.insert(nameText, id);
            _languageIdForLocaleIdentifier.insert(QString::fromUtf8(locale), id);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

QString FontLanguageController::supportedLanguagesAsStringForLanguageIds(
    const QSet<int> &languageIds) const
{
    // Ids without a name are dropped silently. A QSet has no fixed order, so sorting is what makes
    // the text the same each time.
    QStringList names;
    for (int id : languageIds) {
        const QString name = _nameForLanguageId.value(id);
        if (!name.isEmpty())
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    return names.join(QStringLiteral(", "));
}

// Turns the bit field back into text. Each bit stands for one code point, the lowest bit of a byte
// first: bit 1 of byte 8 is 8 * 8 + 1 = 65, the letter A. An unknown id has an empty field and
// gives an empty string.
QString FontLanguageController::neededCharactersForLanguageId(int languageId) const
{
    const QByteArray field = _dataForLanguageId.value(languageId);
    QString text;
    for (qsizetype byte = 0; byte < field.size(); ++byte) {
        const uchar bits = uchar(field[byte]);
        // A byte of zero ends the loop at once, which makes the long empty stretches of a field
        // cheap.
        for (int bit = 0; bits && bit < 8; ++bit) {
            const char32_t c = char32_t(byte * 8 + bit);
            // Line feed and carriage return are left out even when their bits are set.
            if ((bits & (1u << bit)) && c != 10 && c != 13)
                text += QString::fromUcs4(&c, 1);
        }
    }
    return text;
}

QList<QPair<QString, int>> FontLanguageController::languagesMenuItems() const
{
    QList<QPair<QString, int>> items;
    for (auto it = _languageIdForName.cbegin(); it != _languageIdForName.cend(); ++it)
        if (it.value() != 0)
            items.append({it.key(), it.value()});
    std::sort(items.begin(), items.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    return items;
}

QList<QVariantMap> FontLanguageController::languageInfosForSmartGroupCriteria() const
{
    QList<QVariantMap> infos;
    for (const auto &item : languagesMenuItems())
        infos.append({{QStringLiteral("name"), item.first}, {QStringLiteral("id"), item.second}});
    // The items arrive sorted with regard to case; the stable sort keeps that order for names that
    // differ in case alone.
    std::stable_sort(infos.begin(), infos.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return a.value(QStringLiteral("name")).toString().compare(
                   b.value(QStringLiteral("name")).toString(), Qt::CaseInsensitive) < 0;
    });
    return infos;
}

QSet<int> FontLanguageController::supportedLanguageIdsForValidCharacters(
    const QByteArray &validCharactersField) const
{
    // A font without a character field supports nothing; returning early also keeps it from being
    // compared with every language.
    QSet<int> ids;
    if (validCharactersField.isEmpty())
        return ids;
    for (auto it = _dataForLanguageId.cbegin(); it != _dataForLanguageId.cend(); ++it)
        if (FaceCharacters::fieldContainsField(validCharactersField, it.value()))
            ids.insert(it.key());
    return ids;
}

void FontLanguageController::_updateSupportedLanguageIdsAndOpentypeFeaturesForFont(
    Font &font, const PureFont &pure, StatementBatch *updateQuery) const
{
    // Languages and layout features are set in one call, so both come from the same reading of the
    // font.
    const QSet<int> ids =
        supportedLanguageIdsForValidCharacters(FaceCharacters::validCharactersField(font, pure));
    font._setSupportedLanguageIds(ids, pure.opentypeFeatures(), pure.aatFeatures(), updateQuery);
}

bool FontLanguageController::updateSupportedLanguageIdsAndOpentypeFeaturesForContainers(
    const FontContainerList &containers, const std::function<bool(const QString &)> &execute,
    const std::function<void()> &refreshSmartGroups, const std::atomic_bool *stop, bool readersInBackground) const
{
    // One analysis at a time (the start's and an import's): a container is read once, and a
    // later run skips what an earlier one read.
    static std::mutex analysisLock;
    // The lock is shared by all instances and taken before the pending containers are chosen.
    // Choosing them first would let a waiting run read again what the run before it has just done.
    std::lock_guard analysing(analysisLock);
    FontContainerList pending;
    for (const FontContainerPtr &container : containers)
        if (container && !container->hasSupportedLanguageInfoAndOpentypeFeatures())
            pending.append(container);
    // The writer holds the database, which the main thread may wait for: only the other
    // readers give way to every other thread (a thread cannot take its priority back).
    const std::thread::id writer = std::this_thread::get_id();
    // Written a part at a time: the statements of a whole library's faces run to tens of
    // megabytes of text.
    constexpr qsizetype kContainersAWrite = 20000;
    bool wrote = false;
    // 45000 pending containers make three rounds, of 20000, 20000 and 5000. Each round has its own
    // batch, so its statements are freed before the next one begins.
    for (qsizetype first = 0; first < pending.size(); first += kContainersAWrite) {
        const qsizetype count = std::min(kContainersAWrite, pending.size() - first);
        StatementBatch batch;
        forEachOnThreads(
            count,
            [&](qsizetype i) {
                if (std::this_thread::get_id() != writer) {
                    if (readersInBackground) {
                        // Being thread_local, the initialiser runs once per thread, however many
                        // containers that thread takes.
                        thread_local bool inBackground = Threads::runAsBackgroundWork();
                        (void)inBackground;
                    }
                    // A reader's heap keeps what the files it read left free at its top: it
                    // goes back as the reader ends.
                    struct HeapTopGiver
                    {
                        ~HeapTopGiver() { Threads::giveBackFreeHeapTop(); }
                    };
                    thread_local HeapTopGiver giver;
                    (void)giver;
                }
                // A stop is looked at before each container: one already being read is finished,
                // the rest are passed over, and what was gathered until then is still written
                // below.
                if (!stop || !stop->load())
                    pending.at(first + i)->_updateSupportedLanguageIdsAndOpentypeFeaturesToQuery(&batch);
            },
            kMaximumConcurrentOperations);
        Threads::giveBackFreeHeapTop();
        const QString text = batch.text();
        // Nothing to write, as after a stop or when no container gave a statement: no query is
        // run, and this round alone causes no refresh.
        if (text.isEmpty())
            continue;
        wrote = true;
        if (execute)
            execute(text);
    }
    if (!wrote)
        return false;
    // Once for all parts and only after the last, so the smart groups are worked out from the
    // complete result.
    if (refreshSmartGroups)
        refreshSmartGroups();
    return true;
}

bool FontLanguageController::updateSupportedLanguageIdsAndOpentypeFeaturesForAllFontsOnServer(
    const std::atomic_bool *stop)
{
    // Mostly every container has been analysed: only the others are copied out.
    const FontContainerList pending =
        EngineAccess::current().allContainersWhere([](const FontContainer &container) {
            return !container.hasSupportedLanguageInfoAndOpentypeFeatures();
        });
    std::function<void()> handler;
    {
        std::lock_guard guard(handlerLock());
        // Copied under the lock and called without it, so a handler may itself set a new one
        // without a deadlock.
        handler = smartGroupRefreshHandler();
    }
    return updateSupportedLanguageIdsAndOpentypeFeaturesForContainers(
        pending,
        [](const QString &text) {
            return DBController::sharedController().executeSqlQueryByAddingTransaction(text);
        },
        [handler] {
            // Queued, never waited for: the main thread may be waiting for this analysis.
            if (handler && QCoreApplication::instance())
                QMetaObject::invokeMethod(QCoreApplication::instance(), handler, Qt::QueuedConnection);
        },
        stop, true);
}

bool FontLanguageController::updateSupportedLanguageIdsAndOpentypeFeaturesForLibraryContainers(
    const FontContainerList &containers) const
{
    std::function<void()> handler;
    {
        std::lock_guard guard(handlerLock());
        handler = smartGroupRefreshHandler();
    }
    // On the main thread, or without an application object, the handler runs at once and is done
    // before this call returns. From a worker it is queued to the application's thread, so the
    // smart groups may still be old when the worker goes on.
    auto refresh = [handler] {
        if (!handler)
            return;
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            handler();
        else // never waited for: a quit may be waiting for this worker
            QMetaObject::invokeMethod(app, handler, Qt::QueuedConnection);
    };
    return updateSupportedLanguageIdsAndOpentypeFeaturesForContainers(
        containers,
        [](const QString &text) {
            return DBController::sharedController().executeSqlQueryByAddingTransaction(text);
        },
        refresh);
}
