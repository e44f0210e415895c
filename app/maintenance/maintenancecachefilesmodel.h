#pragma once

#include "maintenance/maintenancecontroller.h"

#include <QAbstractTableModel>

// The rows of the font-cache sheet: every cache file with its size, and their total.
class FontCacheFilesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { PathColumn = 0, SizeColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setFiles(const QList<CleanController::CacheFile> &files);
    const QList<CleanController::CacheFile> &files() const { return m_files; }
    // The size text of all files together ("0 KB" for none).
    QString totalSizeText() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<CleanController::CacheFile> m_files;
    quint64 m_total = 0;
};
