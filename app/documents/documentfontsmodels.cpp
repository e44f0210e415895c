/*
 * Holds the two models behind the document fonts window and the lookup that ties a PostScript name
 * to library faces. The document list keeps one record per path, sorted by file name. The fonts
 * table is filled from one record: for each font name it keeps the matching faces and the index of
 * the chosen one in parallel lists. Status, title and activation go through that chosen face. When
 * the library changes, the table runs the lookup again but keeps the choices.
 */
#include "documents/documentfontsmodels.h"

#include "activation/fontcontroller.h"
#include "additions/stringadditions.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"

#include <QColor>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

FaceLookup libraryFaceLookup()
{
    // The closure captures nothing and asks the shared controllers at each call, so a later lookup
    // follows changes in the library and in the server's setting.
    return [](const QString &psName) {
        FontList faces = FontController::sharedController().fontsWithPsName(psName);
        // While a server hides the local library, only its faces match; else local ones first.
        if (!ServerListener::sharedController().showLibrary())
            faces.removeIf([](const FontPtr &face) { return !face->isOnServer(); });
        // Stable, so both groups keep their own order: server A, local B, server C, local D become
        // B, D, A, C. As the first face is the default choice, a local one wins.
        std::stable_partition(faces.begin(), faces.end(),
                              [](const FontPtr &face) { return !face->isOnServer(); });
        return faces;
    };
}

// --- DocumentListModel

int DocumentListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: items have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant DocumentListModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, for which record() returns null.
    const DocumentRecord *item = record(index.row());
    if (!item || index.column() != 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QFileInfo(item->path).fileName();
    case Qt::ToolTipRole:
        return item->path;
    case Qt::DecorationRole: {
        static const QMimeDatabase mimes;
        // Matching by extension alone avoids opening the document just to draw its icon.
        const QMimeType type = mimes.mimeTypeForFile(item->path, QMimeDatabase::MatchExtension);
        return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    }
    default:
        return {};
    }
}

const DocumentRecord *DocumentListModel::record(int row) const
{
    // The pointer goes into m_records, so it holds only until the list next changes.
    return row >= 0 && row < m_records.size() ? &m_records[row] : nullptr;
}

// Replaces whatever was known about the path and returns the new row, or -1 when there are no
// fonts to list. In that case an old record is still removed.
int DocumentListModel::setResult(const QString &path, const DocumentFonts::FontInfos &fonts,
                                 const QString &note)
{
    for (qsizetype row = 0; row < m_records.size(); ++row) {
        if (m_records[row].path == path) {
            beginRemoveRows({}, int(row), int(row));
            m_records.removeAt(row);
            endRemoveRows();
            // A path occurs once at most, since this is the only place that adds records and it
            // removes the old one first.
            break;
        }
    }
    if (fonts.isEmpty())
        return -1;
    const QString fileName = QFileInfo(path).fileName();
    // Needs the list sorted by the same comparison, which inserting only here maintains. A name
    // equal to an existing one goes after it, so files of the same name in different folders keep
    // their order of arrival.
    const auto at = std::upper_bound(m_records.begin(), m_records.end(), fileName,
                                     [&](const QString &name, const DocumentRecord &other) {
                                         return compareNumerically(
                                                    name, QFileInfo(other.path).fileName())
                                                < 0;
                                     });
    // Computed after the removal, so the row fits the list that views see at this moment.
    const int row = int(at - m_records.begin());
    beginInsertRows({}, row, row);
    m_records.insert(row, DocumentRecord{path, fonts.keys(), fonts, note});
    endInsertRows();
    return row;
}

void DocumentListModel::clear()
{
    beginResetModel();
    m_records.clear();
    endResetModel();
}

// --- FoundFontsModel

FoundFontsModel::FoundFontsModel(FaceLookup lookup, QObject *parent)
    : QAbstractTableModel(parent), m_lookup(std::move(lookup))
{
}

int FoundFontsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

int FoundFontsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString FoundFontsModel::name(int row) const
{
    // A row out of range gives an empty string.
    return m_names.value(row);
}

// The shared empty list lets a bad row return a reference too. A reference into m_faces must not
// be kept across setDocument() or refresh().
const FontList &FoundFontsModel::faces(int row) const
{
    static const FontList none;
    return row >= 0 && size_t(row) < m_faces.size() ? m_faces[size_t(row)] : none;
}

FontPtr FoundFontsModel::chosenFace(int row) const
{
    const FontList &list = faces(row);
    if (list.isEmpty())
        return nullptr;
    // A choice beyond the faces (the library changed) falls back to the last one.
    return list.at(std::min<qsizetype>(m_chosen[size_t(row)], list.size() - 1));
}

static QString faceTitle(const FontPtr &face)
{
    // A face without a container is named by its own title.
    const FontContainerPtr container = face->container();
    return QStringLiteral("%1, %2").arg(container ? container->main() : face->title(),
                                        face->formatNameShort());
}

QVariant FoundFontsModel::data(const QModelIndex &index, int role) const
{
    // Past this check the row is valid in m_names, m_faces and m_chosen alike, as they have the
    // same length.
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    const int row = index.row();
    const FontList &list = faces(row);
    switch (index.column()) {
    case PsNameColumn:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return m_names[row];
        // A name without any face in the library is greyed.
        if (role == Qt::ForegroundRole && list.isEmpty())
            return QColor(Qt::gray);
        return {};
    case StatusColumn:
        // Without faces no check state is returned, so no box is drawn; the test also keeps
        // chosenFace() from returning null here.
        if (role == Qt::CheckStateRole && !list.isEmpty())
            return chosenFace(row)->isActive() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ToolTipRole && !list.isEmpty())
            return chosenFace(row)->isActive() ? tr("Active") : tr("Inactive");
        return {};
    case FontColumn:
        if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && !list.isEmpty())
            return faceTitle(chosenFace(row));
        // The titles come in the order of the faces, so the index given by ChosenFaceRole, limited
        // as in chosenFace(), points into this list.
        if (role == FaceTitlesRole) {
            QStringList titles;
            for (const FontPtr &face : list)
                titles << faceTitle(face);
            return titles;
        }
        if (role == ChosenFaceRole && !list.isEmpty())
            return int(std::min<qsizetype>(m_chosen[size_t(row)], list.size() - 1));
        return {};
    default:
        return {};
    }
}

QVariant FoundFontsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case PsNameColumn:
        return tr("PostScript Name");
    case StatusColumn:
        return tr("Active");
    case FontColumn:
        return tr("Font in Library");
    default:
        return {};
    }
}

Qt::ItemFlags FoundFontsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const FontPtr face = chosenFace(index.row());
    // System fonts cannot be switched, so they get no usable check box; setData() refuses them as
    // well.
    if (index.column() == StatusColumn && face && !face->isSystemFont())
        flags |= Qt::ItemIsUserCheckable;
    // Editing means picking another face, which makes sense only with two or more.
    if (index.column() == FontColumn && faces(index.row()).size() > 1)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool FoundFontsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_names.size())
        return false;
    const int row = index.row();
    if (index.column() == FontColumn && (role == ChosenFaceRole || role == Qt::EditRole)) {
        // Checked against the current faces, so only an index that exists now is stored.
        const int chosen = value.toInt();
        if (chosen < 0 || chosen >= faces(row).size())
            return false;
        m_chosen[size_t(row)] = chosen;
        // The whole row is announced, because the active state belongs to the face just chosen.
        emit dataChanged(this->index(row, 0), this->index(row, ColumnCount - 1));
        return true;
    }
    if (index.column() == StatusColumn && role == Qt::CheckStateRole) {
        const FontPtr face = chosenFace(row);
        if (!face || face->isSystemFont())
            return false;
        FontController &engine = FontController::sharedController();
        // The new state comes from the face itself, not from value: the call toggles whatever is
        // active now.
        if (face->isActive())
            engine.deactivateContainers({ActivationObject(face)}, true);
        else
            engine.activateContainers({ActivationObject(face)}, true);
        // Runs the lookup again and announces all rows, since other names may lead to the same
        // face.
        refresh();
        return true;
    }
    return false;
}

// The names are copied, so the record need not outlive the call. Null empties the table. Choices
// start again at the first face, even for the same document.
void FoundFontsModel::setDocument(const DocumentRecord *record)
{
    beginResetModel();
    m_names = record ? record->fonts : QStringList();
    m_chosen.assign(size_t(m_names.size()), 0);
    m_faces.clear();
    for (const QString &name : std::as_const(m_names))
        m_faces.push_back(m_lookup(name));
    endResetModel();
}

void FoundFontsModel::refresh()
{
    // With no rows the last index below would have row -1, which is no valid range to announce.
    if (m_names.isEmpty())
        return;
    // Only the faces are replaced; names and choices stay, so the row count is unchanged and no
    // model reset is needed.
    for (qsizetype row = 0; row < m_names.size(); ++row)
        m_faces[size_t(row)] = m_lookup(m_names[row]);
    emit dataChanged(index(0, 0), index(int(m_names.size()) - 1, ColumnCount - 1));
}
