/*
 * Serves a flat list of faces to a view, from its own copy of the list.
 */
#include "inspect/fontnamesmodel.h"

#include "library/font.h"

void FontNamesModel::setFonts(const FontList &fonts)
{
    beginResetModel();
    m_fonts = fonts;
    endResetModel();
}

int FontNamesModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_fonts.size());
}

QVariant FontNamesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_fonts.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const FontPtr &font = m_fonts.at(index.row());
    // A null entry keeps its row, with an empty name.
    return font ? font->fullName() : QString();
}
