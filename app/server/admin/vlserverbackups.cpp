#include "server/admin/vlserverbackups.h"

#include "additions/dateadditions.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "platform/threadstart.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/shared/vlmapobject.h"
#include "server/shared/vlxmlparser.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

const char *const kDayKeys[7] = {"scheduledBackupOnMonday",   "scheduledBackupOnTuesday", "scheduledBackupOnWednesday",
                                 "scheduledBackupOnThursday", "scheduledBackupOnFriday",  "scheduledBackupOnSaturday",
                                 "scheduledBackupOnSunday"};

std::tm localTime(uint32_t seconds)
{
    const std::time_t t = std::time_t(seconds);
    std::tm parts{};
    localtime_r(&t, &parts);
    return parts;
}

} // namespace

uint32_t DayOfWeekForDateWithTimeIntervalSince1970(uint32_t seconds)
{
    return uint32_t(localTime(seconds).tm_wday);
}

QString WeekdayNameForIndex(unsigned long weekday, unsigned long referenceTime)
{
    if (referenceTime != 0 && DayOfWeekForDateWithTimeIntervalSince1970(uint32_t(referenceTime)) == weekday)
        return localizedString("Today");
    switch (weekday) {
    case 1: return localizedString("Monday");
    case 2: return localizedString("Tuesday");
    case 3: return localizedString("Wednesday");
    case 4: return localizedString("Thursday");
    case 5: return localizedString("Friday");
    case 6: return localizedString("Saturday");
    default: return localizedString("Sunday");
    }
}

uint32_t ThisOrNextSelectedDayOfWeek(uint32_t day, const std::set<uint32_t> &days)
{
    if (days.count(day))
        return day;
    auto later = days.upper_bound(day);
    if (later != days.end())
        return *later;
    later = days.upper_bound(0);
    return later != days.end() ? *later : 0;
}

bool NextScheduledDateInformation(std::set<uint32_t> days, uint32_t now, bool atTime, uint32_t value,
                                  uint32_t *next, uint32_t *perWeek)
{
    if (next)
        *next = 0;
    uint32_t count = uint32_t(days.size());
    if (perWeek)
        *perWeek = count;
    if (days.empty())
        return false;
    std::tm parts = localTime(now);
    const int H = parts.tm_hour, M = parts.tm_min;
    const uint32_t T = parts.tm_wday == 0 ? 7 : uint32_t(parts.tm_wday);
    parts.tm_sec = parts.tm_min = parts.tm_hour = 0;
    const uint32_t dayAfter = T < 7 ? T + 1 : 0;
    const bool todayChosen = days.count(T) != 0;
    uint32_t D = T;
    int hour = 0, minute = 0;
    if (atTime) {
        hour = int(value / 60);
        minute = int(value % 60);
        if (todayChosen && uint32_t(H * 60 + M) >= value)
            D = dayAfter;
    } else {
        // A server may send 0 (or a failed load leaves it): never divide by it or loop on it.
        value = std::clamp<uint32_t>(value, 1, 12);
        hour = int(value);
        if (todayChosen) {
            bool found = false;
            for (uint32_t h = value; h < 25; h += value)
                if (uint32_t(H) < h) {
                    hour = int(h);
                    found = true;
                    break;
                }
            if (!found)
                D = dayAfter;
        }
        count = (24 / value) * count;
    }
    const uint32_t chosen = ThisOrNextSelectedDayOfWeek(D, days);
    parts.tm_mday += int(chosen >= T ? chosen - T : 7 - T + chosen);
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_isdst = -1;
    std::time_t when = std::mktime(&parts);
    if (when <= std::time_t(now))
        when += 604800;
    if (next)
        *next = uint32_t(when);
    if (perWeek)
        *perWeek = count;
    return true;
}

VLBackupSchedule VLBackupSchedule::fromData(const VLMapObject &data)
{
    VLBackupSchedule s;
    for (int i = 0; i < 7; ++i)
        s.days[size_t(i)] = data.boolForKey(kDayKeys[i]);
    s.atFixedTime = data.boolForKey("scheduledBackupAtFixedTime");
    s.fixedTimeMinutes = std::clamp(data.intForKey("scheduledBackupFixedTime"), 0, 24 * 60 - 1);
    s.hoursInterval = data.intForKey("scheduledBackupHoursInterval");
    const bool weekdays = std::all_of(s.days.begin(), s.days.begin() + 5, [](bool on) { return on; });
    s.preselect = weekdays && s.days[5] && s.days[6] ? 1 : weekdays ? 2 : 0;
    return s;
}

void VLBackupSchedule::writeTo(VLMapObject &data) const
{
    for (int i = 0; i < 7; ++i)
        data.setStringForKey(days[size_t(i)] ? "1" : "0", kDayKeys[i]);
    data.setStringForKey(atFixedTime ? "1" : "0", "scheduledBackupAtFixedTime");
    data.setIntForKey(fixedTimeMinutes, "scheduledBackupFixedTime");
    data.setIntForKey(hoursInterval, "scheduledBackupHoursInterval");
}

std::set<uint32_t> VLBackupSchedule::selectedDays() const
{
    std::set<uint32_t> out;
    for (uint32_t i = 0; i < 7; ++i)
        if (days[i])
            out.insert(i + 1);
    return out;
}

bool VLBackupSchedule::applyPreselect(int tag)
{
    preselect = tag;
    if (tag != 1 && tag != 2)
        return false;
    bool changed = false;
    for (int i = 0; i < 5; ++i)
        if (!days[size_t(i)]) {
            days[size_t(i)] = true;
            changed = true;
        }
    const bool weekend = tag == 1;
    if (days[5] != weekend || days[6] != weekend) {
        days[5] = days[6] = weekend;
        changed = true;
    }
    return changed;
}

void VLBackupSchedule::clampHours()
{
    hoursInterval = std::clamp(hoursInterval, 1, 12);
}

VLServerBackupsController::VLServerBackupsController(std::shared_ptr<VLAdminTransport> transport, QObject *parent)
    : QObject(parent), m_transport(std::move(transport))
{
    m_clock.setSingleShot(true);
    connect(&m_clock, &QTimer::timeout, this, &VLServerBackupsController::tick);
}

VLServerBackupsController::~VLServerBackupsController()
{
    if (m_cancel)
        m_cancel->store(true);
    joinWaiter();
}

bool VLServerBackupsController::reloadScheduledBackups()
{
    m_databaseSize = 0;
    m_serverTime = 0;
    m_freeSpace = 0;
    const std::shared_ptr<VLXMLParser> reply = m_transport->sendOrAlert(1410);
    if (reply) {
        const VLData &data = *reply->data();
        m_serverTime = data.int64ForKey("serverTime");
        m_databaseSize = double(reply->information()->int64ForKey("usedSpace"));
        m_freeSpace = double(reply->information()->int64ForKey("freeBackupSpace"));
        m_schedule = VLBackupSchedule::fromData(data);
    }
    m_dirty = false;
    startClock();
    emit changed();
    return reply != nullptr;
}

void VLServerBackupsController::scheduleEdited(bool preselect)
{
    if (preselect && (m_schedule.preselect == 0 || !m_schedule.applyPreselect(m_schedule.preselect))) {
        emit changed();
        return;
    }
    m_schedule.clampHours();
    m_dirty = true;
    emit changed();
}

bool VLServerBackupsController::saveSchedule()
{
    m_schedule.clampHours();
    const bool ok = m_transport->sendOrAlert(1411, [&](VLData &data) { m_schedule.writeTo(data); }) != nullptr;
    if (ok)
        m_dirty = false;
    emit changed();
    return ok;
}

void VLServerBackupsController::startClock()
{
    m_clock.start(int(60 - (m_serverTime % 60 + 60) % 60) * 1000);
}

void VLServerBackupsController::stopClock()
{
    m_clock.stop();
}

void VLServerBackupsController::tick()
{
    m_serverTime += 60;
    m_clock.start(60 * 1000);
    emit changed();
}

QString VLServerBackupsController::serverClockText() const
{
    if (m_serverTime == 0)
        return localizedString("Never");
    const uint32_t now = uint32_t(m_serverTime);
    return QStringLiteral("%1, %2").arg(WeekdayNameForIndex(DayOfWeekForDateWithTimeIntervalSince1970(now), 0),
                                        descriptionWithTimeForTimeIntervalSince1970(now));
}

QString VLServerBackupsController::nextBackupText() const
{
    uint32_t next = 0, perWeek = 0;
    const int value = m_schedule.atFixedTime ? m_schedule.fixedTimeMinutes : m_schedule.hoursInterval;
    if (!NextScheduledDateInformation(m_schedule.selectedDays(), uint32_t(m_serverTime), m_schedule.atFixedTime,
                                      uint32_t(std::max(value, 0)), &next, &perWeek))
        return localizedString("Never");
    return QStringLiteral("%1, %2").arg(
        WeekdayNameForIndex(DayOfWeekForDateWithTimeIntervalSince1970(next), uint32_t(m_serverTime)),
        descriptionWithTimeForTimeIntervalSince1970(next));
}

QString VLServerBackupsController::weeklyText() const
{
    uint32_t perWeek = 0;
    const int value = m_schedule.atFixedTime ? m_schedule.fixedTimeMinutes : m_schedule.hoursInterval;
    if (!NextScheduledDateInformation(m_schedule.selectedDays(), uint32_t(m_serverTime), m_schedule.atFixedTime,
                                      uint32_t(std::max(value, 0)), nullptr, &perWeek))
        return localizedString("None");
    return QStringLiteral("%1 (%2 GB)").arg(perWeek).arg(perWeek * m_databaseSize / 1e9, 0, 'f', 2);
}

QString VLServerBackupsController::currentSizeText() const
{
    return QStringLiteral("%1 GB / %2 GB").arg(m_databaseSize / 1e9, 0, 'f', 2).arg(m_freeSpace / 1e9, 0, 'f', 2);
}

bool VLServerBackupsController::reloadAvailableBackups()
{
    const std::shared_ptr<VLXMLParser> reply = m_transport->sendOrAlert(1400);
    if (!reply)
        return false;
    m_backups.clear();
    for (const VLMapObjectPtr &object : reply->data()->mapObjects()) {
        if (!object)
            continue;
        VLServerBackup backup;
        backup.fileName = object->stringForKey("fileName");
        backup.time = object->int64ForKey("creationDate");
        backup.creationDate = descriptionWithDateAndTimeForTimeIntervalSince1970(quint64(std::max<qint64>(backup.time, 0)));
        m_backups.append(backup);
    }
    std::stable_sort(m_backups.begin(), m_backups.end(),
                     [](const VLServerBackup &a, const VLServerBackup &b) { return a.time < b.time; });
    emit changed();
    return true;
}

bool VLServerBackupsController::createBackup()
{
    emit busy(true, localizedString("Creating Backup on Server..."));
    const bool ok = m_transport->sendOrAlert(1402) != nullptr;
    emit busy(false, {});
    reloadAvailableBackups();
    return ok;
}

bool VLServerBackupsController::deleteBackups(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([this](int row) { return row < 0 || row >= m_backups.size(); });
    if (rows.isEmpty())
        return false;
    if (Prompt::current().alert(localizedString("Proceed?"),
                                localizedString("Do you really want to delete the selected server backups?"),
                                {localizedString("Delete"), localizedString("Cancel")})
        != 0)
        return false;
    emit busy(true, localizedString("Deleting..."));
    const bool ok = m_transport->sendOrAlert(1403, [&](VLData &data) {
        for (int row : rows)
            data.addNewMapObject()->setStringForKey(m_backups.at(row).fileName, "fileName");
    }) != nullptr;
    reloadAvailableBackups();
    emit busy(false, {});
    return ok;
}

bool VLServerBackupsController::restoreBackup(int row)
{
    if (row < 0 || row >= m_backups.size() || m_restoring)
        return false;
    if (Prompt::current().alert(localizedString("Proceed?"),
                                localizedString("Do you really want to restore the server backup?\n"
                                                "A server restart will be necessary."),
                                {localizedString("Restore"), localizedString("Cancel")})
        != 0)
        return false;
    m_restoring = true;
    emit busy(true, localizedString("Restoring..."));
    const std::string fileName = m_backups.at(row).fileName;
    const std::shared_ptr<VLXMLParser> reply =
        m_transport->send(1401, [&](VLData &data) { data.addNewMapObject()->setStringForKey(fileName, "fileName"); });
    if (!reply || reply->statusCode() != 1) {
        m_restoring = false;
        m_transport->showFailure(reply);
        emit busy(false, {});
        return false;
    }
    joinWaiter();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    VLSocketController *transport = m_transport->socketController();
    const auto retry = std::chrono::duration<double>(m_retrySeconds);
    const auto limit = std::chrono::duration<double>(m_limitSeconds);
    const auto settle = std::chrono::duration<double>(m_settleSeconds);
    QPointer<VLServerBackupsController> self(this);
    const bool waiting = Threads::start(m_waiter, [=] {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        const auto pause = [&](std::chrono::duration<double> length) {
            const auto end = std::chrono::steady_clock::now() + length;
            while (!cancel->load() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
        bool back = false;
        while (!cancel->load() && std::chrono::steady_clock::now() < deadline) {
            if (transport && transport->tryToConnect()) {
                back = true;
                break;
            }
            pause(retry);
        }
        if (back)
            pause(settle);
        if (cancel->load())
            return; // the one who cancelled has ended the wait
        QMetaObject::invokeMethod(
            self.data(), [self, back] {
                if (self)
                    self->finishRestore(back);
            },
            Qt::QueuedConnection);
    });
    if (!waiting) {
        // The server restores all the same; only its return is not awaited here.
        Prompt::alertCannotStartWork(localizedString("Typarium cannot wait for the server to come back."));
        finishRestore(false);
    }
    return true;
}

void VLServerBackupsController::cancelRestoreWait()
{
    if (!m_restoring || !m_cancel)
        return;
    m_cancel->store(true);
    finishRestore(false);
}

void VLServerBackupsController::finishRestore(bool serverBack)
{
    if (!m_restoring)
        return;
    m_restoring = false;
    if (serverBack && m_afterRestore)
        m_afterRestore();
    emit busy(false, {});
    emit restoreEnded(serverBack);
}

void VLServerBackupsController::joinWaiter()
{
    if (m_waiter.joinable())
        m_waiter.join();
}

void VLServerBackupsController::setRestoreTiming(double retrySeconds, double limitSeconds, double settleSeconds)
{
    m_retrySeconds = retrySeconds;
    m_limitSeconds = limitSeconds;
    m_settleSeconds = settleSeconds;
}
