#pragma once
// The font-licence information fields a server offers (count, name, location, comment and
// five custom fields): which are in use, what the custom ones are called and which default
// value each offers. All of it lives in the server's option set; the last valid set is kept
// in the server's cache database so that the answers hold while the server is away.

#include "server/admin/vladmintransport.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <string>
#include <vector>

class SqlBatch;
class SQLiteDB;

namespace VLLicenseInfo {

constexpr int kCount = 1000;
constexpr int kName = 1001;
constexpr int kLocation = 1002;
constexpr int kComment = 1003;
// The order in which a reload fills the rows.
const std::vector<int> &fieldIndexes();
// Sent for a name or default value, the server drops that option.
inline const std::string kDeletionMarker = "DELETE_LICENSE_VALUE_unique_zvksdfhnmsfvasdwqw432";

// Empty for an index that has no such option.
std::string enabledKey(int index);
std::string fieldNameKey(int index);
std::string defaultValueKey(int index);

// The keys kept in the cache, in their order.
const std::vector<std::string> &cachedKeys();
// Replaces the cached table with the values of these keys (absent ones as empty text).
SqlBatch cacheBatch(const std::map<std::string, std::string> &options);
std::map<std::string, std::string> readCache(SQLiteDB &db);

} // namespace VLLicenseInfo

// The answers about the fields, from one option set.
class VLLicenseInfoFields
{
public:
    VLLicenseInfoFields() = default;
    VLLicenseInfoFields(std::map<std::string, std::string> options, bool advancedServer)
        : m_options(std::move(options)), m_advanced(advancedServer)
    {
    }
    bool isEnabled(int index) const;
    static QString defaultName(int index);
    QString name(int index) const;
    QString defaultValue(int index) const;
    const std::map<std::string, std::string> &options() const { return m_options; }

private:
    std::string value(const std::string &key) const;
    std::map<std::string, std::string> m_options;
    bool m_advanced = false;
};

// The rows of the licence-info panel and the edits made in them. Typing is gathered and sent
// once the user pauses, never a request per keystroke.
class VLLicenseInfoEditor : public QObject
{
    Q_OBJECT
public:
    struct Row
    {
        int index = 0;
        bool inUse = false;
        QString name;         // custom fields only
        QString defaultValue;
    };

    explicit VLLicenseInfoEditor(std::shared_ptr<VLAdminTransport> transport, QObject *parent = nullptr);

    // The rows from the data of an option-set reply, answered from fields.
    static Row rowFor(int index, const VLLicenseInfoFields &fields, const std::map<std::string, std::string> &data);

    void nameEdited(int index, const QString &text);
    void defaultValueEdited(int index, const QString &text);
    // Sends the switch at once, then reloads the option set; the row as the reload gave it
    // (null index when the reload failed).
    Row setFieldInUse(int index, bool inUse, const std::function<VLLicenseInfoFields()> &fields);

    // Sends what is waiting now; true when nothing failed.
    bool flush();
    bool hasPendingEdits() const { return !m_pending.empty(); }
    void setDelay(int milliseconds) { m_timer.setInterval(milliseconds); }
    int requestsSent() const { return m_requestsSent; }

signals:
    // Unconnected: for tests, which follow each batch of licence fields sent.
    void sent();

private:
    void queue(const std::string &key, const std::string &value);

    std::shared_ptr<VLAdminTransport> m_transport;
    QTimer m_timer;
    std::map<std::string, std::string> m_pending;
    int m_requestsSent = 0;
};
