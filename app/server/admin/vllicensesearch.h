#pragma once
// The licence list of a font server: a search grouped by font, machine or user and filtered
// by licence state, loaded page by page from the server, and the actions that reclaim,
// cancel or clear licences and force-remove machines. Nothing of it is kept locally.

#include "server/admin/vlserveradminlink.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class VLMapObject;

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

    VLLicenseSearch(VLServerAdminLink link, quint64 serverBuild);

    // A new search from the first page, counting the pages.
    bool startSearch(Query query);
    const Query &query() const { return m_query; }
    const std::vector<std::shared_ptr<VLMapObject>> &rows() const { return m_rows; }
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

private:
    bool load(bool countPages);
    bool confirm(const QString &question, bool destructive) const;
    bool act(int code, const std::function<void(VLData &)> &fill);

    VLServerAdminLink m_link;
    quint64 m_serverBuild = 0;
    Query m_query;
    std::vector<std::shared_ptr<VLMapObject>> m_rows;
    quint64 m_pages = 0;
    quint64 m_page = 0;
    int m_requests = 0;
};
