#pragma once
// The backups of a font server: the weekly schedule with the server's clock and the next
// backup worked out here, the list of backups, and creating, deleting and restoring them.
// The restore waits for the restarting server on a thread of its own, with a limit and a way
// to give up.

#include "server/admin/vladmintransport.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <thread>

class VLMapObject;

// Schedule days 1 Monday .. 7 Sunday; calendar weekdays 0 Sunday .. 6 Saturday.
uint32_t DayOfWeekForDateWithTimeIntervalSince1970(uint32_t seconds);
QString WeekdayNameForIndex(unsigned long weekday, unsigned long referenceTime);
uint32_t ThisOrNextSelectedDayOfWeek(uint32_t day, const std::set<uint32_t> &days);
// The next backup after now (local time) and the backups per week; false with no day. An
// hours value outside 1..12 is taken as the nearest of them.
bool NextScheduledDateInformation(std::set<uint32_t> days, uint32_t now, bool atTime, uint32_t value,
                                  uint32_t *next, uint32_t *perWeek);

struct VLBackupSchedule
{
    std::array<bool, 7> days{}; // Monday first
    bool atFixedTime = true;
    int fixedTimeMinutes = 0;   // after midnight
    int hoursInterval = 1;
    int preselect = 0;          // 0 chosen days, 1 every day, 2 Monday to Friday

    static VLBackupSchedule fromData(const VLMapObject &data);
    void writeTo(VLMapObject &data) const;
    std::set<uint32_t> selectedDays() const;
    bool daysEditable() const { return preselect == 0; }
    // The preselection changed: sets the days it stands for; true when a day changed.
    bool applyPreselect(int tag);
    void clampHours();
};

struct VLServerBackup
{
    std::string fileName;
    qint64 time = 0;
    QString creationDate;
};

class VLServerBackupsController : public QObject
{
    Q_OBJECT
public:
    explicit VLServerBackupsController(std::shared_ptr<VLAdminTransport> transport, QObject *parent = nullptr);
    ~VLServerBackupsController() override;

    // --- Schedule ---
    bool reloadScheduledBackups();
    VLBackupSchedule &schedule() { return m_schedule; }
    // A control of the schedule changed (preselect: the day choice did).
    void scheduleEdited(bool preselect = false);
    bool saveSchedule();
    bool isDirty() const { return m_dirty; }
    qint64 serverTime() const { return m_serverTime; }
    // The clock advances at the server's minute boundaries while the tab shows.
    void startClock();
    void stopClock();
    bool clockRunning() const { return m_clock.isActive(); }
    void tick();

    QString serverClockText() const;
    QString nextBackupText() const;
    QString weeklyText() const;
    QString currentSizeText() const;

    // --- Backups ---
    bool reloadAvailableBackups();
    const QList<VLServerBackup> &backups() const { return m_backups; }
    bool createBackup();
    // Asks first; rows of backups().
    bool deleteBackups(QList<int> rows);
    // Asks first; then waits for the server to come back (restoreEnded tells how it went).
    bool restoreBackup(int row);
    bool isRestoring() const { return m_restoring; }
    void cancelRestoreWait();
    // How long a restore waits for the server to come back; tests shorten the waits.
    void setRestoreTiming(double retrySeconds, double limitSeconds, double settleSeconds);
    // Runs on the main thread once the server answers again after a restore.
    void setAfterRestore(std::function<void()> work) { m_afterRestore = std::move(work); }

signals:
    void changed();
    // A long request starts or ends: the window shows its message meanwhile.
    void busy(bool on, const QString &message);
    // serverBack: the server answered again; false when the wait gave up or was cancelled.
    void restoreEnded(bool serverBack);

private:
    void finishRestore(bool serverBack);
    void joinWaiter();

    std::shared_ptr<VLAdminTransport> m_transport;
    VLBackupSchedule m_schedule;
    bool m_dirty = false;
    qint64 m_serverTime = 0;
    double m_databaseSize = 0;
    double m_freeSpace = 0;
    QTimer m_clock;
    QList<VLServerBackup> m_backups;
    bool m_restoring = false;
    std::thread m_waiter;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    double m_retrySeconds = 0.2;
    double m_limitSeconds = 600;
    double m_settleSeconds = 3;
    std::function<void()> m_afterRestore;
};
