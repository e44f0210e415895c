#include "server/admin/vllicenseinfo.h"

#include "additions/localization.h"
#include "additions/sqlitedb.h"
#include "library/sqlbatch.h"
#include "server/shared/vlmapobject.h"
#include "server/shared/vlsupport.h"
#include "server/shared/vlxmlparser.h"

namespace VLLicenseInfo {

const std::vector<int> &fieldIndexes()
{
    static const std::vector<int> indexes = {kCount, kName, kLocation, kComment, 1, 2, 3, 4, 5};
    return indexes;
}

namespace {
bool isCustom(int index) { return index >= 1 && index <= 5; }
bool isStandard(int index) { return index >= kCount && index <= kComment; }
std::string key(int index, const char *suffix)
{
    return "licenseCustom-" + std::to_string(index) + suffix;
}
} // namespace

std::string enabledKey(int index)
{
    return isCustom(index) || (isStandard(index) && index != kCount) ? key(index, "-enabled") : std::string();
}

std::string fieldNameKey(int index)
{
    return isCustom(index) ? key(index, "-fieldName") : std::string();
}

std::string defaultValueKey(int index)
{
    return isCustom(index) || isStandard(index) ? key(index, "-defaultValue") : std::string();
}

const std::vector<std::string> &cachedKeys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (int i = 1; i <= 5; ++i) {
            out.push_back(enabledKey(i));
            out.push_back(fieldNameKey(i));
        }
        for (int i = kName; i <= kComment; ++i)
            out.push_back(enabledKey(i));
        return out;
    }();
    return keys;
}

SqlBatch cacheBatch(const std::map<std::string, std::string> &options)
{
    SqlBatch batch;
    batch.add(QStringLiteral("DROP TABLE IF EXISTS serverLicenseOptions;"));
    batch.add(QStringLiteral("CREATE TABLE serverLicenseOptions (optionKey TEXT, value TEXT);"));
    for (const std::string &name : cachedKeys()) {
        const auto found = options.find(name);
        batch.add(QStringLiteral("INSERT INTO serverLicenseOptions (optionKey, value) VALUES (?, ?);"),
                  {QString::fromStdString(name),
                   QString::fromStdString(found != options.end() ? found->second : std::string())});
    }
    return batch;
}

std::map<std::string, std::string> readCache(SQLiteDB &db)
{
    std::map<std::string, std::string> out;
    SqlRows rows;
    if (!db.queryRows(QStringLiteral("SELECT optionKey, value FROM serverLicenseOptions;"), &rows))
        return out;
    for (const QStringList &row : rows)
        if (row.size() >= 2)
            out[row.at(0).toStdString()] = row.at(1).toStdString();
    return out;
}

} // namespace VLLicenseInfo

std::string VLLicenseInfoFields::value(const std::string &key) const
{
    if (key.empty())
        return {};
    const auto found = m_options.find(key);
    return found != m_options.end() ? found->second : std::string();
}

bool VLLicenseInfoFields::isEnabled(int index) const
{
    if (index == VLLicenseInfo::kCount)
        return true;
    if (!m_advanced)
        return index > VLLicenseInfo::kCount && index <= VLLicenseInfo::kComment;
    return StrToBool(value(VLLicenseInfo::enabledKey(index)));
}

QString VLLicenseInfoFields::defaultName(int index)
{
    return localizedString("Custom License Field %1").arg(index);
}

QString VLLicenseInfoFields::name(int index) const
{
    const std::string stored = value(VLLicenseInfo::fieldNameKey(index));
    return stored.empty() ? defaultName(index) : QString::fromStdString(stored);
}

QString VLLicenseInfoFields::defaultValue(int index) const
{
    return QString::fromStdString(value(VLLicenseInfo::defaultValueKey(index)));
}

VLLicenseInfoEditor::VLLicenseInfoEditor(std::shared_ptr<VLAdminTransport> transport, QObject *parent)
    : QObject(parent), m_transport(std::move(transport))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(700);
    connect(&m_timer, &QTimer::timeout, this, [this] { flush(); });
}

VLLicenseInfoEditor::Row VLLicenseInfoEditor::rowFor(int index, const VLLicenseInfoFields &fields,
                                                    const std::map<std::string, std::string> &data)
{
    Row row;
    row.index = index;
    row.inUse = fields.isEnabled(index);
    if (index <= 999)
        row.name = fields.name(index);
    const std::string key = VLLicenseInfo::defaultValueKey(index);
    const auto found = key.empty() ? data.end() : data.find(key);
    row.defaultValue = found != data.end() ? QString::fromStdString(found->second) : QString();
    return row;
}

void VLLicenseInfoEditor::queue(const std::string &key, const std::string &value)
{
    if (key.empty())
        return;
    m_pending[key] = value;
    m_timer.start();
}

void VLLicenseInfoEditor::nameEdited(int index, const QString &text)
{
    if (index == 0)
        return;
    // The default name stands for no name of its own.
    const bool empty = text.isEmpty() || text == VLLicenseInfoFields::defaultName(index);
    queue(VLLicenseInfo::fieldNameKey(index), empty ? VLLicenseInfo::kDeletionMarker : text.toStdString());
}

void VLLicenseInfoEditor::defaultValueEdited(int index, const QString &text)
{
    if (index == 0)
        return;
    queue(VLLicenseInfo::defaultValueKey(index), text.isEmpty() ? VLLicenseInfo::kDeletionMarker : text.toStdString());
}

bool VLLicenseInfoEditor::flush()
{
    m_timer.stop();
    if (m_pending.empty())
        return true;
    const std::map<std::string, std::string> pending = std::move(m_pending);
    m_pending.clear();
    ++m_requestsSent;
    const bool ok = m_transport->sendOrAlert(1201, [&](VLData &data) {
        for (const auto &[key, value] : pending)
            data.setStringForKey(value, key);
    }) != nullptr;
    emit sent();
    return ok;
}

VLLicenseInfoEditor::Row VLLicenseInfoEditor::setFieldInUse(int index, bool inUse,
                                                           const std::function<VLLicenseInfoFields()> &fields)
{
    const std::string key = VLLicenseInfo::enabledKey(index);
    if (index == 0 || key.empty())
        return {};
    flush();
    ++m_requestsSent;
    m_transport->sendOrAlert(1201, [&](VLData &data) { data.setBoolForKey(inUse, key); });
    // The transport keeps the new set as the last valid one.
    const std::shared_ptr<VLXMLParser> reply = m_transport->send(1202);
    if (!reply || reply->statusCode() != 1)
        return {};
    StringMap values;
    reply->data()->copyContentMapToStringMap(values);
    return rowFor(index, fields ? fields() : VLLicenseInfoFields(values, true), values);
}
