/*
 * Serves a list of cache files to a Qt table view, one row per file with a path and a size column,
 * and keeps the sum of the sizes. setFiles replaces list and sum together between the two model
 * reset calls; the other methods only read them.
 */
#include "maintenance/maintenancecachefilesmodel.h"

#include "additions/localization.h"
#include "additions/stringadditions.h"

void FontCacheFilesModel::setFiles(const QList<CleanController::CacheFile> &files)
{
    beginResetModel();
    m_files = files;
    m_total = 0;
    // A size of -1 means unknown and counts as 0, so sizes of 100, -1 and 50 add up to 150.
    for (const CleanController::CacheFile &file : files)
        m_total += quint64(qMax<qint64>(file.size, 0));
    endResetModel();
}

QString FontCacheFilesModel::totalSizeText() const { return sizeStringForBytes(m_total); }

int FontCacheFilesModel::rowCount(const QModelIndex &parent) const
{
    // Rows of a table have no children, so a valid parent must give 0.
    return parent.isValid() ? 0 : int(m_files.size());
}

int FontCacheFilesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FontCacheFilesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CleanController::CacheFile &file = m_files.at(index.row());
    if (role == Qt::DisplayRole) {
        if (index.column() == PathColumn)
            return file.path;
        return file.size >= 0 ? sizeStringForBytes(quint64(file.size)) : QString();
    }
    if (role == Qt::ToolTipRole && index.column() == PathColumn)
        return file.path;
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant FontCacheFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == PathColumn ? localizedString("Path") : localizedString("Size");
}
