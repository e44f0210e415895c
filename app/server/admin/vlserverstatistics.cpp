#include "server/admin/vlserverstatistics.h"

#include "additions/dateadditions.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "additions/textencodings.h"
#include "additions/userdefaults.h"
#include "server/admin/vladmintransport.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"

#include <QSaveFile>

#include <algorithm>

namespace {

const QString kSortIdentifierKey = QStringLiteral("SERVER_STATISTICS_SORT_IDENTIFIER");
const QString kSortDescendingKey = QStringLiteral("SERVER_STATISTICS_SORT_DESCENDING");

int compareBy(const VLUser &a, const VLUser &b, const QString &key)
{
    const QByteArray name = key.toUtf8();
    if (const int order = compareRecordTexts(a, b, name.constData()))
        return order;
    for (const char *tie : {"shortName", "machineName", "OSUsername"})
        if (const int order = compareRecordTexts(a, b, tie))
            return order;
    return 0;
}

// A field a spreadsheet would read as a formula starts with a quote mark instead.
QString neutralised(const QString &text)
{
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.front()))
        return QLatin1Char('\'') + text;
    return text;
}

QString quoted(const QString &text)
{
    return csvString(neutralised(text));
}

} // namespace

VLServerStatisticsController::VLServerStatisticsController(VLAdminTransport &transport) : m_transport(transport) {}

bool VLServerStatisticsController::reloadStatistics()
{
    m_users.clear();
    VLXMLCreator request(800, m_transport.clientInformation());
    const auto reply = m_transport.send(request);
    if (!reply || reply->statusCode() != 1) {
        m_transport.showFailure(reply);
        return false;
    }
    for (const auto &user : reply->data()->users())
        if (user)
            m_users.push_back(VLUserWrapper::wrapperWithUser(user));
    sortUsers();
    return true;
}

void VLServerStatisticsController::setUsers(std::vector<std::shared_ptr<VLUserWrapper>> users)
{
    m_users = std::move(users);
    sortUsers();
}

std::shared_ptr<VLUserWrapper> VLServerStatisticsController::userWrapperAtIndex(size_t index) const
{
    return index < m_users.size() ? m_users[index] : nullptr;
}

void VLServerStatisticsController::restoreSort(const QStringList &columnIdentifiers)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    m_sortDescending = defaults.boolForKey(kSortDescendingKey);
    const QString stored = defaults.stringForKey(kSortIdentifierKey);
    m_sortIdentifier = columnIdentifiers.contains(stored) ? stored : QStringLiteral("shortName");
}

void VLServerStatisticsController::sortUsers()
{
    const QString key = m_sortIdentifier;
    std::stable_sort(m_users.begin(), m_users.end(), [&key](const auto &a, const auto &b) {
        return compareBy(*a->user(), *b->user(), key) < 0;
    });
    if (m_sortDescending)
        std::reverse(m_users.begin(), m_users.end());
}

void VLServerStatisticsController::didClickColumn(const QString &identifier)
{
    const QString key = identifier == QLatin1String("status") ? QStringLiteral("currentlyLoggedIn") : identifier;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (key == m_sortIdentifier) {
        m_sortDescending = !m_sortDescending;
        std::reverse(m_users.begin(), m_users.end());
    } else {
        m_sortDescending = true;
        m_sortIdentifier = key;
        defaults.setObject(key, kSortIdentifierKey);
        sortUsers();
    }
    defaults.setBool(m_sortDescending, kSortDescendingKey);
}

VLServerStatisticsController::Status VLServerStatisticsController::statusOf(const VLUser &user)
{
    const int logins = user.intForKey("currentlyLoggedIn");
    if (logins == 1)
        return {1, localizedString("Logged In"), StatusColor::Green};
    if (logins >= 2)
        return {logins, localizedString("Logged in multiple times (%i)").replace(QLatin1String("%i"),
                                                                                 QString::number(logins)),
                StatusColor::Green};
    if (user.containsValueForKey("userLoggedInAtLeastOnce") && user.stringForKey("userLoggedInAtLeastOnce") == "0")
        return {-1, localizedString("Never logged in"), StatusColor::Orange};
    return {logins, localizedString("Not logged in"), StatusColor::Normal};
}

QString VLServerStatisticsController::cellText(size_t row, const QString &identifier) const
{
    const auto wrapper = userWrapperAtIndex(row);
    if (!wrapper)
        return {};
    const VLUser &user = *wrapper->user();
    if (identifier == QLatin1String("status"))
        return statusOf(user).text;
    if (identifier == QLatin1String("lastLogin")) {
        const qint64 seconds = user.int64ForKey("lastLogin");
        return seconds > 0 ? descriptionWithDateAndTimeForTimeIntervalSince1970(quint64(seconds)) : QString();
    }
    return recordText(user, identifier.toUtf8().constData());
}

QByteArray VLServerStatisticsController::exportBytes(bool *lossy) const
{
    QStringList lines;
    QStringList header;
    for (const char *title : {"Username", "Real Name", "Machine Name", "System Username", "Status", "Status (Text)",
                              "Login Date & Time", "Login Date & Time (Formatted)"})
        header.append(QLatin1Char('"') + localizedString(title) + QLatin1Char('"'));
    lines.append(header.join(QLatin1Char(';')));
    for (const auto &row : m_users) {
        const VLUser &user = *row->user();
        const Status status = statusOf(user);
        const qint64 lastLogin = user.int64ForKey("lastLogin");
        QStringList fields = {quoted(recordText(user, "shortName")), quoted(recordText(user, "realName")),
                              quoted(recordText(user, "machineName")), quoted(recordText(user, "OSUsername")),
                              QString::number(status.number), csvString(status.text)};
        fields.append(lastLogin != 0 ? QString::number(lastLogin) : QString());
        fields.append(lastLogin != 0 ? csvString(descriptionWithDateAndTimeForTimeIntervalSince1970(quint64(lastLogin)))
                                     : QString());
        lines.append(fields.join(QLatin1Char(';')));
    }
    bool ok = true;
    const QByteArray bytes = TextEncodings::encodeCodePage(lines.join(QStringLiteral("\r\n")), 1252, &ok);
    if (lossy)
        *lossy = !ok;
    return bytes;
}

bool VLServerStatisticsController::writeExport(const QString &path, QString *error, bool *lossy) const
{
    const QByteArray bytes = exportBytes(lossy);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        qWarning("error creating statistics export at %s: %s", qPrintable(path), qPrintable(reason));
        if (error)
            *error = localizedString("The statistics could not be saved to \"%1\": %2").arg(path, reason);
        return false;
    }
    return true;
}
