#pragma once
// The login statistics of one font server: every account with its login state and last
// login, sorted by any column, and the export as semicolon-separated Windows-1252 text.

#include "server/admin/vladminrecords.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class VLAdminTransport;

class VLServerStatisticsController
{
public:
    explicit VLServerStatisticsController(VLAdminTransport &transport);

    // Request 800; the list is empty after a failure (shown by the server alert).
    bool reloadStatistics();
    // The rows as the server sent them, for tests and tools.
    void setUsers(std::vector<std::shared_ptr<VLUserWrapper>> users);
    const std::vector<std::shared_ptr<VLUserWrapper>> &users() const { return m_users; }
    std::shared_ptr<VLUserWrapper> userWrapperAtIndex(size_t index) const;

    QString sortIdentifier() const { return m_sortIdentifier; }
    bool sortDescending() const { return m_sortDescending; }
    // Restores the stored sort; a key without a column falls back to the short name.
    void restoreSort(const QStringList &columnIdentifiers);
    void sortUsers();
    // A click on a column header: the same column flips the order, another starts descending.
    void didClickColumn(const QString &identifier);

    enum class StatusColor { Normal, Green, Orange };
    struct Status
    {
        int number = 0;
        QString text;
        StatusColor color = StatusColor::Normal;
    };
    static Status statusOf(const VLUser &user);
    // The text of a cell: "status", "lastLogin" (date and time, empty for 0) or a record key.
    QString cellText(size_t row, const QString &identifier) const;

    // The export's bytes: a header line and a line per row, CRLF between lines.
    QByteArray exportBytes(bool *lossy = nullptr) const;
    // Written atomically; false with the reason when the file cannot be written.
    bool writeExport(const QString &path, QString *error, bool *lossy = nullptr) const;

    // The interval of the automatic reload, at least one second.
    static double clampedInterval(double seconds) { return seconds >= 1.0 ? seconds : 1.0; }

private:
    VLAdminTransport &m_transport;
    std::vector<std::shared_ptr<VLUserWrapper>> m_users;
    QString m_sortIdentifier = QStringLiteral("shortName");
    bool m_sortDescending = false;
};
