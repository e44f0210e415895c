#pragma once

#include "additions/easylock.h"
#include "library/engineaccess.h"
#include "platform/threadstart.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>

class DBController;

// Other programs' requests for fonts they miss: filtered by the built-in lists and the
// user's rules, answered by activating a single library match when so set.
class FontQueryController final : public RequestRulesAccess
{
public:
    // One rule: "ignore" ("1"/"0"), "app" (empty: every program), "font" (empty: every font),
    // "active" ("1"/"0").
    using Rule = RequestRulesAccess::Rule;

    static FontQueryController &sharedController();

    // Loads the rules and takes requests from the application's bus endpoint.
    void startHandlingQueries();
    // Takes the default rules and writes them: with `commit` in a transaction of its own,
    // otherwise inside the running one of `db` (the shared library database when null).
    void reloadDefaultRulesAndCommit(bool commit, DBController *db = nullptr) override;
    void writeRulesToDatabase();
    // Adds the rules of the database at the path (the library's own when empty).
    void addRulesFromDatabaseAndSave(const QString &databasePath = QString()) override;
    QList<Rule> ignoreList() const;
    void setIgnoreList(const QList<Rule> &rules) override;
    // The name is ignored for one second (programs repeat their requests).
    void addIgnoreOnlyOnce(const QString &name);

    // One request; the reason it was dropped, or empty when it was answered.
    QString _handleFontQueryWithProperties(const QVariantMap &properties, const QString &appName,
                                           const QString &appPath, qint64 pid = 0);
    // A request from the bus: handled on a request thread, where the program is found from
    // its process id. Nothing is done when requests are switched off.
    // `done` runs when the request was handled.
    void handleFontRequest(const QString &fontName, const QString &familyName, qint64 pid,
                           std::function<void()> done = {});
    // Waits until the request threads are idle, keeping the caller's event loop turning; false
    // when it is still busy after `milliseconds`. Tests wait on this.
    bool waitForRequests(int milliseconds);

    // A request that waits for the font request window's answer ("request record").
    struct RequestInfos
    {
        std::shared_ptr<EasyLock> thread = EasyLock::lockedLock(); // unlocked: the request ends
        QString path;   // the requesting program
        qint64 pid = 0; // its process, 0 when the bus did not tell
        QString app;    // its name
        QString psName; // the requested name
        bool searchForFullName = false;
    };
    using RequestInfosPtr = std::shared_ptr<RequestInfos>;
    // The font request window takes new requests on the main thread; until one is installed
    // requests that need the user's answer are dropped.
    static void setRequestWindow(std::function<void(const RequestInfosPtr &)> addNewRequest);
    // The request ends: a font of it became active.
    void endRequestWithInfos(const RequestInfosPtr &infos);
    // The user ignored the request: 1 only this time; 2 every font of this program; 3 this
    // font in this program; 4 this font in every program. Types 2 to 4 become a lasting rule.
    void endRequestWithInfosIgnoreType(const RequestInfosPtr &infos, int ignoreType);

    static QList<Rule> defaultRules();

private:
    FontQueryController();

    mutable std::mutex m_ignoreListLock;
    QList<Rule> _ignoreList;
    mutable std::mutex m_ignoreOnceLock;
    QStringList _ignoreOnce;
    static constexpr int kMaximumWaitingRequests = 8;
    // The request threads, off the main thread.
    Threads::WorkerPool m_requestThread;
};
