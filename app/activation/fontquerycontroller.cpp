/*
 * Takes other programs' requests for fonts they lack and decides whether to drop each one,
 * activate a match or ask the user. A bus call passes through handleFontRequest to a worker of
 * m_requestThread, which identifies the program and runs the filters and the library search. A
 * request for the user becomes a shared RequestInfos that the window receives on the main thread,
 * while the worker blocks on its lock until endRequestWithInfos opens it. The rules live in
 * _ignoreList and are mirrored in the fontRequestRules table; they and the names in _ignoreOnce
 * have a mutex each, since several workers use them.
 */
#include "activation/fontquerycontroller.h"

#include "activation/appleeventscontroller.h"
#include "activation/eventfont.h"
#include "activation/fontcontroller.h"
#include "activation/hostactivation.h"
#include "additions/outsidedata.h"
#include "additions/sqlitedb.h"
#include "additions/stringadditions.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "platform/hostbus.h"
#include "platform/workspace.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <sqlite3.h>

namespace {

// Compared with the whole program name and case-sensitively, so a name that merely contains an
// entry still passes.
const QStringList &appNamesToIgnore()
{
    static const QStringList names{
        "Adobe InDesign", "InDesign", "Adobe Illustrator", "Adobe Illustrator CS2",
        "Adobe Illustrator CS3", "Illustrator CS", "QuarkXPress", "Finder", "FontBook",
        "FontAgent Pro", "Extensis Suitcase", "Suitcase Fusion", "Typarium", "CorelDRAW 11",
        "Dreamweaver", "Flash", "AppleWorks", "BBEdit", "Adobe Media Player"};
    return names;
}

// Exact, case-sensitive matches as well, which is why "System" and "system" are both listed.
const QStringList &psNamesToIgnore()
{
    static const QStringList names{
        "Taipei", "Beijing", "Seoul", "Arvenna-Oblique", "Arvenna-BoldOblique",
        "Courier-Oblique", "Courier-BoldOblique", "InaiMathi", "AdobeInvisFont",
        "DevanagariMT", "GujaratiMT", "CorvaneGurmukhi", "System", "system", "STHeiti"};
    return names;
}

// Values stay text, as they come from a database row, so that a built-in rule and its stored copy
// compare equal and are not listed twice.
FontQueryController::Rule rule(const char *ignore, const char *app, const char *font,
                               const char *active)
{
    return {{QStringLiteral("ignore"), QString::fromLatin1(ignore)},
            {QStringLiteral("app"), QString::fromLatin1(app)},
            {QStringLiteral("font"), QString::fromLatin1(font)},
            {QStringLiteral("active"), QString::fromLatin1(active)}};
}

// Text that is no number counts as 0: "1" and "2" are true, while "0", an empty value and "yes"
// are false.
bool isTrue(const QString &value)
{
    return value.toLongLong() != 0;
}

// Guards requestWindow, which is set from outside while request threads read it.
std::mutex requestWindowLock;
std::function<void(const FontQueryController::RequestInfosPtr &)> requestWindow;

// Without an application object there is no other thread to hand work to, so the caller counts as
// the main thread.
bool onMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

FontQueryController::FontQueryController()
{
    // Each request that waits for the user holds its thread; a few may wait side by side
    // (the font request window lists them), further ones queue.
    m_requestThread.setMaxThreadCount(kMaximumWaitingRequests);
    m_requestThread.setExpiryTimeout(-1);
}

FontQueryController &FontQueryController::sharedController()
{
    static FontQueryController controller;
    return controller;
}

// An empty function uninstalls the window. A request that has already copied the previous one
// still goes there.
void FontQueryController::setRequestWindow(std::function<void(const RequestInfosPtr &)> window)
{
    std::lock_guard guard(requestWindowLock);
    requestWindow = std::move(window);
}

// Opening the lock wakes the thread that waits at the end of _handleFontQueryWithProperties.
// Whoever takes a request off the window's list has to get here first, or that thread stays
// occupied.
void FontQueryController::endRequestWithInfos(const RequestInfosPtr &infos)
{
    if (infos)
        infos->thread->unlock();
}

// The rule is stored before the request ends, so it is in force when the requesting program goes
// on. Type 1 and values outside 2 to 4 store nothing and just end the request.
void FontQueryController::endRequestWithInfosIgnoreType(const RequestInfosPtr &infos,
                                                        int ignoreType)
{
    if (!infos)
        return;
    if (ignoreType >= 2 && ignoreType <= 4) {
        // The empty field is the wildcard: for font F in program A, type 2 stores A with no font,
        // type 3 stores A and F, type 4 stores F with no program.
        const Rule lasting{{QStringLiteral("ignore"), QStringLiteral("1")},
                           {QStringLiteral("app"), ignoreType == 4 ? QString() : infos->app},
                           {QStringLiteral("font"), ignoreType == 2 ? QString() : infos->psName},
                           {QStringLiteral("active"), QStringLiteral("1")}};
        {
            // The lock has to be released before writeRulesToDatabase, which takes it again
            // through ignoreList(); std::mutex is not recursive and the thread would block itself.
            std::lock_guard guard(m_ignoreListLock);
            // One rule per pair of program and font: an earlier one is overwritten in place, so an
            // allowing rule for program A with no font turns into an ignoring one instead of
            // standing beside it.
            const auto same = std::find_if(_ignoreList.begin(), _ignoreList.end(),
                                           [&](const Rule &r) {
                                               return r.value(QStringLiteral("app"))
                                                          == lasting.value(QStringLiteral("app"))
                                                      && r.value(QStringLiteral("font"))
                                                             == lasting.value(QStringLiteral("font"));
                                           });
            if (same != _ignoreList.end())
                *same = lasting;
            else
                _ignoreList.append(lasting);
        }
        writeRulesToDatabase();
    }
    endRequestWithInfos(infos);
}

// An "ignore" of 0 makes an allowing rule: it lets the program through even when
// fontRequestsAllowOther is off.
QList<FontQueryController::Rule> FontQueryController::defaultRules()
{
    return {rule("0", "Photoshop", "", "1"),         rule("0", "ImageReady", "", "1"),
            rule("1", "Safari", "", "1"),            rule("1", "Entourage", "", "1"),
            rule("1", "Microsoft Entourage", "", "1"), rule("1", "Microsoft Outlook", "", "1")};
}

// The rules are loaded before the handler is installed, so the first request already meets the
// user's rules. Without a bus the rules are still loaded, but no requests arrive.
void FontQueryController::startHandlingQueries()
{
    addRulesFromDatabaseAndSave();
    if (HostBus *bus = AppleEventsController::sharedController().bus())
        bus->setFontRequestHandler([this](const QString &fontName, const QString &familyName,
                                          qint64 pid, std::function<void()> done) {
            handleFontRequest(fontName, familyName, pid, std::move(done));
        });
}

// Hands out a copy, so callers can walk through it without holding the lock.
QList<FontQueryController::Rule> FontQueryController::ignoreList() const
{
    std::lock_guard guard(m_ignoreListLock);
    return _ignoreList;
}

// Changes the list in memory only; writeRulesToDatabase makes it last.
void FontQueryController::setIgnoreList(const QList<Rule> &rules)
{
    std::lock_guard guard(m_ignoreListLock);
    _ignoreList = rules;
}

// Replaces the whole table by the list in memory. Deletion and inserts share one transaction, so a
// failure between them does not leave the table half filled.
void FontQueryController::writeRulesToDatabase()
{
    QStringList statements{QStringLiteral("DELETE FROM fontRequestRules;")};
    // The four values go into a single arg() call, which substitutes them in one pass: a program
    // name containing "%3" is not taken for a placeholder.
    for (const Rule &r : ignoreList())
        statements << QStringLiteral("INSERT INTO fontRequestRules (ignore, app, font, active) "
                                     "VALUES (%1, '%2', '%3', %4);")
                          .arg(QString::number(r.value(QStringLiteral("ignore")).toLongLong()),
                               sqlString(r.value(QStringLiteral("app"))),
                               sqlString(r.value(QStringLiteral("font"))),
                               QString::number(r.value(QStringLiteral("active")).toLongLong()));
    DBController::sharedController().executeSqlQueryByAddingTransaction(statements);
}

void FontQueryController::reloadDefaultRulesAndCommit(bool commit, DBController *target)
{
    // The list in memory takes the defaults in each case, also when the rows go to another
    // database.
    setIgnoreList(defaultRules());
    if (commit && !target) {
        writeRulesToDatabase();
        return;
    }
    // These statements run inside the caller's transaction. writeRulesToDatabase would open a
    // second one, which SQLite does not nest.
    DBController &db = target ? *target : DBController::sharedController();
    db.executeSqlQuery(QStringLiteral("DELETE FROM fontRequestRules;"));
    for (const Rule &r : defaultRules())
        db.executeSqlQuery(QStringLiteral("INSERT INTO fontRequestRules (ignore, app, font, "
                                          "active) VALUES (?, ?, ?, ?);"),
                           {r.value(QStringLiteral("ignore")).toLongLong(),
                            r.value(QStringLiteral("app")), r.value(QStringLiteral("font")),
                            r.value(QStringLiteral("active")).toLongLong()});
}

// Merges instead of replacing: rules in memory stay, new ones are appended, and the result is
// written to the shared library database. If the other file can't be opened, no rows arrive and
// the present list is written back.
void FontQueryController::addRulesFromDatabaseAndSave(const QString &databasePath)
{
    SqlRows rows;
    const QString query =
        QStringLiteral("SELECT ignore, app, font, active FROM fontRequestRules;");
    if (databasePath.isEmpty()) {
        DBController::sharedController().queryRows(query, &rows);
    } else {
        // Another library's file: read as data, its triggers and views never run.
        QString why;
        if (const auto other = OutsideDatabase::open(databasePath, {}, &why))
            Sql::query(other->raw(), query, {}, &rows);
    }
    {
        std::lock_guard guard(m_ignoreListLock);
        for (const QStringList &row : std::as_const(rows)) {
            if (row.size() < 4)
                continue;
            const Rule r{{QStringLiteral("ignore"), row[0]}, {QStringLiteral("app"), row[1]},
                         {QStringLiteral("font"), row[2]}, {QStringLiteral("active"), row[3]}};
            // All four fields have to match for a duplicate. Rules for the same program and font
            // that differ in "ignore" are both kept; the ignoring one wins when a request is
            // judged.
            if (!_ignoreList.contains(r))
                _ignoreList.append(r);
        }
    }
    writeRulesToDatabase();
}

// The name is listed before the timer is queued, so a repeat arriving meanwhile is already
// dropped. The program is not recorded: within that second the name is ignored for other programs
// too.
void FontQueryController::addIgnoreOnlyOnce(const QString &name)
{
    {
        std::lock_guard guard(m_ignoreOnceLock);
        _ignoreOnce.append(name);
    }
    // Requests end on their own threads, which run no timers: the second is counted on the
    // main thread, or the name would stay ignored for good.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, name] {
            QTimer::singleShot(1000, QCoreApplication::instance(), [this, name] {
                std::lock_guard guard(m_ignoreOnceLock);
                _ignoreOnce.removeAll(name);
            });
        },
        Qt::QueuedConnection);
}

// Each path runs `done` once: directly on the caller's thread when requests are off or no thread
// was available, otherwise on the request thread. It must therefore be callable from either.
void FontQueryController::handleFontRequest(const QString &fontName, const QString &familyName,
                                            qint64 pid, std::function<void()> done)
{
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Switched off: no program lookup, no thread.
    if (!defaults.boolForKey(QStringLiteral("fontRequestsEnabled"))) {
        if (defaults.boolForKey(QStringLiteral("logAllFontRequestsToConsole")))
            qInfo().noquote() << "ignore request because disabled";
        if (done)
            done();
        return;
    }
    // `done` is captured by copy, since the branch for a failed start still needs it.
    const bool started = m_requestThread.start([this, fontName, familyName, pid, done] {
        // Reading /proc and the desktop entries is slow: here, once per request.
        const QString path = Workspace::programPathOfProcess(pid);
        // For /usr/bin/editor the name is "editor" unless a desktop entry supplies a better one.
        // Rules and built-in lists are compared with this result.
        QString appName = QFileInfo(path).fileName();
        Workspace::DesktopEntry entry;
        if (Workspace::desktopEntryForProcess(pid, path, &entry) && !entry.name.isEmpty())
            appName = entry.name;
        // Empty names are left out, because the handler picks the font name or the family name by
        // the presence of the key.
        QVariantMap properties;
        if (!fontName.isEmpty())
            properties.insert(QStringLiteral("NSFontNameAttribute"), fontName);
        if (!familyName.isEmpty())
            properties.insert(QStringLiteral("NSFontFamilyAttribute"), familyName);
        // Read again here: the request may have queued behind others while the user changed the
        // settings.
        const UserDefaults &defaults = UserDefaults::standardUserDefaults();
        for (const char *key : {"fontRequestsEnabled", "fontRequestsAllowOther",
                                "fontRequestsAutoActivate", "fontRequestsDontShowIfNoFontFound"})
            properties.insert(QLatin1String(key), defaults.boolForKey(QLatin1String(key)));
        const QString reason = _handleFontQueryWithProperties(properties, appName, path, pid);
        if (!reason.isEmpty() && defaults.boolForKey(QStringLiteral("logAllFontRequestsToConsole")))
            qInfo().noquote() << reason;
        if (done)
            done();
    });
    // Unanswered, as when nothing was found: the program that asked is not kept waiting.
    if (!started) {
        qWarning().noquote() << "font request of process" << pid << "not handled: no thread";
        if (done)
            done();
    }
}

// Waits in slices of 10 and checks the deadline after each, so a call with 0 still grants one
// slice.
bool FontQueryController::waitForRequests(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!m_requestThread.waitForDone(10)) {
        if (deadline.hasExpired())
            return false;
        // The request thread may wait for work queued to this thread.
        if (onMainThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the cheap name checks first, then the rules, then the library search, and troubles the user
// last. The returned text serves the log; an empty one also covers a request that ended quietly
// because its matches were unusable.
QString FontQueryController::_handleFontQueryWithProperties(const QVariantMap &properties,
                                                            const QString &appName,
                                                            const QString &appPath, qint64 pid)
{
    if (!properties.value(QStringLiteral("fontRequestsEnabled")).toBool())
        return QStringLiteral("ignore request because disabled");
    if (appName.isEmpty() || appPath.isEmpty())
        return QStringLiteral("ignore request because not from launched application");
    // The font name wins when both were sent; the family name is used only without it.
    const bool fromFamily = !properties.contains(QStringLiteral("NSFontNameAttribute"));
    const QString name = properties
                             .value(fromFamily ? QStringLiteral("NSFontFamilyAttribute")
                                               : QStringLiteral("NSFontNameAttribute"))
                             .toString();
    // Two characters are too few and three pass. This also catches a request that carried no name
    // at all.
    if (name.size() <= 2)
        return QStringLiteral("ignore request because invalid name: %1").arg(name);
    if (name.startsWith(QLatin1String("data:font/")))
        return QStringLiteral("ignore request because name begins with 'data:font/': %1")
            .arg(name);
    if (name.contains(QLatin1String("-ATESynth")))
        return QStringLiteral("ignore request because name contains '-ATESynth': %1").arg(name);
    {
        std::lock_guard guard(m_ignoreOnceLock);
        if (_ignoreOnce.contains(name))
            return QStringLiteral("ignore request because in '_ignoreOnce'");
    }
    if (psNamesToIgnore().contains(name))
        return QStringLiteral("ignore request because in '_psNamesToIgnore'");
    if (appNamesToIgnore().contains(appName))
        return QStringLiteral("ignore request because in '_appNamesToIgnore'");

    // An ignoring rule wins wherever it stands: it ends the loop, while an allowing one lets the
    // search go on. With "allow program A" followed by "ignore font F", F is dropped for A and its
    // other fonts pass.
    bool allowed = false;
    bool ignoredByRule = false;
    {
        std::lock_guard guard(m_ignoreListLock);
        for (const Rule &r : std::as_const(_ignoreList)) {
            const QString font = r.value(QStringLiteral("font"));
            const QString app = r.value(QStringLiteral("app"));
            if (!isTrue(r.value(QStringLiteral("active"))) || (!font.isEmpty() && font != name)
                || (!app.isEmpty() && app != appName))
                continue;
            if (isTrue(r.value(QStringLiteral("ignore")))) {
                ignoredByRule = true;
                break;
            }
            allowed = true;
        }
    }
    if (ignoredByRule) {
        addIgnoreOnlyOnce(name);
        return QStringLiteral("ignore request because in '_ignoreList'");
    }
    // An allowing rule is needed only while requests of other programs are not let in generally.
    if (!allowed && !properties.value(QStringLiteral("fontRequestsAllowOther")).toBool()) {
        addIgnoreOnlyOnce(name);
        return QStringLiteral("ignore request because no rule allows it");
    }

    FontController &engine = FontController::sharedController();
    FontList found = engine.fontsWithPsName(name);
    // PostScript names hold no spaces, so "Some Bold" is searched as a full name too. A family
    // name without a space gets that search only when the first found nothing; a font name without
    // one does not.
    const bool searchForFullName = name.contains(QLatin1Char(' ')) || (fromFamily && found.isEmpty());
    if (searchForFullName)
        found += engine.fontsWithFullName(name);
    FontList usable;
    for (const FontPtr &font : std::as_const(found))
        if (EventFont::fontHasValidContainer(*font) && !font->_isBroken())
            usable.append(font);
    // One active match is enough: the font is already there and nothing needs to be activated.
    for (const FontPtr &font : std::as_const(usable)) {
        if (font->isActive()) {
            addIgnoreOnlyOnce(name);
            return QString();
        }
    }
    // The library knows the font but no copy can be used, so there is nothing to offer and the
    // window stays closed.
    if (!found.isEmpty() && usable.isEmpty()) {
        addIgnoreOnlyOnce(name);
        return QString();
    }
    // Activates without asking only when the choice is unambiguous; with two usable matches the
    // user decides.
    if (usable.size() == 1 && properties.value(QStringLiteral("fontRequestsAutoActivate")).toBool()) {
        const ActivationObjectList objects{ActivationObject(usable.first())};
        const bool started =
            engine.activateContainersFromSystemRequest(objects, true, false, false, false, true);
        // Only a request that an activation answered goes into the request sets.
        if (started && usable.first()->isActive())
            HostActivation::addFontRequestForPath(appPath, objects, false);
        addIgnoreOnlyOnce(name);
        return QString();
    }
    // Matches that were all unusable have returned above, so an empty list means here that nothing
    // was found.
    if (usable.isEmpty() && properties.value(QStringLiteral("fontRequestsDontShowIfNoFontFound")).toBool())
        return QStringLiteral("return because of PREF_KEY_FONTREQUEST_IGNORE_UNKNOWN");

    // The font request window takes the rest and asks the user; the request waits for it.
    std::function<void(const RequestInfosPtr &)> window;
    {
        // Copied out so that the mutex is free during the wait for the user, which has no time
        // limit here; setRequestWindow and other requests need it.
        std::lock_guard guard(requestWindowLock);
        window = requestWindow;
    }
    if (!window) {
        addIgnoreOnlyOnce(name);
        return QStringLiteral("request left to the font request window");
    }
    auto infos = std::make_shared<RequestInfos>();
    infos->path = appPath;
    infos->pid = pid;
    infos->app = appName;
    infos->psName = name;
    infos->searchForFullName = searchForFullName;
    // A worker queues the call, as the window belongs to the main thread. The shared record keeps
    // the lock alive for both sides, whichever lets go first.
    if (onMainThread()) {
        window(infos);
        infos->thread->waitWhileLocked();
    } else {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [window, infos] { window(infos); },
            Qt::QueuedConnection);
        infos->thread->waitWhileLockedFromWorker(false);
    }
    // Counted from the answer, not from the request, so a repeat sent right after it does not open
    // the window again.
    addIgnoreOnlyOnce(name);
    return QString();
}
