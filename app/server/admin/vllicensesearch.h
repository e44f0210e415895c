#pragma once
// The licence list of a font server: a search grouped by font, machine or user and filtered
// by licence state, loaded page by page from the server, and the actions that reclaim,
// cancel or clear licences and force-remove machines. Nothing of it is kept locally.

#include "server/admin/vladmintransport.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class VLMapObject;

// One row of the licence list: a font, machine or user at the top, and below it the machines
// that use a font, the fonts on a machine or the fonts of a user.
struct VLLicenseItem
{
    enum Type { Font = 11, FontOnMachine = 12, Machine = 21, MachineUsingFont = 22, User = 31, FontOfUser = 32 };
    int type = Font;
    QString title;
    QString secondTitle;
    QString downloadDate;
    qint64 downloadTime = 0; // seconds since 1970, for sorting
    qint64 status = 0; // 0 downloaded, 1 reclaim requested, 2 reclaimed
    qint64 containerId = 0;
    qint64 machineId = 0;
    qint64 userId = 0;
    qint64 usedLicenses = 0;
    VLLicenseItem *parent = nullptr;
    std::vector<std::unique_ptr<VLLicenseItem>> children;
    bool childrenLoaded = false;

    bool isFont() const { return type == Font || type == FontOnMachine || type == FontOfUser; }
    bool isTopLevel() const { return type == Font || type == Machine || type == User; }
    static std::unique_ptr<VLLicenseItem> fromRecord(const VLMapObject &record, int type, VLLicenseItem *parent,
                                                     const std::function<QString(qint64)> &fontTitle);
};

// What the selected rows stand for, as the licence actions take it.
struct VLLicenseSelection
{
    QSet<qint64> containers;
    QSet<qint64> machines;
    QSet<qint64> users;
    QMap<qint64, QSet<qint64>> machinesForContainer;
    bool isEmpty() const { return containers.isEmpty() && machines.isEmpty() && users.isEmpty(); }
    static VLLicenseSelection of(const QList<const VLLicenseItem *> &items);
};

class VLLicenseSearch
{
public:
    enum GroupBy { Fonts = 0, Machines = 1, Users = 2, DeletedUsers = 3 };
    enum TextFilter { NoText = 0, Contains = 1, StartsWith = 2 };

    struct Query
    {
        int groupBy = Fonts;
        int filter = 0; // licence state: 0 under-licensed .. 4 reclaimed
        int textFilter = NoText;
        QString text;
        qint64 pageSize = 200;
        // Grouped by font: the fonts of the chosen set.
        QList<qint64> fontIds;
    };

    // "underLicensed", "assigned", "unassigned", "reclaimRequested", "reclaimed"; empty for others.
    static QString filterKey(int filter);
    static int listRequestCode(int groupBy);
    // The deleted users have no unassigned licences: that filter becomes "assigned".
    static int filterForGrouping(int groupBy, int filter);

    VLLicenseSearch(std::shared_ptr<VLAdminTransport> transport, quint64 serverBuild);

    // A new search from the first page, counting the pages.
    bool startSearch(Query query);
    const Query &query() const { return m_query; }
    // No rows and no page known; the last query stays for the actions and the report.
    void clear();
    const std::vector<std::shared_ptr<VLMapObject>> &rows() const { return m_rows; }
    // The rows of the page as items; children load on first use.
    const std::vector<std::unique_ptr<VLLicenseItem>> &items() const { return m_items; }
    bool isExpandable(const VLLicenseItem &item) const { return item.isTopLevel() && m_query.filter != 2; }
    // Loads the children once; a failed load stays empty and is not repeated.
    void loadChildren(VLLicenseItem &item);
    // The title of a font of the server by its id (empty when unknown).
    void setFontTitles(std::function<QString(qint64)> titles) { m_fontTitle = std::move(titles); }
    quint64 numberOfPages() const { return m_pages; }
    quint64 currentPageIndex() const { return m_page; }
    // "2 / 3", or empty while no page is known.
    QString pageStateText() const;
    bool canGoBack() const { return m_pages > 0 && m_page > 0; }
    bool canGoForward() const { return m_pages > 0 && m_page + 1 < m_pages; }
    bool firstPage();
    bool previousPage();
    bool nextPage();
    bool lastPage();
    // 1-based as the user types it; limited to the pages there are.
    bool goToPage(qint64 page);
    // How many list requests went out (a set without fonts sends none).
    int requestsSent() const { return m_requests; }

    // --- Licence states: tag 0 cancel a reclaim, 1 reclaim, 3 clear a reclaimed licence ---
    bool setStateForAllFontsOnMachines(int tag, const QSet<qint64> &machineIds);
    bool setStateForFontsOnAllMachines(int tag, const QSet<qint64> &containerIds);
    bool setStateForFontsOnMachines(int tag, const QMap<qint64, QSet<qint64>> &machinesForContainer);
    bool setStateForAllFontsOfUsers(int tag, const QSet<qint64> &userIds);
    bool forceRemoveMachines(const QSet<qint64> &machineIds);

    // Asks the server for a report of the last search (grouping, state and name filter),
    // mailed to email when one is given; false when the address is refused here or the
    // server refused the report.
    bool sendReport(int language, const QString &email);

private:
    bool load(bool countPages);
    bool confirm(const QString &question, bool destructive) const;
    bool act(int code, const std::function<void(VLData &)> &fill);

    std::shared_ptr<VLAdminTransport> m_transport;
    quint64 m_serverBuild = 0;
    Query m_query;
    std::vector<std::shared_ptr<VLMapObject>> m_rows;
    std::vector<std::unique_ptr<VLLicenseItem>> m_items;
    std::function<QString(qint64)> m_fontTitle;
    // The query's font ids as the list requests send them.
    std::string m_fontIdList;
    quint64 m_pages = 0;
    quint64 m_page = 0;
    int m_requests = 0;
};
