#include "browser/librarycontroller.h"

#include "activation/fontcontroller.h"
#include "additions/deferredrelease.h"
#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "additions/parallelparts.h"
#include "library/dbcontroller.h"
#include "sets/smartgroupcontroller.h"
#include "additions/userdefaults.h"
#include "browser/serverfontaccess.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

const QString kHideBroken = QStringLiteral("hideBrokenFontsInLibraryOutlineView");

// Rows from which the first layout's flags are worked out side by side.
constexpr qsizetype kRowFlagsInParts = 20000;

} // namespace

LibraryController::LibraryController(QObject *parent)
    : QAbstractItemModel(parent), m_columns(defaultColumnIdentifiers())
{
    noteColumns();
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        ++m_resetStamp;
        if (!m_searchingText)
            ++m_contentsGeneration;
        if (!m_reorderingRows)
            ++m_rowsGeneration;
    });
    // Rows asked for while they were being made are not the rows the reset ends with.
    connect(this, &QAbstractItemModel::modelReset, this, [this] {
        ++m_resetStamp;
        // Building, sorting or grouping a large list frees its scratch as it ends.
        constexpr qsizetype kLargeList = 10000;
        if (m_rows.size() >= kLargeList || m_backup.size() >= kLargeList)
            DeferredRelease::giveBackFreedMemorySoon();
    });
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // A change of what a column shows: sorted anew when the list sorts by it, else redrawn.
    const auto follow = [this, &center](const char *name, const char *column, const char *searched) {
        center.addObserver(this, QString::fromLatin1(name),
                           [this, column = QString::fromLatin1(column),
                            searched = QString::fromLatin1(searched)](const QVariant &, const QVariantMap &) {
                               // Kept rows sorted by the column are in an old order.
                               if (m_parked && m_parked->selector == column)
                                   dropParkedRows();
                               // Texts a search looks at changed: fold them anew when used.
                               if (!searched.isEmpty() && m_searchTexts.selector == searched) {
                                   m_searchTexts.valid = false;
                                   m_lastMatchesValid = false;
                               }
                               if (!searched.isEmpty() && m_parked && m_parked->texts.selector == searched)
                                   m_parked->texts.valid = false;
                               if (!searched.isEmpty() && m_searchSelector == searched)
                                   search();
                               else if (m_sortSelector == column)
                                   sortEntriesWithSelector(QString(), m_sortDescending);
                               else if (m_columns.contains(column) && !m_rows.isEmpty())
                                   emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
                           });
    };
    follow("fontRatingChanged", "rating", "");
    follow("labelColorChanged", "labelColorAsString", "");
    follow("userCommentChanged", "comment", "comment");
    follow("usagesCommentChanged", "taggingUsagesAsString", "_allClassificationDescription");
    follow("themesCommentChanged", "taggingThemesAsString", "_allClassificationDescription");
    follow("categoriesChanged", "taggingCategoriesAsString", "_allClassificationDescription");
    center.addObserver(this, QStringLiteral("ActivationStateOfLoadedFontsChanged"),
                       [this](const QVariant &, const QVariantMap &) {
                           ++m_contentsGeneration;
                           m_sourceCounts.reset();
                           ++m_rowFlagEpoch;
                           m_activeCountsStale = true;
                           m_parkedRowsCounts.reset();
                           if (m_parked) {
                               m_parked->counts.reset();
                               if (sortsByActivation(m_parked->selector))
                                   dropParkedRows();
                           }
                           if (sortsByActivation(m_sortSelector))
                               sortEntriesWithSelector(QString(), m_sortDescending);
                           else if (!m_rows.isEmpty())
                               // The check boxes follow at once, whichever command activated.
                               emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                                                {Qt::CheckStateRole, Qt::DisplayRole});
                       });
}

LibraryController::~LibraryController() = default;

bool LibraryController::readHideBroken()
{
    m_hideBroken = UserDefaults::standardUserDefaults().boolForKey(kHideBroken);
    return m_hideBroken;
}

// --- Columns ---

const QStringList &LibraryController::defaultColumnIdentifiers()
{
    static const QStringList identifiers{QStringLiteral("status"), QStringLiteral("main"),
                                         QStringLiteral("formatNameShort"), QStringLiteral("style")};
    return identifiers;
}

bool LibraryController::isSuitcaseFormat(int format)
{
    return format == kFormatTrueTypeMac || format == kFormatPostScriptMac || format == kFormatDataForkSuitcase;
}

QStringList LibraryController::fixedColumnValues(const QString &identifier)
{
    if (identifier == QLatin1String("formatNameShort"))
        return FontContainer::formatNamesShort();
    return {};
}

const QStringList &LibraryController::localColumnIdentifiers()
{
    static const QStringList identifiers{
        QStringLiteral("activationCount"),       QStringLiteral("lastActivated"),
        QStringLiteral("labelColorAsString"),    QStringLiteral("rating"),
        QStringLiteral("comment"),               QStringLiteral("taggingUsagesAsString"),
        QStringLiteral("taggingThemesAsString"), QStringLiteral("taggingCategoriesAsString")};
    return identifiers;
}

void LibraryController::setColumnIdentifiers(const QStringList &identifiers)
{
    beginResetModel();
    m_columns = identifiers;
    noteColumns();
    endResetModel();
}

QString LibraryController::importDateHeader() const
{
    return m_localColumnsAreHidden ? localizedString("Download Date")
                                   : localizedString("Import Date");
}

void LibraryController::hideLocalColumns()
{
    if (m_localColumnsAreHidden)
        return;
    m_tempHiddenColumns.clear();
    for (int i = 0; i < m_columns.size(); ++i)
        if (localColumnIdentifiers().contains(m_columns.at(i)))
            m_tempHiddenColumns.append({m_columns.at(i), i});
    for (const HiddenColumn &column : std::as_const(m_tempHiddenColumns))
        m_columns.removeOne(column.identifier);
    noteColumns();
    m_localColumnsAreHidden = true;
}

void LibraryController::restoreHiddenColumns()
{
    for (const HiddenColumn &column : std::as_const(m_tempHiddenColumns)) {
        m_columns.append(column.identifier);
        const int last = int(m_columns.size()) - 1;
        m_columns.move(last, column.position < last ? column.position : last);
    }
    m_tempHiddenColumns.clear();
    noteColumns();
    m_localColumnsAreHidden = false;
}

void LibraryController::noteColumns()
{
    m_statusColumn = int(m_columns.indexOf(QStringLiteral("status")));
    m_ratingColumn = int(m_columns.indexOf(QStringLiteral("rating")));
}

// --- Item model ---

QModelIndex LibraryController::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= m_columns.size())
        return {};
    if (!parent.isValid())
        return row < m_rows.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || row >= rowCount(parent))
        return {};
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex LibraryController::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

QModelIndex LibraryController::sibling(int row, int column, const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    if (row == index.row() && column == index.column())
        return index;
    if (row < 0 || column < 0 || column >= m_columns.size())
        return {};
    // A face's row is its top-level row's position plus one, kept in its id.
    if (index.internalId() == 0)
        return row < m_rows.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (row != index.row()) {
        const qsizetype top = qsizetype(index.internalId() - 1);
        if (top >= m_rows.size() || row >= rowCount(createIndex(int(top), 0, quintptr(0))))
            return {};
    }
    return createIndex(row, column, index.internalId());
}

bool LibraryController::rowShowsChildren(const FontBaseContainer &row) const
{
    if (row.type() == FontObjectTypeGroupingRow)
        return true;
    return row.countWithoutBrokenFonts(hideBroken()) > 1;
}

const FontList &LibraryController::childFaces(const FontBaseContainer &row) const
{
    return hideBroken() ? row.nonBrokenFonts() : row.fonts();
}

int LibraryController::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_rows.size());
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    const FontBaseContainer &row = *m_rows.at(parent.row());
    return rowShowsChildren(row) ? int(row.countWithoutBrokenFonts(hideBroken())) : 0;
}

int LibraryController::columnCount(const QModelIndex &) const
{
    return int(m_columns.size());
}

const FontBaseContainerPtr *LibraryController::rowSlot(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() != 0 || index.row() >= m_rows.size())
        return nullptr;
    return &m_rows.at(index.row());
}

const FontPtr *LibraryController::faceSlot(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return nullptr;
    const int top = int(index.internalId() - 1);
    if (top >= m_rows.size())
        return nullptr;
    const FontList &faces = childFaces(*m_rows.at(top));
    return index.row() < faces.size() ? &faces.at(index.row()) : nullptr;
}

FontBaseContainerPtr LibraryController::rowAt(const QModelIndex &index) const
{
    const FontBaseContainerPtr *row = rowSlot(index);
    return row ? *row : nullptr;
}

FontPtr LibraryController::faceAt(const QModelIndex &index) const
{
    const FontPtr *face = faceSlot(index);
    return face ? *face : nullptr;
}

QVariant LibraryController::valueForColumn(const QModelIndex &index, const QString &identifier) const
{
    const FontBaseContainerPtr row = rowAt(index);
    const FontPtr face = row ? FontPtr() : faceAt(index);
    if (!row && !face)
        return {};
    const LibraryObject &object = row ? static_cast<const LibraryObject &>(*row) : *face;
    if (identifier == QLatin1String("main"))
        return row ? row->title() : face->title();
    if (identifier == QLatin1String("status"))
        return object.stateForContainerActivity();
    if (identifier == QLatin1String("rating"))
        return row ? row->rating() : face->rating();
    if (identifier == QLatin1String("labelColorAsString"))
        return row ? row->labelColorAsString() : face->labelColorAsString();
    if (identifier == QLatin1String("_temp"))
        return QString(QLatin1String(""));
    const FontContainerPtr container =
        face ? face->container() : std::dynamic_pointer_cast<FontContainer>(row);
    if (identifier == QLatin1String("lastActivated") || identifier == QLatin1String("activationCount")) {
        if (!container)
            return QString(QLatin1String(""));
        return identifier == QLatin1String("lastActivated") ? container->lastActivatedAsString()
                                                           : container->activationCountAsString();
    }
    QString value = row ? row->sortableValueForColumnIdentifier(identifier)
                        : face->sortableValueForColumnIdentifier(identifier);
    if (value.isEmpty()
        || (identifier == QLatin1String("vendorName") && value == localizedString("Unknown")))
        return QString(QLatin1String(""));
    return value;
}

QVariant LibraryController::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const QString &identifier = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return valueForColumn(index, identifier);
    case Qt::CheckStateRole:
        if (identifier != QLatin1String("status"))
            return {};
        switch (valueForColumn(index, identifier).toInt()) {
        case ContainerActivityStateActive:
            return Qt::Checked;
        case ContainerActivityStateMixed:
            return Qt::PartiallyChecked;
        default:
            return Qt::Unchecked;
        }
    case Qt::AccessibleTextRole:
        // The cells that draw pictures say what they show.
        if (identifier == QLatin1String("status")) {
            switch (valueForColumn(index, identifier).toInt()) {
            case ContainerActivityStateActive:
                return localizedString("Active");
            case ContainerActivityStateMixed:
                return localizedString("Partly active");
            default:
                return localizedString("Inactive");
            }
        }
        if (identifier == QLatin1String("rating"))
            return localizedString("%1 of 5 stars").arg(valueForColumn(index, identifier).toInt());
        return {};
    case ObjectRole:
        if (const FontBaseContainerPtr row = rowAt(index))
            return Browser::variantForRow(row);
        return Browser::variantForFace(faceAt(index));
    case IdentifierRole:
        return identifier;
    default:
        return {};
    }
}

QVariant LibraryController::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == IdentifierRole)
        return m_columns.at(section);
    if (role == Qt::DisplayRole && m_columns.at(section) == QLatin1String("importDateAsString"))
        return importDateHeader();
    // What a screen reader says for the column: its title, never the identifier.
    if (role == Qt::AccessibleTextRole)
        return m_columnTitles ? m_columnTitles(m_columns.at(section)) : QVariant();
    return role == Qt::DisplayRole ? QVariant(m_columns.at(section)) : QVariant();
}

bool LibraryController::rowCanSwitch(const QModelIndex &index, bool checkFiles) const
{
    if (const FontBaseContainerPtr *row = rowSlot(index))
        return (*row)->canActivateOrDeactivateContainedFonts(checkFiles);
    // Laying out an open list asks every face: no copy of its pointer, whose use count
    // would be written.
    if (!checkFiles && index.isValid() && index.internalId() != 0 && int(index.internalId() - 1) < m_rows.size()
        && m_rows.at(int(index.internalId() - 1))->everyFaceSwitchable())
        return true;
    const FontPtr *face = faceSlot(index);
    return face && *face && (*face)->canActivateOrDeactivateContainedFonts(checkFiles);
}

Qt::ItemFlags LibraryController::flags(const QModelIndex &index) const
{
    // The tree view asks every row for its flags twice when it lays out the list, and
    // painting asks every shown row: this answer stays off the file system; a click checks
    // the files. A top-level row's answer is kept beside the rows until they or an activation
    // change, and is read here without a call.
    // An index of this model is valid: its row and column are not negative, and the kept
    // bytes are as many as the rows.
    if (index.internalId() == 0 && index.model() == this && Q_LIKELY(rowFlagsHold(m_rowFlags, m_resetStamp))) {
        if (const size_t row = size_t(index.row()); row < m_rowFlags.bytes.size())
            if (const quint8 bits = m_rowFlags.bytes[row]; Q_LIKELY(bits & kRowFlagsKnown))
                return flagsOf(index.column(), bits);
    }
    return workOutFlags(index);
}

Qt::ItemFlags LibraryController::workOutFlags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.internalId() == 0) {
        if (index.row() >= m_rows.size())
            return Qt::NoItemFlags;
        return flagsOf(index.column(), rowFlagBits(index.row()));
    }
    // A face.
    const bool switchable = index.column() == m_statusColumn && rowCanSwitch(index, false);
    return flagsOf(index.column(), kRowWithoutChildren | (switchable ? kRowSwitchable : 0));
}

quint8 LibraryController::workOutRowFlagBits(int top) const
{
    if (!rowFlagsHold(m_rowFlags, m_resetStamp))
        makeRowFlags();
    // Laying out the list asks row after row, and sorted rows lie anywhere on the heap: the
    // row a little further on is asked for early, so that its load overlaps this one's, unless
    // its answer is kept already.
    constexpr int kRowsAhead = 12;
    if (top + kRowsAhead < m_rows.size() && !(m_rowFlags.bytes[size_t(top + kRowsAhead)] & kRowFlagsKnown))
        m_rows.at(top + kRowsAhead)->prefetchLayoutFields();
    quint8 &known = m_rowFlags.bytes[size_t(top)];
    if (known & kRowFlagsKnown)
        return known;
    const FontBaseContainer &row = *m_rows.at(top);
    const quint8 bits = workOutRowFlags(row);
    // A server's row answers by its connection's state, which may change any time.
    if (!row.isOnServer())
        known = bits;
    return bits;
}

quint8 LibraryController::workOutRowFlags(const FontBaseContainer &row) const
{
    quint8 bits = kRowFlagsKnown;
    if (row.canActivateOrDeactivateContainedFonts(false))
        bits |= kRowSwitchable;
    if (!rowShowsChildren(row) || row.countWithoutBrokenFonts(hideBroken()) == 0)
        bits |= kRowWithoutChildren;
    return bits;
}

bool LibraryController::hasChildren(const QModelIndex &parent) const
{
    // The layout of a long list asks every row after its flags: the same kept answer.
    if (parent.isValid() && parent.internalId() == 0 && parent.column() == 0 && parent.model() == this
        && parent.row() < m_rows.size())
        return !(rowFlagBits(parent.row()) & kRowWithoutChildren);
    return QAbstractItemModel::hasChildren(parent);
}

void LibraryController::makeRowFlags() const
{
    m_rowFlags.bytes.assign(size_t(m_rows.size()), 0);
    m_rowFlags.resetStamp = m_resetStamp;
    m_rowFlags.epoch = m_rowFlagEpoch;
    m_rowFlags.hideBroken = hideBroken();
    // The first layout of a long list asks every row, whose objects lie all over the heap: the
    // files on this computer are answered side by side first, each part its own rows (the
    // main thread waits meanwhile, the only one that asks without the files). A server's row
    // and a grouping row are left to be asked.
    if (m_rows.size() < kRowFlagsInParts)
        return;
    const size_t parts = partsForCores(8);
    const size_t rows = size_t(m_rows.size());
    runInParts(parts, [&](size_t part) {
        for (size_t r = rows * part / parts, end = rows * (part + 1) / parts; r < end; ++r) {
            const FontBaseContainer *row = m_rows.at(qsizetype(r)).get();
            if (row && row->type() == FontObjectTypeContainer && !row->isOnServer())
                m_rowFlags.bytes[r] = workOutRowFlags(*row);
        }
    });
}

bool LibraryController::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The check box of the status column: the row's state decides the direction, the
    // selection what is activated or deactivated.
    if (role == Qt::CheckStateRole && index.isValid() && index.column() < m_columns.size()
        && m_columns.at(index.column()) == QLatin1String("status")) {
        if (!rowCanSwitch(index, true))
            return false;
        emit activationToggleRequested(index.siblingAtColumn(0), valueForColumn(index, QStringLiteral("status")).toInt());
        return true;
    }
    if (role != Qt::EditRole || !index.isValid()
        || m_columns.at(index.column()) != QLatin1String("rating"))
        return false;
    bool ok = false;
    const qint64 rating = value.toLongLong(&ok);
    if (!ok)
        return false;
    const FontBaseContainerPtr row = rowAt(index);
    const FontPtr face = row ? FontPtr() : faceAt(index);
    if (!row && !face)
        return false;
    // The faces take the rating in memory and in SQL text; memory goes back when the
    // statements fail, so the list never shows what the library does not hold.
    const FontList faces = row ? row->fonts() : FontList{face};
    QList<qint64> former;
    for (const FontPtr &each : faces)
        former.append(each->rating());
    QString query;
    if (row)
        row->setRating(rating, &query);
    else
        face->setRating(rating, &query);
    if (!query.isEmpty() && !DBController::sharedController().executeSqlQueryByAddingTransaction(query)) {
        QString discarded;
        for (qsizetype i = 0; i < faces.size(); ++i)
            faces.at(i)->setRating(former.at(i), &discarded);
        emit errorOccurred(localizedString("The rating could not be stored."));
        return false;
    }
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    SmartGroupController &smart = SmartGroupController::sharedController();
    if (smart.existsSmartGroupWithRule(400))
        smart.refreshSmartGroups();
    // May sort the rows anew: `index` is not used after this.
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("fontRatingChanged"));
    return true;
}

// --- Rows ---

namespace {

} // namespace

bool LibraryController::sameContainers(const FontContainerList &a, const FontContainerList &b)
{
    return a.size() == b.size()
           && (a.constData() == b.constData()
               || std::equal(a.cbegin(), a.cend(), b.cbegin(),
                             [](const FontContainerPtr &x, const FontContainerPtr &y) { return x.get() == y.get(); }));
}

void LibraryController::setRootItem(const FontContainerList &containers, const SourceItemPtr &source)
{
    // A source left with every row shown, sorted, keeps its rows for coming back, unless a
    // larger one is kept already. A source given again (a refresh) is built anew.
    const bool park = m_source && m_source != source && m_rowsAreAll && m_rows.size() == m_backup.size()
                      && !Browser::isServerSource(m_sourceType)
                      && (!m_parked || m_parked->rows.size() <= m_rows.size() || m_parked->source.expired());
    const SourceItemPtr leaving = m_source;
    // Kept rows left with each of them selected come back all selected. What that selection
    // leaves the source to remember (an entry or two a row) is written only if they do not
    // come back (dropParkedRows); otherwise the source left keeps what its rows leave.
    const bool leavingWholeSelected = park && everyRowAloneIsSelected();
    const bool rememberDeferred = leavingWholeSelected && m_rememberPending;
    if (rememberDeferred)
        m_rememberPending = false;
    else if (m_rememberPending)
        // The faces and files of the selection left are let go below: not gathered for it.
        gatherSelection(false);
    m_wholeSelectionBack.reset();
    m_keptSelectionBack.reset();
    // Any other selection of rows kept, when the source remembers what it gave (the source's
    // objects are its own from now on: compared by their list when the rows come back).
    std::optional<KeptSelection> leavingSelection;
    if (park && !leavingWholeSelected && !m_rememberPending && !selectionIsEmpty()) {
        const UserDefaults &shown = UserDefaults::standardUserDefaults();
        if (!shown.boolForKey(QStringLiteral("familyView")) && !shown.boolForKey(QStringLiteral("openTypeView")))
            leavingSelection = m_selectionInRuns ? KeptSelection{true, m_topRuns, m_faceRuns, {}}
                                                 : KeptSelection{false, {}, {}, m_selection};
    }
    // What the files of the whole selection allow, answered for these rows.
    const bool filesAnswered = leavingWholeSelected && m_wholeListFiles
                               && m_wholeListFiles->resetStamp == m_resetStamp
                               && m_wholeListFiles->contentsGeneration == m_contentsGeneration
                               && m_wholeListFiles->files == m_backup.size();
    const std::optional<WholeListFiles> leavingFiles = filesAnswered ? m_wholeListFiles : std::nullopt;
    const QString leavingSelector = m_sortSelector;
    const bool leavingDescending = m_sortDescending;
    const bool leavingWithoutBroken = m_hideBroken;
    QVariantList leavingRemembered =
        leavingWholeSelected || leavingSelection ? leaving->selectedObjects() : QVariantList();
    // The counts of the rows left, when they were made for these very rows.
    const bool allRowsCounted = m_allRowsCounts.valid && m_allRowsCounts.contentsGeneration == m_contentsGeneration
                                && m_allRowsCounts.hideBroken == leavingWithoutBroken;
    const std::optional<BuiltCounts> leavingCounts =
        allRowsCounted ? std::optional(m_allRowsCounts.counts) : std::nullopt;
    m_returnedRowsCounts.reset();
    if (m_parked && park)
        dropParkedRows();
    m_selectedFonts.clear();
    m_selectedContainers.clear();
    // Nothing is selected in the rows to come until a selection is given them.
    m_selectionCollected = true;
    m_source = source;
    m_sourceType = source ? source->type() : 0;
    m_sortDescending = source ? source->sortDescending() : false;
    m_selectedLibraryObjects = source ? source->selectedObjects() : QVariantList();
    // A server font downloaded meanwhile stands in a new container: the selection stays on it.
    if (Browser::isServerSource(m_sourceType) && ServerFontAccess::takeDownloadedObjects(m_selectedLibraryObjects))
        source->setSelectedObjects(m_selectedLibraryObjects);

    beginResetModel();
    if (Browser::isServerSource(m_sourceType))
        hideLocalColumns();
    else
        restoreHiddenColumns();
    const QString column = source ? source->selectedColumnIdentifier() : QString();
    m_sortSelector = m_columns.contains(column) ? column : QStringLiteral("main");

    const bool withoutBroken = readHideBroken();
    // Mostly the list itself, shared: no use count of a whole library's containers written.
    // Kept rows of this very list, one for each entry, tell it holds no null without a look.
    const bool keptWhole = m_parked && m_parked->given.constData() == containers.constData()
                           && m_parked->given.size() == containers.size() && m_parked->rows.size() == containers.size();
    if (!withoutBroken
        && (keptWhole || std::find(containers.cbegin(), containers.cend(), nullptr) == containers.cend())) {
        DeferredRelease::releaseBeside(m_backup);
        m_backup = containers;
    } else {
        DeferredRelease::releaseBeside(m_backup);
        m_backup.reserve(containers.size());
        for (const FontContainerPtr &container : containers)
            if (container && (!withoutBroken || container->nonBrokenCount() > 0))
                m_backup.append(container);
    }
    // The rows left take their folded texts along, or the fold under way.
    SearchTexts leavingTexts;
    std::shared_ptr<PendingSearchTexts> leavingPendingTexts;
    if (park && m_searchTexts.valid)
        leavingTexts = std::exchange(m_searchTexts, {});
    else if (park)
        leavingPendingTexts = std::move(m_pendingTexts);
    m_pendingTexts.reset();
    if (park)
        m_parkedRowsCounts = leavingCounts;
    if (park)
        m_parked = ParkedRows{leaving,           std::exchange(m_given, {}),
                              std::exchange(m_rows, {}), leavingSelector,
                              leavingDescending, leavingWithoutBroken,
                              std::exchange(m_faceFamilies, {}), std::exchange(m_sourceCounts, std::nullopt),
                              takeTallyOfPreviousRows(),
                              // The rows' flags, when made for them.
                              m_rowFlags.resetStamp == m_resetStamp - 1 ? std::exchange(m_rowFlags, {})
                                                                        : RowFlagBytes{},
                              std::move(leavingTexts), std::move(leavingPendingTexts),
                              leavingWholeSelected, rememberDeferred, std::move(leavingRemembered),
                              leavingFiles, m_rowFlagEpoch, std::move(leavingSelection)};
    else
        DeferredRelease::releaseBeside(m_rows);
    DeferredRelease::releaseBeside(m_given);
    m_given = containers;
    m_sourceCounts.reset();
    clearSelectionRows();
    m_expanded.clear();
    m_lastMatchesValid = false;
    m_rowsAreLastMatches = false;
    m_rowsAreAll = false;
    DeferredRelease::releaseBeside(m_allRowsSorted);
    m_allRowsFlags = {};
    m_allRowsTally.reset();
    m_rowsAreAllFamilies = false;
    dropKeptFamilyRows();
    m_searchTexts.valid = false;
    m_faceFamilies.valid = false;
    // Coming back to a kept source: its rows stand as the sorted whole that the search
    // takes without sorting.
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (m_parked && m_parked->source.lock() == source && sameContainers(m_parked->given, containers)
        && m_parked->rows.size() == m_backup.size()
        && m_parked->withoutBroken == withoutBroken && m_parked->selector == m_sortSelector
        && m_parked->descending == m_sortDescending && !defaults.boolForKey(QStringLiteral("familyView"))
        && !defaults.boolForKey(QStringLiteral("openTypeView"))) {
        ParkedRows parked = *std::exchange(m_parked, std::nullopt);
        m_allRowsSorted = std::move(parked.rows);
        m_allRowsSelector = std::move(parked.selector);
        m_allRowsDescending = parked.descending;
        m_faceFamilies = std::move(parked.families);
        m_sourceCounts = parked.counts;
        m_allRowsTally = std::move(parked.tally);
        m_allRowsFlags = std::move(parked.flags);
        m_returnedRowsCounts = std::exchange(m_parkedRowsCounts, std::nullopt);
        // The source remembers what it did when its rows were kept: nothing chose for it since.
        const bool rememberedStill = parked.remembered.constData() == m_selectedLibraryObjects.constData()
                                     && parked.remembered.size() == m_selectedLibraryObjects.size();
        if (parked.wholeSelected && rememberedStill)
            // Activation changed meanwhile: the files are looked at again.
            m_wholeSelectionBack = WholeSelectionBack{
                !parked.rememberDeferred, parked.filesEpoch == m_rowFlagEpoch ? parked.files : std::nullopt};
        else if (parked.selection && rememberedStill && !m_selectedLibraryObjects.isEmpty())
            m_keptSelectionBack = std::move(parked.selection);
        // The same containers in the same order: their texts are these rows' texts.
        if (parked.texts.valid)
            m_searchTexts = std::move(parked.texts);
        else
            m_pendingTexts = std::move(parked.pendingTexts);
        DeferredRelease::releaseBeside(parked.given);
    } else if (m_parked && m_parked->source.lock() == source) {
        dropParkedRows();
        // The whole selection it left may be written only now.
        m_selectedLibraryObjects = source->selectedObjects();
    }
    invalidateIndex();
    m_rowsFollow = true;
    endResetModel();
    m_rowsFollow = false;

    search();
    // The texts of the first keystroke, folded beside once this change is on the screen.
    QTimer::singleShot(0, this, [this, rows = m_backup.constData()] {
        if (m_backup.constData() == rows)
            prepareSearchTextsBeside();
    });
}

void LibraryController::dropParkedRows()
{
    if (!m_parked)
        return;
    // A whole selection the source was left with, and has not remembered since.
    if (m_parked->rememberDeferred)
        if (const SourceItemPtr source = m_parked->source.lock();
            source && source->selectedObjects().constData() == m_parked->remembered.constData())
            source->setSelectedObjects(rememberedForEveryRow(m_parked->rows));
    DeferredRelease::releaseBeside(m_parked->rows);
    DeferredRelease::releaseBeside(m_parked->given);
    m_parked.reset();
    m_parkedRowsCounts.reset();
}

QVariantList LibraryController::rememberedForEveryRow(const QList<FontBaseContainerPtr> &rows)
{
    // As collectSelection gathers a selection of file rows alone.
    QVariantList remembered;
    remembered.reserve(rows.size() * 2);
    for (const FontBaseContainerPtr &row : rows) {
        if (!row)
            continue;
        remembered.append(Browser::variantForRow(row));
        if (row->type() == FontObjectTypeContainer && row->count() == 1)
            remembered.append(Browser::variantForFace(row->firstFont()));
    }
    return remembered;
}

bool LibraryController::selectionIsTheWholeList() const
{
    if (m_hideBroken || m_rows.isEmpty())
        return false;
    // Merged runs: one run of every row.
    if (m_selectionInRuns)
        return !m_topRuns.empty() && m_topRuns.front().first == 0 && m_topRuns.front().last >= m_rows.size() - 1;
    if (m_selection.size() < m_rows.size())
        return false;
    // The selection holds each row once.
    const qsizetype rows = std::count_if(m_selection.cbegin(), m_selection.cend(),
                                         [](const QModelIndex &index) { return index.internalId() == 0; });
    return rows == m_rows.size();
}

bool LibraryController::wholeListIsTheSource() const
{
    // As search() keeps a whole selection: every file of the source, no search or rules.
    return !m_rowsFiltered && m_sourceType != SourceItemTypeSmartSet && selectionIsTheWholeList();
}

bool LibraryController::everyRowAloneIsSelected() const
{
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (!wholeListIsTheSource() || defaults.boolForKey(QStringLiteral("familyView"))
        || defaults.boolForKey(QStringLiteral("openTypeView")))
        return false;
    return m_selectionInRuns ? m_faceRuns.empty() : m_selection.size() == m_rows.size();
}

void LibraryController::bringSelectionBack(KeptSelection kept)
{
    if (m_ignoreNextSelectionChange)
        settleRememberedSelection();
    clearSelectionRows();
    const auto open = [this](int top) {
        if (top >= 0 && top < m_rows.size())
            m_expanded.insert(m_rows.at(top).get());
    };
    QModelIndex first;
    if (kept.inRuns) {
        for (const SelectedRun &faces : kept.faceRuns)
            open(faces.parent);
        m_topRuns = std::move(kept.topRuns);
        m_faceRuns = std::move(kept.faceRuns);
        m_selectionInRuns = true;
        ++m_runsStamp;
        // The first in row order: a face's row comes before it.
        const int top = m_topRuns.empty() ? INT_MAX : m_topRuns.front().first;
        const int faceRow = m_faceRuns.empty() ? INT_MAX : m_faceRuns.front().parent;
        first = faceRow < top ? indexForPosition({faceRow, m_faceRuns.front().first})
                              : indexForPosition({top, -1});
    } else {
        m_selection = std::move(kept.rows);
        for (const QModelIndex &index : std::as_const(m_selection))
            if (index.internalId() != 0)
                open(int(index.internalId() - 1));
        if (!m_selection.isEmpty())
            first = m_selection.constFirst();
    }
    m_selectionCollected = false;
    emit listSelectionChanged();
    outlineViewSelectionDidChange();
    if (first.isValid())
        emit scrollToIndex(first);
}

bool LibraryController::sortsByActivation(const QString &selector)
{
    const SortMode mode = sortModeForSelector(selector);
    return mode == SortStatus || mode == SortActivationCount || mode == SortLastActivation;
}

void LibraryController::dropKeptFamilyRows()
{
    DeferredRelease::releaseBeside(m_familyRowsKept);
    m_familyRowsKept.clear();
    m_familyRowsTally.reset();
    m_familyRowsFlags = {};
}

void LibraryController::reload()
{
    m_sourceCounts.reset();
    settleRememberedSelection();
    beginResetModel();
    readHideBroken();
    clearSelectionRows();
    invalidateIndex();
    endResetModel();
}

void LibraryController::removeContainersFromRootItem(const FontContainerList &containers)
{
    QSet<FontContainer *> removed;
    removed.reserve(containers.size());
    for (const FontContainerPtr &container : containers)
        removed.insert(container.get());
    const auto isRemoved = [&removed](const auto &row) {
        return removed.contains(static_cast<FontContainer *>(
            row->type() == FontObjectTypeContainer ? row.get() : nullptr));
    };
    // The folded search texts and the last matches follow the unfiltered rows by position.
    std::vector<bool> removedAt(size_t(m_backup.size()));
    for (qsizetype i = 0; i < m_backup.size(); ++i)
        removedAt[size_t(i)] = isRemoved(m_backup.at(i));
    settleRememberedSelection();
    m_backup.removeIf(isRemoved);
    m_given.removeIf([&removed](const FontContainerPtr &container) { return removed.contains(container.get()); });
    m_sourceCounts.reset();
    m_pendingTexts.reset(); // of the rows before
    m_allRowsSorted.clear();
    m_allRowsFlags = {};
    m_allRowsTally.reset();
    m_tally.reset();
    m_rowsAreAllFamilies = false;
    dropKeptFamilyRows();
    removeFromSearchTexts(removedAt);
    m_builtCounts.reset();

    beginResetModel();
    readHideBroken();
    m_rows.removeIf(isRemoved);
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const bool familyView = defaults.boolForKey(QStringLiteral("familyView"));
    const bool countInFamilyTitle = defaults.boolForKey(QStringLiteral("familyViewCount"));
    if (familyView || defaults.boolForKey(QStringLiteral("openTypeView"))) {
        // The faces that leave, so that a row is looked into without locking its faces'
        // containers: most rows lose none.
        PointerSet removedFaces;
        for (const FontContainerPtr &container : containers)
            if (container)
                for (const FontPtr &face : container->fonts())
                    removedFaces.insert(face.get());
        const auto losesFaces = [&removedFaces](const FontBaseContainer &row) {
            return std::any_of(row.fonts().cbegin(), row.fonts().cend(),
                               [&removedFaces](const FontPtr &face) { return removedFaces.contains(face.get()); });
        };
        for (qsizetype i = 0; i < m_rows.size();) {
            const FontBaseContainer &candidate = *m_rows.at(i);
            if (candidate.type() != FontObjectTypeGroupingRow || !losesFaces(candidate)) {
                ++i;
                continue;
            }
            const FontBaseContainerPtr row = m_rows.at(i);
            if (!row->removeFontsBelongingToContainers(removed)) {
                ++i;
                continue;
            }
            const FontList faces = row->fonts();
            if (faces.isEmpty()) {
                m_expanded.remove(row.get());
                m_rows.removeAt(i);
                continue;
            }
            FontBaseContainerPtr replacement;
            FontList remaining = faces;
            if (familyView)
                replacement = groupingRow(remaining, BaseContainerTypeFamily, countInFamilyTitle);
            else if (faces.size() == 1)
                replacement = faces.constFirst()->container();
            else
                replacement = groupingRow(remaining, BaseContainerTypeWindowsFamily, countInFamilyTitle);
            m_expanded.remove(row.get());
            m_rows[i] = replacement ? replacement : row;
            ++i;
        }
    }
    // Rows that left the list are no longer expanded; mostly none is, and no set is needed.
    if (!m_expanded.isEmpty()) {
        QSet<const FontBaseContainer *> shown;
        for (const FontBaseContainerPtr &row : std::as_const(m_rows))
            shown.insert(row.get());
        m_expanded.intersect(shown);
    }
    clearSelectionRows();
    invalidateIndex();
    endResetModel();
    refreshNumberOfContainersAndFonts();
    refreshStatusbar();
}

void LibraryController::invalidateIndex()
{
    m_selectionCollected = false;
    m_indexValid = false;
    m_familyCountValid = false;
    m_countsStale = true;
    m_positions.clear();
    m_groupingRowsByTitle.clear();
}

void LibraryController::ensureIndex() const
{
    if (m_indexValid)
        return;
    // Sized for every entry at once: growing rehashes all of them.
    size_t entries = size_t(m_rows.size());
    for (const FontBaseContainerPtr &row : std::as_const(m_rows))
        if (rowShowsChildren(*row))
            entries += size_t(childFaces(*row).size());
    m_positions.reserve(entries);
    for (int top = 0; top < m_rows.size(); ++top) {
        const FontBaseContainer &row = *m_rows.at(top);
        m_positions.insert(&row, {top, -1});
        if (!rowShowsChildren(row))
            continue;
        const FontList &faces = childFaces(row);
        for (int child = 0; child < faces.size(); ++child)
            m_positions.insert(faces.at(child).get(), {top, child});
    }
    m_indexValid = true;
}

void LibraryController::ensureGroupingTitles() const
{
    if (!m_groupingRowsByTitle.isEmpty())
        return;
    for (int top = 0; top < m_rows.size(); ++top) {
        const FontBaseContainer &row = *m_rows.at(top);
        if (row.type() == FontObjectTypeGroupingRow)
            m_groupingRowsByTitle.insert({row.baseContainerType(), row.title()}, top);
    }
}

QModelIndex LibraryController::indexForPosition(const RowPosition &position) const
{
    if (position.top < 0)
        return {};
    if (position.child < 0)
        return createIndex(position.top, 0, quintptr(0));
    return createIndex(position.child, 0, quintptr(position.top) + 1);
}

QModelIndex LibraryController::indexForRow(const FontBaseContainer *row) const
{
    ensureIndex();
    const RowPosition *position = m_positions.find(row);
    return !position || position->child >= 0 ? QModelIndex() : indexForPosition(*position);
}

QModelIndex LibraryController::indexForFace(const Font *face) const
{
    ensureIndex();
    const RowPosition *position = m_positions.find(face);
    return position ? indexForPosition(*position) : QModelIndex();
}

QString LibraryController::makeListingForStrings(const QStringList &strings)
{
    QStringList lines;
    lines.reserve(strings.size());
    for (const QString &text : strings)
        lines.append(QStringLiteral("%1 %2").arg(QChar(0x2022), text));
    return lines.join(QLatin1Char('\n'));
}

// --- Counts ---

const LibraryController &LibraryController::settledCounts() const
{
    if (m_countsStale)
        const_cast<LibraryController *>(this)->refreshNumberOfContainersAndFonts();
    return *this;
}

const LibraryController &LibraryController::settledActiveCounts() const
{
    if (m_countsStale || m_activeCountsStale)
        const_cast<LibraryController *>(this)->refreshNumberOfContainersAndFonts();
    return *this;
}

std::optional<quint64> LibraryController::familiesByNumber()
{
    // Only containers are rows here, each of them once: every one of m_backup or the last
    // matches.
    const bool all = m_rowsAreAll && m_rows.size() == m_backup.size();
    const bool lastMatches = m_rowsAreLastMatches && m_rows.size() == qsizetype(m_lastMatches.size());
    FaceFamilies &families = m_faceFamilies;
    if (all && !families.valid) {
        numberFaceFamilies(m_backup, families);
        families.marks.clear();
        families.generation = 0;
        families.valid = true;
        return families.count;
    }
    if (!families.valid || !(all || lastMatches))
        return std::nullopt;
    if (families.marks.empty() || ++families.generation == 0) {
        families.marks.assign(size_t(families.count) + 1, 0);
        families.generation = 1;
    }
    const quint32 generation = families.generation;
    quint64 count = 0;
    const auto mark = [&](size_t position) {
        for (quint32 i = families.first[position]; i < families.first[position + 1]; ++i) {
            quint32 &seen = families.marks[families.numbers[i]];
            if (families.numbers[i] != 0 && seen != generation) {
                seen = generation;
                ++count;
            }
        }
    };
    // Every row after a removal: the families of the removed containers may have gone.
    if (all)
        for (size_t position = 0; position + 1 < families.first.size(); ++position)
            mark(position);
    else
        for (const qsizetype position : m_lastMatches)
            mark(size_t(position));
    return count;
}

void LibraryController::refreshNumberOfContainersAndFonts()
{
    m_countsStale = false;
    m_activeCountsStale = false;
    if (m_builtCounts) {
        const BuiltCounts built = *m_builtCounts;
        m_builtCounts.reset();
        m_numberOfFonts = built.fonts;
        m_numberOfActiveFonts = built.activeFonts;
        m_numberOfContainers = built.containers;
        m_numberOfSuitcases = built.suitcases;
        m_numberOfActiveContainers = built.activeContainers;
        m_numberOfFamilies = built.families;
        m_familyCountValid = true;
        // Every row of the source: the counts of its rows, for the search's end and for a
        // return to the source.
        if (m_rowsAreAll && m_rows.size() == m_backup.size())
            m_allRowsCounts = {built, m_contentsGeneration, hideBroken(), true};
        ++m_countGeneration;
        return;
    }
    const bool withoutBroken = hideBroken();
    // Every row of the source again (the key that clears a search): counted before, unless
    // the contents or their states changed since.
    const bool allRows = m_rowsAreAll && m_rows.size() == m_backup.size();
    if (allRows && m_allRowsCounts.valid && m_allRowsCounts.contentsGeneration == m_contentsGeneration
        && m_allRowsCounts.hideBroken == withoutBroken) {
        const BuiltCounts &kept = m_allRowsCounts.counts;
        m_numberOfFonts = kept.fonts;
        m_numberOfActiveFonts = kept.activeFonts;
        m_numberOfContainers = kept.containers;
        m_numberOfSuitcases = kept.suitcases;
        m_numberOfActiveContainers = kept.activeContainers;
        m_numberOfFamilies = kept.families;
        m_familyCountValid = true;
        ++m_countGeneration;
        return;
    }
    quint64 fonts = 0, activeFonts = 0;
    // A container is either a row of its own or among the faces of grouping rows, never both,
    // so only the latter need a set.
    quint64 containerRows = 0, activeContainerRows = 0;
    quint64 groupedContainers = 0, activeGroupedContainers = 0;
    quint64 suitcases = 0;
    // Every count is a new generation of the containers' marks (main thread only; 0 is never one).
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    static quint32 s_generation = 0;
    if (++s_generation == 0)
        ++s_generation;
    const quint32 generation = s_generation;
    // The families change only with the rows, not with activations or the selection, which
    // recount too.
    const std::optional<quint64> numbered = m_familyCountValid ? std::nullopt : familiesByNumber();
    const bool countFamilies = !m_familyCountValid && !numbered;
    // Family rows are made one per family name, so while every row is one they count the
    // families without hashing any name.
    const bool onlyFamilyRows = std::all_of(m_rows.cbegin(), m_rows.cend(), [](const FontBaseContainerPtr &row) {
        return row->type() == FontObjectTypeGroupingRow && row->baseContainerType() == BaseContainerTypeFamily;
    });
    QSet<QString> families;
    if (countFamilies && !onlyFamilyRows)
        families.reserve(m_rows.size() * 2);
    const QString *lastFamily = nullptr;
    // The family of a face of `container`, as Font::family() finds it, without a copy.
    const auto addFamily = [&](const Font &face, const FontContainer *container) {
        const QString &own = face._familyNameValue();
        const QString *family = !own.isEmpty() ? &own : (container ? &container->family() : nullptr);
        // Faces of one file mostly share their family: skip the hash for a repeat.
        if (!family || family == lastFamily || (lastFamily && *family == *lastFamily))
            return;
        lastFamily = family;
        families.insert(*family);
    };
    quint64 familyRows = 0;
    BuiltCounts rowCounts;
    // Faces of one file mostly sit side by side, in one row or in rows that follow each other.
    const FontContainer *previous = nullptr;
    bool previousActive = false;
    for (const FontBaseContainerPtr &row : std::as_const(m_rows)) {
        if (row->type() == FontObjectTypeGroupingRow) {
            const bool familyRow = row->baseContainerType() == BaseContainerTypeFamily;
            for (const FontPtr &face : row->fonts()) {
                const FontContainerPtr container = face->container();
                if (container && container.get() != previous) {
                    FontContainer::CountMarks &marks = container->_countMarks();
                    if (marks.seen != generation) {
                        marks.seen = generation;
                        ++groupedContainers;
                        if (isSuitcaseFormat(container->formatType()))
                            ++suitcases;
                    }
                    previous = container.get();
                    previousActive = false;
                }
                if (!withoutBroken || !face->_isBroken())
                    ++fonts;
                // Font::isActive() with the container already locked.
                if (!face->_isBroken() && face->isEnabled() && container && container->isActive()) {
                    if (!previousActive && container) {
                        FontContainer::CountMarks &marks = container->_countMarks();
                        if (marks.active != generation) {
                            marks.active = generation;
                            ++activeGroupedContainers;
                        }
                    }
                    previousActive = true;
                    ++activeFonts;
                }
                if (!countFamilies)
                    continue;
                // The faces of a family row share its family.
                if (onlyFamilyRows)
                    familyRows += &face == &row->fonts().constFirst()
                                          && !(face->_familyNameValue().isEmpty()
                                               && (!container || container->family().isEmpty())) ? 1 : 0;
                else if (!familyRow || &face == &row->fonts().constFirst())
                    addFamily(*face, container.get());
            }
            continue;
        }
        const auto *container = static_cast<const FontContainer *>(row.get());
        countContainer(*container, withoutBroken, rowCounts);
        if (countFamilies)
            for (const FontPtr &face : container->fonts())
                addFamily(*face, container);
    }
    containerRows += rowCounts.containers;
    activeContainerRows += rowCounts.activeContainers;
    suitcases += rowCounts.suitcases;
    fonts += rowCounts.fonts;
    activeFonts += rowCounts.activeFonts;
    if (countFamilies) {
        families.remove(QString());
        m_numberOfFamilies = onlyFamilyRows ? familyRows : quint64(families.size());
        m_familyCountValid = true;
    } else if (numbered) {
        m_numberOfFamilies = *numbered;
        m_familyCountValid = true;
    }
    m_numberOfFonts = fonts;
    m_numberOfActiveFonts = activeFonts;
    m_numberOfContainers = containerRows + groupedContainers;
    m_numberOfSuitcases = suitcases;
    m_numberOfActiveContainers = activeContainerRows + activeGroupedContainers;
    if (allRows && m_familyCountValid) {
        m_allRowsCounts.valid = true;
        m_allRowsCounts.counts = {m_numberOfFonts,      m_numberOfActiveFonts,      m_numberOfContainers,
                                  m_numberOfSuitcases, m_numberOfActiveContainers, m_numberOfFamilies};
        m_allRowsCounts.contentsGeneration = m_contentsGeneration;
        m_allRowsCounts.hideBroken = withoutBroken;
    }
    ++m_countGeneration;
}

void LibraryController::countContainer(const FontContainer &container, bool withoutBroken, BuiltCounts &counts)
{
    ++counts.containers;
    if (isSuitcaseFormat(container.formatType()))
        ++counts.suitcases;
    counts.fonts += container.countWithoutBrokenFonts(withoutBroken);
    if (container.isActive()) {
        ++counts.activeContainers;
        counts.activeFonts += quint64(container.numberOfActiveFonts());
    }
}

std::optional<LibraryController::SourceCounts> LibraryController::sourceCounts()
{
    if (!m_source || Browser::isServerSource(m_sourceType) || m_backup.size() != m_given.size())
        return std::nullopt;
    if (m_sourceCounts)
        return m_sourceCounts;
    SourceCounts counts;
    counts.containers = m_given.size();
    for (const FontContainerPtr &container : std::as_const(m_given)) {
        counts.allSuitcases = counts.allSuitcases && isSuitcaseFormat(container->formatType());
        const qint64 faces = qint64(container->fonts().size());
        counts.fonts += faces;
        if (container->isActive()) {
            counts.activeFonts += faces;
            ++counts.activeContainers;
        }
    }
    // The families by the numbers of the rows' faces, made for the list's own count.
    FaceFamilies numbered;
    const FaceFamilies *families = &m_faceFamilies;
    if (!m_faceFamilies.valid || m_faceFamilies.first.size() != size_t(m_backup.size()) + 1) {
        numberFaceFamilies(m_backup, numbered);
        families = &numbered;
    }
    std::vector<bool> seen(size_t(families->count) + 1);
    for (const quint32 number : families->numbers)
        if (number != 0 && !seen[number]) {
            seen[number] = true;
            ++counts.families;
        }
    m_sourceCounts = counts;
    return counts;
}

// --- Status bar ---

void LibraryController::refreshStatusbar()
{
    if (!m_source)
        return;
    settledCounts();
    const auto word = [](quint64 count, const char *one, const char *several) {
        return localizedString(count == 1 ? one : several);
    };
    const QString counts =
        QStringLiteral("%1 %2 (%3 %4, %5 %6)")
            .arg(m_numberOfFonts)
            .arg(word(m_numberOfFonts, "Font", "Fonts"))
            .arg(m_numberOfContainers)
            // A file is a suitcase only when it is a Mac suitcase.
            .arg(m_numberOfSuitcases == m_numberOfContainers && m_numberOfContainers > 0
                     ? word(m_numberOfContainers, "Suitcase", "Suitcases")
                     : word(m_numberOfContainers, "File", "Files"))
            .arg(m_numberOfFamilies)
            .arg(word(m_numberOfFamilies, "Family", "Families"));
    QString text =
        m_searchText.isEmpty()
            ? QStringLiteral("%1 in \"%2\"").arg(counts, m_source->title())
            : QStringLiteral("%1 matching \"%2\" in \"%3\"").arg(counts, m_searchText, m_source->title());
    // The whole library without the system's fonts says how many it leaves out.
    if (m_source->type() == 1
        && !UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showSystemFontsInLibrary"))) {
        const FontController &engine = FontController::sharedController();
        const qsizetype hidden = engine.allFonts().size() - engine.numberOfFonts();
        if (hidden > 0)
            text += QStringLiteral(" – ")
                    + (hidden == 1 ? localizedString("1 system font hidden")
                                   : localizedString("%1 system fonts hidden").arg(hidden));
    }
    if (text != m_statusText) {
        m_statusText = text;
        emit statusTextChanged(text);
    }
}
