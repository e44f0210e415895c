#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <mutex>

class DBController;

// Other programs' requests for fonts they miss: filtered by the built-in lists and the
// user's rules, answered by activating a single library match when so set.
class FontQueryController
{
public:
    // One rule: "ignore" ("1"/"0"), "app" (empty: every program), "font" (empty: every font),
    // "active" ("1"/"0").
    using Rule = QMap<QString, QString>;

    static FontQueryController &sharedController();

    // Loads the rules and takes requests from the application's bus endpoint.
    void startHandlingQueries();
    // Takes the default rules and writes them: with `commit` in a transaction of its own,
    // otherwise inside the running one of `db` (the shared library database when null).
    void reloadDefaultRulesAndCommit(bool commit, DBController *db = nullptr);
    void writeRulesToDatabase();
    // Adds the rules of the database at the path (the library's own when empty).
    void addRulesFromDatabaseAndSave(const QString &databasePath = QString());
    QList<Rule> ignoreList() const;
    void setIgnoreList(const QList<Rule> &rules);
    // The name is ignored for one second (programs repeat their requests).
    void addIgnoreOnlyOnce(const QString &name);

    // One request; the reason it was dropped, or empty when it was answered.
    QString _handleFontQueryWithProperties(const QVariantMap &properties, const QString &appName,
                                           const QString &appPath);
    // A request from the bus: the program is found from its process id.
    void handleFontRequest(const QString &fontName, const QString &familyName, qint64 pid);

    static QList<Rule> defaultRules();

private:
    FontQueryController() = default;

    mutable std::mutex m_ignoreListLock;
    QList<Rule> _ignoreList;
    mutable std::mutex m_ignoreOnceLock;
    QStringList _ignoreOnce;
};
