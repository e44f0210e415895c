#include "server/admin/vllicensesearch.h"

#include "additions/dateadditions.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "library/prompt.h"
#include "server/shared/vlmapobject.h"
#include "server/shared/vlsupport.h"
#include "server/shared/vlxmlparser.h"

#include <algorithm>

namespace {

QList<qint64> ascending(const QSet<qint64> &ids)
{
    QList<qint64> out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
}

std::string joined(const QList<qint64> &ids)
{
    std::string out;
    for (qint64 id : ids) {
        if (!out.empty())
            out += ',';
        out += std::to_string(id);
    }
    return out;
}

} // namespace

std::unique_ptr<VLLicenseItem> VLLicenseItem::fromRecord(const VLMapObject &record, int type, VLLicenseItem *parent,
                                                         const std::function<QString(qint64)> &fontTitle)
{
    auto item = std::make_unique<VLLicenseItem>();
    item->type = type;
    item->parent = parent;
    item->status = record.int64ForKey("status");
    const auto text = [&](const char *key) { return QString::fromStdString(record.stringForKey(key)); };
    if (item->isFont()) {
        item->containerId = record.int64ForKey("containerId");
        item->title = fontTitle ? fontTitle(item->containerId) : QString();
        if (item->title.isEmpty())
            item->title = text("fullName");
        item->usedLicenses = record.int64ForKey("numOfUsedLicenses");
    }
    if (type == Machine || type == MachineUsingFont) {
        item->title = text("machineName");
        item->machineId = record.int64ForKey("machineId");
    }
    if (type == User) {
        item->title = text("shortName");
        item->userId = record.int64ForKey("userId");
    }
    if (type == FontOnMachine || type == MachineUsingFont)
        item->secondTitle = text("shortName");
    if (type == FontOfUser) {
        item->secondTitle = text("machineName");
        item->machineId = record.int64ForKey("machineId");
    }
    if (type == FontOnMachine || type == MachineUsingFont || type == FontOfUser) {
        const qint64 date = record.int64ForKey("downloadDate");
        item->downloadTime = date;
        item->downloadDate = date > 0 ? descriptionWithDateAndTimeForTimeIntervalSince1970(quint64(date)) : QString();
    }
    return item;
}

VLLicenseSelection VLLicenseSelection::of(const QList<const VLLicenseItem *> &items)
{
    VLLicenseSelection selection;
    for (const VLLicenseItem *item : items) {
        if (!item)
            continue;
        switch (item->type) {
        case VLLicenseItem::Font: selection.containers.insert(item->containerId); break;
        case VLLicenseItem::FontOnMachine:
            selection.containers.insert(item->containerId);
            if (item->parent)
                selection.machinesForContainer[item->containerId].insert(item->parent->machineId);
            break;
        case VLLicenseItem::Machine: selection.machines.insert(item->machineId); break;
        case VLLicenseItem::MachineUsingFont:
            if (item->parent)
                selection.machinesForContainer[item->parent->containerId].insert(item->machineId);
            selection.machines.insert(item->machineId);
            break;
        case VLLicenseItem::User: selection.users.insert(item->userId); break;
        case VLLicenseItem::FontOfUser:
            selection.containers.insert(item->containerId);
            selection.machinesForContainer[item->containerId].insert(item->machineId);
            selection.machines.insert(item->machineId);
            break;
        default: break;
        }
    }
    return selection;
}

void VLLicenseSearch::loadChildren(VLLicenseItem &item)
{
    if (item.childrenLoaded || !isExpandable(item))
        return;
    item.childrenLoaded = true;
    const int code = item.type == VLLicenseItem::Font ? 953 : item.type == VLLicenseItem::Machine ? 954 : 955;
    const int childType = item.type == VLLicenseItem::Font      ? VLLicenseItem::MachineUsingFont
                          : item.type == VLLicenseItem::Machine ? VLLicenseItem::FontOnMachine
                                                                : VLLicenseItem::FontOfUser;
    const std::shared_ptr<VLXMLParser> reply = m_transport->send(code, [&](VLData &data) {
        const VLMapObjectPtr record = data.addNewMapObject();
        record->setBoolForKey(true, filterKey(m_query.filter).toStdString());
        if (item.type == VLLicenseItem::Font)
            record->setStringForKey(std::to_string(item.containerId), "containerId");
        else if (item.type == VLLicenseItem::Machine)
            record->setStringForKey(std::to_string(item.machineId), "machineId");
        else
            record->setStringForKey(std::to_string(item.userId), "userId");
    });
    // A failed load leaves the row without children, silently.
    if (!reply || reply->statusCode() != 1)
        return;
    for (const VLMapObjectPtr &record : reply->data()->mapObjects())
        if (record)
            item.children.push_back(VLLicenseItem::fromRecord(*record, childType, &item, m_fontTitle));
}

QString VLLicenseSearch::filterKey(int filter)
{
    static const char *const keys[] = {"underLicensed", "assigned", "unassigned", "reclaimRequested", "reclaimed"};
    return filter >= 0 && filter < 5 ? QString::fromLatin1(keys[filter]) : QString();
}

int VLLicenseSearch::listRequestCode(int groupBy)
{
    return groupBy == Fonts ? 950 : groupBy == Machines ? 951 : 952;
}

int VLLicenseSearch::filterForGrouping(int groupBy, int filter)
{
    return groupBy == DeletedUsers && filter == 2 ? 1 : filter;
}

VLLicenseSearch::VLLicenseSearch(std::shared_ptr<VLAdminTransport> transport, quint64 serverBuild)
    : m_transport(std::move(transport)), m_serverBuild(serverBuild)
{
}

bool VLLicenseSearch::startSearch(Query query)
{
    // Never a page size the page count would divide by.
    if (query.pageSize < 1)
        query.pageSize = 200;
    query.filter = filterForGrouping(query.groupBy, query.filter);
    m_query = query;
    // Every page asks for the same fonts: a set of many thousands is listed once, not per page.
    m_fontIdList = query.groupBy == Fonts ? joined(query.fontIds) : std::string();
    m_page = 0;
    return load(true);
}

void VLLicenseSearch::clear()
{
    m_rows.clear();
    m_items.clear();
    m_pages = 0;
    m_page = 0;
}

bool VLLicenseSearch::load(bool countPages)
{
    m_rows.clear();
    m_items.clear();
    if (m_pages > 0 && m_page >= m_pages)
        m_page = m_pages - 1;
    if (m_query.groupBy == Fonts && m_query.fontIds.isEmpty())
        return true; // a set without fonts has no licences to list
    const qint64 pageSize = std::max<qint64>(1, m_query.pageSize);
    ++m_requests;
    const std::shared_ptr<VLXMLParser> reply = m_transport->sendOrAlert(listRequestCode(m_query.groupBy), [&](VLData &data) {
        const VLMapObjectPtr list = data.addNewMapObject();
        list->setBoolForKey(true, filterKey(m_query.filter).toStdString());
        if (m_query.textFilter != NoText && !m_query.text.isEmpty()) {
            // Older servers paste the text into their SQL themselves.
            const std::string text = m_serverBuild < 8363 ? sqlValueForString(m_query.text.toStdString())
                                                          : m_query.text.toStdString();
            list->setStringForKey(text, m_query.textFilter == Contains ? "contains" : "startsWith");
        }
        list->setBoolForKey(countPages, "rowCount");
        list->setStringForKey(std::to_string(pageSize), "pageSize");
        list->setStringForKey(std::to_string(quint64(m_page) * quint64(pageSize)), "offset");
        if (m_query.groupBy == DeletedUsers)
            list->setBoolForKey(true, "showOnlyDeletedUsers");
        if (m_query.groupBy == Fonts)
            list->setStringForKey(m_fontIdList, "ids");
    });
    if (!reply)
        return false;
    if (countPages) {
        const qint64 rowCount = std::max<qint64>(0, reply->data()->int64ForKey("rowCount"));
        m_pages = quint64((rowCount + pageSize - 1) / pageSize);
    }
    const int type = m_query.groupBy == Fonts ? VLLicenseItem::Font
                     : m_query.groupBy == Machines ? VLLicenseItem::Machine
                                                   : VLLicenseItem::User;
    for (const VLMapObjectPtr &row : reply->data()->mapObjects())
        if (row) {
            m_rows.push_back(row);
            m_items.push_back(VLLicenseItem::fromRecord(*row, type, nullptr, m_fontTitle));
        }
    // The list shrank since the page was chosen: show its new last page.
    if (m_rows.empty() && countPages && m_pages > 0 && m_page >= m_pages) {
        m_page = m_pages - 1;
        return load(false);
    }
    return true;
}

QString VLLicenseSearch::pageStateText() const
{
    if (m_pages == 0)
        return {};
    return QStringLiteral("%1 / %2").arg(m_page + 1).arg(m_pages);
}

bool VLLicenseSearch::firstPage()
{
    m_page = 0;
    return load(false);
}

bool VLLicenseSearch::previousPage()
{
    if (m_page == 0)
        return false;
    --m_page;
    return load(false);
}

bool VLLicenseSearch::nextPage()
{
    if (!canGoForward())
        return false;
    ++m_page;
    return load(false);
}

bool VLLicenseSearch::lastPage()
{
    if (m_pages == 0 || m_page + 1 >= m_pages)
        return false;
    m_page = m_pages - 1;
    return load(false);
}

bool VLLicenseSearch::goToPage(qint64 page)
{
    if (m_pages == 0)
        return false;
    const quint64 index = quint64(std::clamp<qint64>(page - 1, 0, qint64(m_pages) - 1));
    if (index == m_page)
        return false;
    m_page = index;
    return load(false);
}

bool VLLicenseSearch::confirm(const QString &question, bool destructive) const
{
    if (question.isEmpty())
        return true;
    if (destructive)
        return Prompt::current().alert(localizedString("Warning - this action cannot be undone!"), question,
                                       {localizedString("Cancel"), localizedString("Continue")},
                                       Prompt::Style::Warning)
               == 1;
    return Prompt::current().alert(localizedString("Warning"), question,
                                   {localizedString("Continue"), localizedString("Cancel")},
                                   Prompt::Style::Informational)
           == 0;
}

bool VLLicenseSearch::act(int code, const std::function<void(VLData &)> &fill)
{
    if (!m_transport->sendOrAlert(code, fill))
        return false;
    load(true);
    return true;
}

bool VLLicenseSearch::setStateForAllFontsOnMachines(int tag, const QSet<qint64> &machineIds)
{
    if (machineIds.isEmpty())
        return false;
    const bool byFont = m_query.groupBy == Fonts;
    const QString question =
        tag == 0 ? localizedString("Do you really want to cancel the license reclaim for all fonts on the selected machines?")
        : tag == 1 ? (byFont ? localizedString("Do you really want to reclaim all font licenses from the selected machines?")
                             : localizedString("Do you really want to reclaim the selected font licenses from all machines?"))
        : tag == 3 ? localizedString("Do you really want to clear all reclaimed fonts on the selected machines from the list?")
                   : QString();
    if (!confirm(question, false))
        return false;
    return act(905, [&](VLData &data) {
        data.setIntForKey(tag, "status");
        for (qint64 id : ascending(machineIds))
            data.addNewMachine()->setStringForKey(std::to_string(id), "machineId");
    });
}

bool VLLicenseSearch::setStateForFontsOnAllMachines(int tag, const QSet<qint64> &containerIds)
{
    if (containerIds.isEmpty())
        return false;
    const bool byFont = m_query.groupBy == Fonts;
    const QString question =
        tag == 0 ? localizedString("Do you really want to cancel the license reclaim for the selected fonts on all machines?")
        : tag == 1 ? (byFont ? localizedString("Do you really want to reclaim the selected fonts from all machines?")
                             : localizedString("Do you really want to reclaim all font licenses from the selected machines?"))
        : tag == 3 ? localizedString("Do you really want to clear the selected reclaimed fonts on all machines from the list?")
                   : QString();
    if (!confirm(question, false))
        return false;
    return act(904, [&](VLData &data) {
        data.setIntForKey(tag, "status");
        for (qint64 id : ascending(containerIds)) {
            const VLMapObjectPtr container = data.addNewContainer();
            container->setStringForKey(std::to_string(id), "containerId");
            container->setStringForKey("-1", "machineIds"); // every machine
        }
    });
}

bool VLLicenseSearch::setStateForFontsOnMachines(int tag, const QMap<qint64, QSet<qint64>> &machinesForContainer)
{
    if (machinesForContainer.isEmpty())
        return false;
    return act(904, [&](VLData &data) {
        data.setIntForKey(tag, "status");
        for (auto it = machinesForContainer.cbegin(); it != machinesForContainer.cend(); ++it) {
            const VLMapObjectPtr container = data.addNewContainer();
            container->setStringForKey(std::to_string(it.key()), "containerId");
            container->setStringForKey(joined(ascending(it.value())), "machineIds");
        }
    });
}

bool VLLicenseSearch::setStateForAllFontsOfUsers(int tag, const QSet<qint64> &userIds)
{
    if (userIds.isEmpty())
        return false;
    if (!confirm(localizedString("Do you really want to reclaim all font licenses from the selected users? Reclaiming a "
                                 "license from a user will also reclaim the font license from all other users on that "
                                 "machine."),
                 false))
        return false;
    return act(921, [&](VLData &data) {
        data.setIntForKey(tag, "status");
        for (qint64 id : ascending(userIds))
            data.addNewUser()->setStringForKey(std::to_string(id), "userId");
    });
}

bool VLLicenseSearch::forceRemoveMachines(const QSet<qint64> &machineIds)
{
    if (machineIds.isEmpty())
        return false;
    if (!confirm(localizedString("Force removing a machine will also return all font licenses from this machine to the "
                                 "server.\nThis function should only be applied to a machine that has been permanently "
                                 "removed from the network. To reclaim font licenses from a network machine or one only "
                                 "temporarily not available use \"Reclaim Font License\" in the license view.\nContinue?"),
                 true))
        return false;
    return act(1106, [&](VLData &data) {
        for (qint64 id : ascending(machineIds))
            data.addNewMachine()->setStringForKey(std::to_string(id), "machineId");
    });
}

bool VLLicenseSearch::sendReport(int language, const QString &email)
{
    const QStringList ok = {localizedString("OK")};
    if (!email.isNull() && !isValidEmailAddress(email)) {
        Prompt::current().alert(localizedString("ERROR"),
                                localizedString("You have selected e-mail notification upon completion of the report "
                                                "but an invalid or no e-mail address was specified. Please enter a "
                                                "valid e-mail address or turn the notification option off."),
                                ok, Prompt::Style::Warning);
        return false;
    }
    const int code = m_query.groupBy == Fonts ? 956 : m_query.groupBy == Machines ? 957 : 958;
    const bool sent = m_transport->sendOrAlert(code, [&](VLData &data) {
        const VLMapObjectPtr list = data.addNewMapObject();
        list->setBoolForKey(true, filterKey(m_query.filter).toStdString());
        list->setIntForKey(language, "language");
        if (m_query.textFilter != NoText && !m_query.text.isEmpty()) {
            const std::string text = m_serverBuild < 8363 ? sqlValueForString(m_query.text.toStdString())
                                                          : m_query.text.toStdString();
            list->setStringForKey(text, m_query.textFilter == Contains ? "contains" : "startsWith");
        }
        if (m_query.groupBy == DeletedUsers)
            list->setBoolForKey(true, "showOnlyDeletedUsers");
        if (!email.isNull()) {
            list->setBoolForKey(true, "sendEmailForLicenseReport");
            list->setStringForKey(email.toStdString(), "email");
        }
    }) != nullptr;
    if (sent)
        Prompt::current().alert(localizedString("Success"),
                                localizedString("The report process has been successfully initiated."), ok,
                                Prompt::Style::Informational);
    return sent;
}
