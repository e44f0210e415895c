// The font licence view as a tab of the server view, paging through 100,000 licence rows 100 at
// a time, beside a plain QTableView over the same rows in the same run:
// - a page: a click on "Next page", the search reading the page's reply into its items, the
//   list filled with them and painted (target: at most 16 ms), against the peer's model reset
//   with the same 100 rows and painted;
// - the search's part alone (the reply read into items, without the view), to show where the
//   time goes.
// The replies are made and parsed before the runs and handed over as the server's answers, so
// the figures hold the main thread's work after a reply, not the network. Grouped by machine
// (a short request) and by font (the request lists the 100,000 fonts of the set).
// CPU time of the main thread; median, 95th percentile and longest page.
#include "benchclock.h"
#include "privatehome.h"

#include "additions/userdefaults.h"
#include "server/admin/vladmintransport.h"
#include "server/admin/vllicensesearch.h"
#include "server/admin/widgets/licenseview.h"
#include "server/admin/widgets/serveradminwindow.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/shared/vlmapobject.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

namespace {

constexpr int kRows = 100000;
constexpr int kPageSize = 100;
constexpr int kPages = kRows / kPageSize;

using Bench::cpuMilliseconds;

struct Figures
{
    double median = 0, p95 = 0, longest = 0;
};

Figures figures(QList<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty())
        return {};
    return {values.at(values.size() / 2), values.at(std::min<qsizetype>(values.size() - 1, values.size() * 95 / 100)),
            values.last()};
}

// A row of the licence list as the server sends it.
std::string rowRecord(int groupBy, int i)
{
    const std::string n = std::to_string(i);
    if (groupBy == VLLicenseSearch::Fonts)
        return "<containerId>" + std::to_string(i + 1) + "</containerId><fullName>Studio Grotesk " + n
               + " Condensed Bold Italic</fullName><numOfUsedLicenses>" + std::to_string(i % 40) + "</numOfUsedLicenses>";
    return "<machineId>" + std::to_string(i + 1) + "</machineId><machineName>design-mac-" + n
           + ".studio.example</machineName><status>" + std::to_string(i % 3) + "</status>";
}

// Every page's reply to a list request, parsed as the connection parses what arrives.
std::vector<std::shared_ptr<VLXMLParser>> pageReplies(int groupBy)
{
    std::vector<std::shared_ptr<VLXMLParser>> pages;
    pages.reserve(kPages);
    for (int page = 0; page < kPages; ++page) {
        std::string xml = "<?xml version=\"1.0\"?>\n<response><status><code>1</code><errorCode>0</errorCode>"
                          "<errorDescription></errorDescription></status><information></information><data><rowCount>"
                          + std::to_string(kRows) + "</rowCount><mapObjects>";
        for (int i = page * kPageSize; i < (page + 1) * kPageSize; ++i)
            xml += "<mapObject>" + rowRecord(groupBy, i) + "</mapObject>";
        xml += "</mapObjects></data></response>";
        auto reply = std::make_shared<VLXMLParser>();
        if (!reply->parseXML(xml.data(), xml.size(), false) || reply->data()->mapObjects().size() != size_t(kPageSize)) {
            std::fprintf(stderr, "a page's reply did not parse: %s\n", reply->lastError().c_str());
            std::exit(1);
        }
        pages.push_back(std::move(reply));
    }
    return pages;
}

// The server: each list request answered with the parsed reply of the page its offset names.
class PageReplies : public VLSocketAdminTransport
{
public:
    explicit PageReplies(VLSocketController &socket) : VLSocketAdminTransport(socket, QStringLiteral("7")) {}
    using VLAdminTransport::send;
    std::shared_ptr<VLXMLParser> send(const VLXMLCreator &request) override
    {
        // The creator hands out its body only for writing; it is read here, not changed.
        VLData *data = const_cast<VLXMLCreator &>(request).data();
        if (!data || data->mapObjects().empty() || !data->mapObjects().front())
            return nullptr;
        const auto replies = pages.find(int(request.requestCode()));
        if (replies == pages.end())
            return nullptr;
        const int64_t offset = data->mapObjects().front()->int64ForKey("offset");
        const size_t page = size_t(std::max<int64_t>(0, offset) / kPageSize);
        return page < replies->second.size() ? replies->second[page] : nullptr;
    }
    // The list's replies by its request code.
    std::map<int, std::vector<std::shared_ptr<VLXMLParser>>> pages;

};

// The peer: a minimal table model over the same page's records, reset with each page.
class PeerModel : public QAbstractTableModel
{
public:
    void setPage(const VLXMLParser &reply, bool fonts)
    {
        beginResetModel();
        m_rows.clear();
        m_rows.reserve(qsizetype(reply.data()->mapObjects().size()));
        for (const VLMapObjectPtr &record : reply.data()->mapObjects())
            m_rows.append({QString::fromStdString(record->stringForKey(fonts ? "fullName" : "machineName")),
                           fonts ? QString::number(record->int64ForKey("numOfUsedLicenses")) : QString()});
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const Row &row = m_rows.at(index.row());
        return index.column() == 0 ? row.title : index.column() == 2 ? row.used : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char *const titles[] = {"Name", "Username", "Used", "State", "Downloaded"};
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section > 4)
            return {};
        return QString::fromLatin1(titles[section]);
    }

private:
    struct Row
    {
        QString title, used;
    };
    QList<Row> m_rows;
};

template<class Widget>
Widget *namedChild(QWidget *in, const QString &name)
{
    for (Widget *widget : in->findChildren<Widget *>())
        if (widget->accessibleName() == name)
            return widget;
    return nullptr;
}

// Every page after the first, each shown by a click on "Next page", beside the peer reset with
// the same page's rows.
bool pageThrough(LicenseView *view, const std::vector<std::shared_ptr<VLXMLParser>> &replies, bool fonts,
                 QTableView *peer, PeerModel *peerModel, QList<double> &ours, QList<double> &theirs)
{
    QPushButton *next = namedChild<QPushButton>(view, QStringLiteral("Next page"));
    QTreeWidget *list = view->list();
    for (int page = 1; page < kPages; ++page) {
        double start = cpuMilliseconds();
        QTest::mouseClick(next, Qt::LeftButton);
        QApplication::processEvents();
        list->viewport()->repaint();
        ours.append(cpuMilliseconds() - start);
        if (view->search().currentPageIndex() != quint64(page) || list->topLevelItemCount() != kPageSize) {
            std::fprintf(stderr, "page %d not shown: %d rows\n", page + 1, list->topLevelItemCount());
            return false;
        }

        start = cpuMilliseconds();
        peerModel->setPage(*replies[size_t(page)], fonts);
        QApplication::processEvents();
        peer->viewport()->repaint();
        theirs.append(cpuMilliseconds() - start);
    }
    const QString expected = fonts ? QStringLiteral("Studio Grotesk %1 Condensed Bold Italic").arg(kRows - 1)
                                   : QStringLiteral("design-mac-%1.studio.example").arg(kRows - 1);
    if (list->topLevelItem(kPageSize - 1)->text(0) != expected) {
        std::fprintf(stderr, "the last row reads \"%s\"\n", qPrintable(list->topLevelItem(kPageSize - 1)->text(0)));
        return false;
    }
    return true;
}

// The search alone, without the view: every page's request answered and read into items.
QList<double> searchAlone(VLLicenseSearch &search)
{
    QList<double> times;
    search.firstPage();
    for (int page = 1; page < kPages; ++page) {
        const double start = cpuMilliseconds();
        search.nextPage();
        times.append(cpuMilliseconds() - start);
    }
    return times;
}

void print(const char *title, const QList<double> &ours, const QList<double> &theirs, const QList<double> &search)
{
    const Figures o = figures(ours), p = figures(theirs), s = figures(search);
    std::printf("%s:\n", title);
    std::printf("  page shown:   ours median %6.2f  p95 %6.2f  longest %6.2f   QTableView median %6.2f  p95 %6.2f"
                "   ratio %.2f (goal: ours <= 16 ms)\n",
                o.median, o.p95, o.longest, p.median, p.p95, o.median / std::max(p.median, 0.001));
    std::printf("  search alone: median %6.2f  p95 %6.2f   (request answered and read into items, no view)\n",
                s.median, s.p95);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    usePrivateHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerApplicationDefaults();

    // The server view as the application opens it, on its licence tab.
    ServerAdminWindow window(nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // An administrator who may manage licences, as a logged-in session's rights enable it.
    window.tabs()->setEnabled(true);
    window.tabs()->setTabEnabled(ServerAdminWindow::Licences, true);
    window.show();
    window.chooseTab(ServerAdminWindow::Licences);
    QApplication::processEvents();
    LicenseView *view = window.licenseView();
    if (!view || window.tabs()->currentWidget() != view) {
        std::fprintf(stderr, "the licence tab did not open\n");
        return 1;
    }

    PeerModel peerModel;
    QTableView peer;
    peer.setModel(&peerModel);
    peer.resize(view->list()->size());
    peer.show();
    QApplication::processEvents();

    VLSocketController socket(nullptr);
    auto server = std::make_shared<PageReplies>(socket);
    const int machines = VLLicenseSearch::listRequestCode(VLLicenseSearch::Machines);
    const int fonts = VLLicenseSearch::listRequestCode(VLLicenseSearch::Fonts);
    server->pages[machines] = pageReplies(VLLicenseSearch::Machines);
    server->pages[fonts] = pageReplies(VLLicenseSearch::Fonts);
    // The view's search asks the server above.
    view->search() = VLLicenseSearch(server, 9400);

    std::printf("licence view, %d rows, %d a page, %d pages; CPU ms of the main thread per page shown\n", kRows,
                kPageSize, kPages);

    // Grouped by machine, searched as the user does: the grouping, the state, 100 rows a page.
    view->groupByMenu()->setCurrentIndex(VLLicenseSearch::Machines);
    view->filterMenu()->setCurrentIndex(1);
    namedChild<QSpinBox>(view, QStringLiteral("Rows per page"))->setValue(kPageSize);
    QTest::mouseClick(view->searchButton(), Qt::LeftButton);
    QApplication::processEvents();
    if (view->search().numberOfPages() != quint64(kPages) || view->list()->topLevelItemCount() != kPageSize) {
        std::fprintf(stderr, "the search did not count %d pages: %llu pages, %d rows, %d requests\n", kPages, static_cast<unsigned long long>(view->search().numberOfPages()), view->list()->topLevelItemCount(), view->search().requestsSent());
        return 1;
    }
    QList<double> machineOurs, machinePeer, fontOurs, fontPeer;
    if (!pageThrough(view, server->pages[machines], false, &peer, &peerModel, machineOurs, machinePeer))
        return 1;

    // Grouped by font: the view takes the set's fonts from its session, which this run has
    // none of, so the query with 100,000 fonts goes to its search, and "First page" shows it.
    VLLicenseSearch::Query query = view->search().query();
    query.groupBy = VLLicenseSearch::Fonts;
    for (int id = 1; id <= kRows; ++id)
        query.fontIds.append(id);
    if (!view->search().startSearch(query) || view->search().numberOfPages() != quint64(kPages)) {
        std::fprintf(stderr, "the search by font did not count %d pages\n", kPages);
        return 1;
    }
    QTest::mouseClick(namedChild<QPushButton>(view, QStringLiteral("First page")), Qt::LeftButton);
    QApplication::processEvents();
    if (!pageThrough(view, server->pages[fonts], true, &peer, &peerModel, fontOurs, fontPeer))
        return 1;
    const QList<double> fontSearch = searchAlone(view->search());
    query.groupBy = VLLicenseSearch::Machines;
    query.fontIds.clear();
    view->search().startSearch(query);
    const QList<double> machineSearch = searchAlone(view->search());
    view->reloadData();

    print("grouped by machine", machineOurs, machinePeer, machineSearch);
    print("grouped by font (the request lists 100,000 fonts)", fontOurs, fontPeer, fontSearch);
    const bool met = figures(machineOurs).median <= 16 && figures(fontOurs).median <= 16;
    std::printf("%s\n", met ? "goal met" : "GOAL MISSED");
    return 0;
}
