#pragma once

#include "library/librarytypes.h"

#include <QAbstractListModel>

// The full names of a list of faces, read as the rows are asked for: a pop-up over thousands
// of selected faces makes no item per face.
class FontNamesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setFonts(const FontList &fonts);
    const FontList &fonts() const { return m_fonts; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    FontList m_fonts;
};
