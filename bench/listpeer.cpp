// The plain Qt peer of the window benchmarks: a main window with a search field, a source list
// ("Fonts" and "Last Imported") and a QTreeView over a QAbstractItemModel that reads the same
// library database's rows with sqlite3: a row per font file with its faces as children, or a
// row per family with "Group Families" (Ctrl+Alt+G); Ctrl+I opens an information window with
// the selected faces. What a competent Qt programmer writes:
//  - the rows of files and the rows of families are each made once for a source, with the
//    texts the sort and the search compare case-folded once when the row is made;
//  - a header click sorts the shown rows by their precomputed keys (std::stable_sort) and
//    resets the model;
//  - a search key folds the typed text once and picks the matching rows in the sorted order
//    (a full name that holds the text), then resets the model;
//  - grouping and ungrouping switch to the other rows already held (sorted first only when the
//    sort changed since they were last shown), and select again the rows whose faces were all
//    selected; the selection is the view's, and a source left remembers it as row ranges that
//    are selected again when its rows come back.
//
// It is driven over its standard input by the benchmark, a line a command, and times each
// action itself with the same actions and screen clock (listactions.h) as Typarium's window:
//   geometry X Y W H        the window's place and its list's size
//   selectAll | shiftClickAll | shiftClickShort | clickAllSelected | ctrlClickIntoSelection | clickRow ROW
//   shiftKeys | arrows | scroll POS | search KEY | backspace | sort COLUMN | group | ungroup
//   fonts [all|most] | info FACES | typeselect LETTERS | memory
// Each answers "ok MS,CPU[,FRAME] [MS,CPU[,FRAME]...]" (the total of each timed input, the
// main thread's CPU milliseconds in it and the milliseconds to its frame) or "fail REASON";
// "memory" answers "ok PEAK_KIB".
#include "listactions.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStringListModel>
#include <QVBoxLayout>

#include <array>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Face {
    QString fullName;
    QString family;
    QString style;
    int container = 0;
    QString folded; // the full name case-folded once, for the search
};

struct Container {
    qint64 id = 0;
    QString title;
    QString format;
    QString style;
    QString family;
    std::vector<int> faces;
};

struct Library {
    std::vector<Container> containers;
    std::vector<Face> faces;
    std::vector<int> lastImported; // container positions
};

QString text(sqlite3_stmt *statement, int column)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(statement, column)) : QString();
}

QString formatName(int format)
{
    switch (format) {
    case 1: case 2: return QStringLiteral("TT");
    case 3: case 4: return QStringLiteral("PS");
    case 5: case 6: case 7: return QStringLiteral("OT");
    default: return QStringLiteral("OT");
    }
}

Library readLibrary(const QString &path)
{
    Library library;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "peer: cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    QHash<qint64, int> positions;
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT containerID, familyName, format FROM containers ORDER BY containerID;", -1,
                       &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        Container container;
        container.id = sqlite3_column_int64(statement, 0);
        container.family = text(statement, 1);
        container.format = formatName(sqlite3_column_int(statement, 2));
        positions.insert(container.id, int(library.containers.size()));
        library.containers.push_back(std::move(container));
    }
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(db, "SELECT containerID, fullName, familyName, style FROM fonts;", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const int position = positions.value(sqlite3_column_int64(statement, 0), -1);
        if (position < 0)
            continue;
        Face face{text(statement, 1), text(statement, 2), text(statement, 3), position, {}};
        face.folded = face.fullName.toCaseFolded();
        // A face without a family name of its own is of its file's family.
        if (face.family.isEmpty())
            face.family = library.containers[size_t(position)].family;
        library.containers[size_t(position)].faces.push_back(int(library.faces.size()));
        library.faces.push_back(std::move(face));
    }
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(db, "SELECT containerID FROM lastImported;", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        if (const int position = positions.value(sqlite3_column_int64(statement, 0), -1); position >= 0)
            library.lastImported.push_back(position);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    for (Container &container : library.containers) {
        if (container.faces.empty())
            continue;
        const Face &first = library.faces[size_t(container.faces.front())];
        container.title = container.faces.size() == 1 || container.family.isEmpty() ? first.fullName : container.family;
        container.style = first.style;
        for (const int face : container.faces)
            if (library.faces[size_t(face)].style != container.style)
                container.style = QStringLiteral("-");
    }
    return library;
}

// The rows: containers or families, each with its faces as children. The rows of files and of
// families are each made once for the source and kept sorted; the search picks the matching
// ones in that order.
class PeerModel : public QAbstractItemModel
{
public:
    enum Column { Status, Name, Format, Style, ColumnCount };

    explicit PeerModel(const Library &library) : m_library(library)
    {
        std::vector<int> &shown = m_sources[0].shown;
        shown.resize(library.containers.size());
        std::iota(shown.begin(), shown.end(), 0);
        beginResetModel();
        showRows();
        endResetModel();
    }

    struct Row {
        QString title{}, format{}, style{};
        std::vector<int> faces{};
        // The texts the sort compares, case-folded once when the row is made.
        QString foldedTitle{}, foldedStyle{};
    };

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        if (row < 0 || column < 0 || column >= ColumnCount)
            return {};
        if (!parent.isValid())
            return row < int(m_rows.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
        if (parent.internalId() != 0 || row >= rowCount(parent))
            return {};
        return createIndex(row, column, quintptr(parent.row()) + 1);
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid() || child.internalId() == 0)
            return {};
        return createIndex(int(child.internalId() - 1), 0, quintptr(0));
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (!parent.isValid())
            return int(m_rows.size());
        if (parent.internalId() != 0 || parent.column() != 0)
            return 0;
        const Row &shown = row(parent.row());
        return shown.faces.size() > 1 ? int(shown.faces.size()) : 0;
    }
    int columnCount(const QModelIndex & = {}) const override { return ColumnCount; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char *titles[] = {"", "Name", "Kind", "Style"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < ColumnCount)
            return QString::fromLatin1(titles[section]);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == Status)
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::CheckStateRole && index.column() == Status)
            return Qt::Unchecked;
        if (role != Qt::DisplayRole)
            return {};
        if (index.internalId() != 0) {
            const Face &face = m_library.faces[size_t(row(int(index.internalId() - 1)).faces[size_t(index.row())])];
            switch (index.column()) {
            case Name: return face.fullName;
            case Format: return m_library.containers[size_t(face.container)].format;
            case Style: return face.style;
            default: return {};
            }
        }
        const Row &shown = row(index.row());
        switch (index.column()) {
        case Name: return shown.title;
        case Format: return shown.format;
        case Style: return shown.style;
        default: return {};
        }
    }
    // The shown rows sorted by their precomputed keys, and the model reset.
    void sort(int column, Qt::SortOrder order) override
    {
        if (column == Status)
            return;
        m_sortColumn = column;
        m_order = order;
        beginResetModel();
        sortRows(current());
        pickRows();
        endResetModel();
    }

    // The source's rows, made when it is first shown and kept for coming back.
    void setSource(int source, const std::vector<int> &containers)
    {
        m_source = source;
        if (m_sources[size_t(source)].shown != containers)
            m_sources[size_t(source)] = {containers, {}};
        beginResetModel();
        showRows();
        endResetModel();
    }
    // The typed text folded once for the key, then the rows picked.
    void setFilter(const QString &filter)
    {
        beginResetModel();
        m_filter = filter.toCaseFolded();
        pickRows();
        endResetModel();
    }
    void setGrouped(bool grouped)
    {
        m_grouped = grouped;
        beginResetModel();
        showRows();
        endResetModel();
    }
    bool grouped() const { return m_grouped; }
    int source() const { return m_source; }
    qint64 faces() const
    {
        qint64 count = 0;
        for (const int r : m_rows)
            count += qint64(all()[size_t(r)].faces.size());
        return count;
    }
    const Row &row(int top) const { return all()[size_t(m_rows[size_t(top)])]; }
    const Library &library() const { return m_library; }
    // The rows of the filter, counted without showing them.
    int rowsFor(const QString &filter) const
    {
        const QString folded = filter.toCaseFolded();
        return int(std::count_if(all().begin(), all().end(), [&](const Row &row) { return matches(row, folded); }));
    }

private:
    // The rows of one kind with the sort they are in.
    struct Rows {
        std::vector<Row> rows;
        bool made = false;
        int sortColumn = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
    };

    Rows &current() { return m_sources[size_t(m_source)].kinds[m_grouped ? 1 : 0]; }
    const std::vector<Row> &all() const { return m_sources[size_t(m_source)].kinds[m_grouped ? 1 : 0].rows; }
    const std::vector<int> &shown() const { return m_sources[size_t(m_source)].shown; }

    bool matches(const Row &row, const QString &folded) const
    {
        if (folded.isEmpty())
            return true;
        return std::any_of(row.faces.begin(), row.faces.end(),
                           [&](int f) { return m_library.faces[size_t(f)].folded.contains(folded); });
    }
    void makeRows(Rows &kind)
    {
        std::vector<Row> &rows = kind.rows;
        rows.clear();
        if (!m_grouped) {
            rows.reserve(shown().size());
            for (const int c : shown()) {
                const Container &container = m_library.containers[size_t(c)];
                if (!container.faces.empty())
                    rows.push_back({container.title, container.format, container.style, container.faces, {}, {}});
            }
        } else {
            QHash<QString, int> families;
            for (const int c : shown())
                for (const int f : m_library.containers[size_t(c)].faces) {
                    const Face &face = m_library.faces[size_t(f)];
                    if (face.family.isEmpty())
                        continue;
                    auto it = families.find(face.family);
                    if (it == families.end()) {
                        it = families.insert(face.family, int(rows.size()));
                        rows.push_back({face.family, m_library.containers[size_t(c)].format, face.style, {}, {}, {}});
                    }
                    Row &row = rows[size_t(*it)];
                    row.faces.push_back(f);
                    if (row.style != face.style)
                        row.style = QStringLiteral("-");
                }
        }
        for (Row &row : rows) {
            row.foldedTitle = row.title.toCaseFolded();
            row.foldedStyle = row.style.toCaseFolded();
        }
        kind.made = true;
        kind.sortColumn = -1;
    }
    void pickRows()
    {
        m_rows.clear();
        const std::vector<Row> &rows = all();
        if (m_filter.isEmpty()) {
            m_rows.resize(rows.size());
            std::iota(m_rows.begin(), m_rows.end(), 0);
            return;
        }
        for (size_t r = 0; r < rows.size(); ++r)
            if (matches(rows[r], m_filter))
                m_rows.push_back(int(r));
    }
    // The rows of the current kind, made when first shown and sorted when the sort changed
    // since they were last shown.
    void showRows()
    {
        Rows &kind = current();
        if (!kind.made)
            makeRows(kind);
        if (kind.sortColumn != m_sortColumn || kind.order != m_order)
            sortRows(kind);
        pickRows();
    }
    const QString &key(const Row &row) const
    {
        return m_sortColumn == Style ? row.foldedStyle : m_sortColumn == Format ? row.format : row.foldedTitle;
    }
    void sortRows(Rows &kind)
    {
        std::stable_sort(kind.rows.begin(), kind.rows.end(), [this](const Row &a, const Row &b) {
            int result = QString::compare(key(a), key(b));
            if (result == 0)
                result = QString::compare(a.foldedTitle, b.foldedTitle);
            return m_order == Qt::AscendingOrder ? result < 0 : result > 0;
        });
        kind.sortColumn = m_sortColumn;
        kind.order = m_order;
    }

    const Library &m_library;
    // A source's containers, and its rows of files [0] and of families [1], each made once.
    struct Source {
        std::vector<int> shown;
        std::array<Rows, 2> kinds;
    };
    // "Fonts" and "Last Imported".
    std::array<Source, 2> m_sources;
    int m_source = 0;
    // The rows shown: positions in the current kind's rows.
    std::vector<int> m_rows;
    QString m_filter; // case-folded
    bool m_grouped = false;
    int m_sortColumn = Name;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};

class PeerWindow : public QMainWindow
{
public:
    explicit PeerWindow(const Library &library) : m_model(library)
    {
        setWindowTitle(QStringLiteral("Plain list"));
        auto *central = new QWidget(this);
        auto *layout = new QVBoxLayout(central);
        m_search = new QLineEdit(central);
        m_search->setPlaceholderText(QStringLiteral("Search"));
        layout->addWidget(m_search);
        auto *split = new QSplitter(central);
        m_sources = new QListWidget(split);
        m_sources->addItems({QStringLiteral("Fonts"), QStringLiteral("Last Imported")});
        m_sources->setCurrentRow(0);
        m_list = new QTreeView(split);
        m_list->setUniformRowHeights(true);
        m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setSortingEnabled(true);
        m_list->setModel(&m_model);
        m_list->sortByColumn(PeerModel::Name, Qt::AscendingOrder);
        m_list->setColumnWidth(PeerModel::Status, 30);
        m_list->setColumnWidth(PeerModel::Name, 360);
        split->addWidget(m_sources);
        split->addWidget(m_list);
        split->setSizes({180, 800});
        layout->addWidget(split, 1);
        setCentralWidget(central);
        QMenu *view = menuBar()->addMenu(QStringLiteral("View"));
        m_group = view->addAction(QStringLiteral("Group Families"));
        m_group->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+G")));
        QMenu *font = menuBar()->addMenu(QStringLiteral("Font"));
        m_info = font->addAction(QStringLiteral("Get Info"));
        m_info->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));

        connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_model.setFilter(text); });
        connect(m_sources, &QListWidget::currentRowChanged, this, [this](int row) {
            // The source left remembers its selection as row ranges: the reset ends the view's.
            const int left = m_model.source();
            m_remembered[size_t(left)] = rememberSelection();
            std::vector<int> shown;
            if (row == 1) {
                shown = m_model.library().lastImported;
            } else {
                shown.resize(m_model.library().containers.size());
                std::iota(shown.begin(), shown.end(), 0);
            }
            m_model.setSource(row == 1 ? 1 : 0, shown);
            restoreSelection(m_remembered[size_t(m_model.source())]);
        });
        connect(m_group, &QAction::triggered, this, [this] { regroup(!m_model.grouped()); });
        connect(m_info, &QAction::triggered, this, [this] { showInfo(); });
    }

    ListActions::ListWindow listWindow()
    {
        ListActions::ListWindow w;
        w.window = this;
        w.list = m_list;
        w.search = m_search;
        w.sources = m_sources;
        w.fontsSource = [this] { return m_sources->model()->index(0, 0); };
        w.smallSource = [this] { return m_sources->model()->index(1, 0); };
        w.group = m_group->shortcut();
        w.info = m_info->shortcut();
        w.nameColumn = PeerModel::Name;
        w.selectedFaces = [this] { return qint64(selectedFaces().size()); };
        w.faces = [this] { return m_model.faces(); };
        // The view's selection of every row is one range of them.
        w.everyRowSelected = [this] {
            const QItemSelection selection = m_list->selectionModel()->selection();
            const int rows = m_model.rowCount();
            return rows > 0 && selection.size() == 1 && !selection.first().parent().isValid()
                   && selection.first().top() == 0 && selection.first().bottom() == rows - 1;
        };
        w.grouped = [this] { return m_model.grouped(); };
        w.infoWindow = [this]() -> QWidget * { return m_infoWindow && m_infoWindow->isVisible() ? m_infoWindow.get() : nullptr; };
        return w;
    }
    PeerModel &model() { return m_model; }
    QTreeView *list() const { return m_list; }

private:
    // The faces under the selected rows, each once.
    std::vector<int> selectedFaces() const
    {
        std::vector<int> faces;
        std::vector<bool> seen(m_model.library().faces.size());
        for (const QItemSelectionRange &range : m_list->selectionModel()->selection()) {
            for (int r = range.top(); r <= range.bottom(); ++r) {
                const QModelIndex parent = range.parent();
                const std::vector<int> &rowFaces =
                    parent.isValid() ? m_model.row(parent.row()).faces : m_model.row(r).faces;
                if (parent.isValid()) {
                    const int face = rowFaces[size_t(r)];
                    if (!seen[size_t(face)]) {
                        seen[size_t(face)] = true;
                        faces.push_back(face);
                    }
                    continue;
                }
                for (const int face : rowFaces)
                    if (!seen[size_t(face)]) {
                        seen[size_t(face)] = true;
                        faces.push_back(face);
                    }
            }
        }
        return faces;
    }

    // A source's selection as its rows' ranges, valid while the same rows are shown.
    struct RememberedSelection {
        bool grouped = false;
        QString filter;
        int rows = -1;
        // parent row (-1 for top rows), first row, last row
        std::vector<std::array<int, 3>> ranges;
        std::array<int, 2> current{-1, -1};
    };
    RememberedSelection rememberSelection() const
    {
        RememberedSelection remembered{m_model.grouped(), m_search->text(), m_model.rowCount(), {}, {-1, -1}};
        for (const QItemSelectionRange &range : m_list->selectionModel()->selection())
            remembered.ranges.push_back({range.parent().isValid() ? range.parent().row() : -1, range.top(), range.bottom()});
        const QModelIndex current = m_list->currentIndex();
        if (current.isValid())
            remembered.current = {current.parent().isValid() ? current.parent().row() : -1, current.row()};
        return remembered;
    }
    void restoreSelection(const RememberedSelection &remembered)
    {
        if (remembered.rows != m_model.rowCount() || remembered.grouped != m_model.grouped()
            || remembered.filter != m_search->text())
            return;
        const int last = m_model.columnCount() - 1;
        const auto parentOf = [this](int row) { return row < 0 ? QModelIndex() : m_model.index(row, 0); };
        QItemSelection selection;
        for (const auto &[parent, top, bottom] : remembered.ranges)
            selection.select(m_model.index(top, 0, parentOf(parent)), m_model.index(bottom, last, parentOf(parent)));
        m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        if (remembered.current[1] >= 0)
            m_list->selectionModel()->setCurrentIndex(
                m_model.index(remembered.current[1], 0, parentOf(remembered.current[0])), QItemSelectionModel::NoUpdate);
    }

    // The rows rebuilt; the rows whose faces were all selected are selected again.
    void regroup(bool grouped)
    {
        std::vector<bool> selected(m_model.library().faces.size());
        for (const int face : selectedFaces())
            selected[size_t(face)] = true;
        m_model.setGrouped(grouped);
        QItemSelection selection;
        int start = -1;
        const int last = m_model.columnCount() - 1;
        for (int r = 0; r <= m_model.rowCount(); ++r) {
            const bool all = r < m_model.rowCount()
                             && std::all_of(m_model.row(r).faces.begin(), m_model.row(r).faces.end(),
                                            [&](int f) { return selected[size_t(f)]; });
            if (all && start < 0)
                start = r;
            if (!all && start >= 0) {
                selection.select(m_model.index(start, 0), m_model.index(r - 1, last));
                start = -1;
            }
        }
        m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }

    void showInfo()
    {
        const std::vector<int> faces = selectedFaces();
        if (faces.empty())
            return;
        QStringList names;
        names.reserve(qsizetype(faces.size()));
        for (const int face : faces)
            names.append(m_model.library().faces[size_t(face)].fullName);
        m_infoWindow = std::make_unique<QWidget>();
        m_infoWindow->setWindowTitle(QStringLiteral("Info: %1 fonts").arg(faces.size()));
        auto *layout = new QVBoxLayout(m_infoWindow.get());
        auto *title = new QLabel(names.first(), m_infoWindow.get());
        QFont big = title->font();
        big.setPointSize(28);
        title->setFont(big);
        layout->addWidget(title);
        auto *list = new QListView(m_infoWindow.get());
        list->setUniformItemSizes(true);
        auto *namesModel = new QStringListModel(names, list);
        list->setModel(namesModel);
        layout->addWidget(list);
        m_infoWindow->resize(700, 600);
        m_infoWindow->move(x() + 100, y() + 100);
        m_infoWindow->show();
    }

    PeerModel m_model;
    QLineEdit *m_search = nullptr;
    QListWidget *m_sources = nullptr;
    QTreeView *m_list = nullptr;
    QAction *m_group = nullptr;
    QAction *m_info = nullptr;
    std::unique_ptr<QWidget> m_infoWindow;
    std::array<RememberedSelection, 2> m_remembered;
};

QString figures(const ListActions::Result &result)
{
    return QStringLiteral("%1,%2,%3").arg(result.total * 1e3, 0, 'f', 3).arg(result.threadCpu * 1e3, 0, 'f', 3)
        .arg(result.frame * 1e3, 0, 'f', 3);
}

QString answer(const ListActions::Result &result)
{
    return result.ok ? QStringLiteral("ok ") + figures(result)
                     : QStringLiteral("fail ") + QString(result.failure).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString answer(const QList<ListActions::Result> &results)
{
    QString line = QStringLiteral("ok");
    for (const ListActions::Result &result : results) {
        if (!result.ok)
            return answer(result);
        line += QLatin1Char(' ') + figures(result);
    }
    return line;
}

// The peak resident memory of this process, in KiB.
long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATABASE\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    const Library library = readLibrary(QString::fromLocal8Bit(argv[1]));
    PeerWindow window(library);
    window.show();
    ListActions::Runner runner(window.listWindow());
    runner.clock.settle();
    std::printf("ready %d %lld\n", window.model().rowCount(), static_cast<long long>(window.model().faces()));
    std::fflush(stdout);

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &app, [&] {
        // The actions turn the event loop: no second command meanwhile.
        commands.setEnabled(false);
        const auto again = qScopeGuard([&] { commands.setEnabled(true); });
        std::string line;
        if (!std::getline(std::cin, line)) {
            QCoreApplication::exit(0);
            return;
        }
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString command = words.value(0);
        QString reply;
        if (command == QLatin1String("geometry")) {
            // The list as large as the other window's; the window around it.
            window.move(words.value(1).toInt(), words.value(2).toInt());
            const QSize chrome = window.size() - window.list()->viewport()->size();
            window.resize(QSize(words.value(3).toInt(), words.value(4).toInt()) + chrome);
            runner.clock.settle();
            reply = QStringLiteral("ok %1 %2").arg(window.list()->viewport()->width()).arg(window.list()->viewport()->height());
        } else if (command == QLatin1String("selectAll")) {
            reply = answer(runner.selectAll());
        } else if (command == QLatin1String("shiftClickAll")) {
            reply = answer(runner.shiftClickAll());
        } else if (command == QLatin1String("shiftClickShort")) {
            reply = answer(runner.shiftClickShort());
        } else if (command == QLatin1String("clickAllSelected")) {
            reply = answer(runner.clickAllSelected());
        } else if (command == QLatin1String("clickRow")) {
            reply = answer(runner.clickRow(words.value(1).toInt()));
        } else if (command == QLatin1String("ctrlClickIntoSelection")) {
            reply = answer(runner.ctrlClickIntoSelection());
        } else if (command == QLatin1String("shiftKeys")) {
            // The arrows' figures, then the pages'.
            QList<ListActions::Result> arrows, pages;
            runner.shiftKeys(arrows, pages);
            reply = answer(arrows + pages);
        } else if (command == QLatin1String("memory")) {
            reply = QStringLiteral("ok %1").arg(peakKiB());
        } else if (command == QLatin1String("arrows")) {
            reply = answer(runner.arrowKeys());
        } else if (command == QLatin1String("scroll")) {
            reply = answer(runner.scroll(words.value(1).toInt()));
        } else if (command == QLatin1String("search")) {
            const QString typed = runner.w.search->text() + words.value(1);
            reply = answer(runner.searchKey(words.value(1), window.model().rowsFor(typed)));
        } else if (command == QLatin1String("backspace")) {
            const QString typed = runner.w.search->text().chopped(1);
            reply = answer(runner.searchKey(QStringLiteral("\b"), window.model().rowsFor(typed)));
        } else if (command == QLatin1String("sort")) {
            reply = answer(runner.clickColumnTitle(words.value(1).toInt()));
        } else if (command == QLatin1String("group") || command == QLatin1String("ungroup")) {
            reply = answer(runner.toggleGroupingAllSelected(command == QLatin1String("group")));
        } else if (command == QLatin1String("fonts")) {
            using LeftWith = ListActions::Runner::LeftWith;
            const QString left = words.value(1);
            reply = answer(runner.switchToFonts(int(library.containers.size()),
                                                left == QLatin1String("all")    ? LeftWith::EveryRow
                                                : left == QLatin1String("most") ? LeftWith::AllButTheLast
                                                                                : LeftWith::OneRow));
        } else if (command == QLatin1String("info")) {
            reply = answer(runner.infoWindow(words.value(1).toLongLong()));
        } else if (command == QLatin1String("typeselect")) {
            int landed = -1;
            reply = answer(runner.typeToSelect(words.value(1), &landed));
        } else if (command == QLatin1String("quit")) {
            QCoreApplication::exit(0);
            return;
        } else {
            reply = QStringLiteral("fail unknown command ") + command;
        }
        std::printf("%s\n", qPrintable(reply));
        std::fflush(stdout);
    });
    return app.exec();
}
